#pragma once

#include "SemaroCore/Filters/PixelMath.h"
#include "Utility/CARGBPlane.h"

#include <cstddef>
#include <cstdint>

// Rows of filters whose law has been turned into tables. The channel
// pointers are taken once: an 8-bit store may alias anything, and reading
// them through the planes at every pixel would cost more than the law.

// One channel of a row through a table of 256 entries.
inline void MapChannelThroughTable(const uint8_t* __restrict in, uint8_t* __restrict out, size_t count,
                                   const uint8_t* __restrict table)
{
    for (size_t x = 0; x < count; ++x)
        out[x] = table[in[x]];
}

// The row of a filter whose law depends on one channel value only: every
// value of row y goes through its channel's table of 256 entries.
inline void MapRowThroughTables(const CARGBPlane& input, CARGBPlane& output, unsigned y, const uint8_t* red,
                                const uint8_t* green, const uint8_t* blue)
{
    const size_t row = static_cast<size_t>(input.mWidth) * y;
    const size_t count = static_cast<size_t>(input.mWidth);
    MapChannelThroughTable(input.mRed + row, output.mRed + row, count, red);
    MapChannelThroughTable(input.mGreen + row, output.mGreen + row, count, green);
    MapChannelThroughTable(input.mBlue + row, output.mBlue + row, count, blue);
}

inline void MapRowThroughTable(const CARGBPlane& input, CARGBPlane& output, unsigned y, const uint8_t* table)
{
    MapRowThroughTables(input, output, y, table, table, table);
}

// The same with tables whose results may pass 255: such a pixel goes
// through the overflow rescale, every other keeps the low 8 bits.
inline void MapRowThroughTablesAndRescale(const CARGBPlane& input, CARGBPlane& output, unsigned y,
                                          const int32_t* __restrict red, const int32_t* __restrict green,
                                          const int32_t* __restrict blue)
{
    const size_t row = static_cast<size_t>(input.mWidth) * y;
    const size_t count = static_cast<size_t>(input.mWidth);
    const uint8_t* __restrict inR = input.mRed + row;
    const uint8_t* __restrict inG = input.mGreen + row;
    const uint8_t* __restrict inB = input.mBlue + row;
    uint8_t* __restrict outR = output.mRed + row;
    uint8_t* __restrict outG = output.mGreen + row;
    uint8_t* __restrict outB = output.mBlue + row;
    for (size_t x = 0; x < count; ++x) {
        int r = red[inR[x]];
        int g = green[inG[x]];
        int b = blue[inB[x]];
        PixelMath::RescaleOverflow(r, g, b);
        outR[x] = static_cast<uint8_t>(r);
        outG[x] = static_cast<uint8_t>(g);
        outB[x] = static_cast<uint8_t>(b);
    }
}
