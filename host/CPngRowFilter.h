#pragma once

#include <cstddef>
#include <cstdint>

// Undoes the row filters of PNG image data: each row of the inflated data
// is a filter type byte and the row less its prediction from the bytes to
// its left, above it and above its left.
class CPngRowFilter
{
public:
    // Turns `row` (`size` bytes, samples of `bpp` bytes per pixel) back into
    // pixels in place, given the row above as pixels (zeros for the first
    // row). False for an unknown filter type; `row` is then undefined.
    static bool Unfilter(uint8_t type, uint8_t* row, const uint8_t* above, size_t size, size_t bpp);
};
