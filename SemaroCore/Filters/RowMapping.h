#pragma once

#include "Utility/CARGBPlane.h"

#include <cstddef>
#include <cstdint>

// The row of a filter whose law depends on one channel value only: every
// value of row y goes through its channel's table of 256 entries.
inline void MapRowThroughTables(const CARGBPlane& input, CARGBPlane& output, unsigned y, const uint8_t* red,
                                const uint8_t* green, const uint8_t* blue)
{
    const size_t begin = static_cast<size_t>(input.mWidth) * y;
    const size_t end = begin + static_cast<size_t>(input.mWidth);
    for (size_t i = begin; i < end; ++i) {
        output.mRed[i] = red[input.mRed[i]];
        output.mGreen[i] = green[input.mGreen[i]];
        output.mBlue[i] = blue[input.mBlue[i]];
    }
}

inline void MapRowThroughTable(const CARGBPlane& input, CARGBPlane& output, unsigned y, const uint8_t* table)
{
    MapRowThroughTables(input, output, y, table, table, table);
}
