#pragma once

#include <cstddef>
#include <cstdint>

// Undoes the row filters of PNG image data: each row of the inflated data
// is a filter type byte and the row less its prediction from the bytes to
// its left, above it and above its left.
class CPngRowFilter
{
public:
    // Turns bytes [begin, end) of `row` (samples of `bpp` bytes per pixel)
    // back into pixels in place, given the bytes before `begin` as pixels
    // and the row above as pixels up to `end` (zeros for the first row).
    // A row may so be taken a piece at a time, from the left.
    // False for an unknown filter type; the bytes are then undefined.
    static bool Unfilter(uint8_t type, uint8_t* row, const uint8_t* above, size_t begin, size_t end, size_t bpp);
};
