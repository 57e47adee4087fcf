#pragma once

#include "SemaroCore/Filters/PixelMath.h"
#include "SemaroCore/Filters/SimdLanes.h"
#include "SemaroCore/Filters/WideLanes.h"
#include "Utility/CARGBPlane.h"

#include <cstddef>
#include <cstdint>

// Rows of filters whose law has been turned into tables. The channel
// pointers are taken once: an 8-bit store may alias anything, and reading
// them through the planes at every pixel would cost more than the law.

#if defined(__x86_64__)
// A table of 256 bytes for thirty-two values at once: sixteen pieces of
// sixteen entries; each piece answers the lanes whose high four bits name
// it (a byte shuffle by the low four bits) and leaves the others 0.
struct SWideTable
{
    __m256i pieces[16];
};

__attribute__((target("avx2"))) inline void LoadWideTable(SWideTable& wide, const uint8_t* table)
{
    for (int k = 0; k < 16; ++k)
        wide.pieces[k] =
            _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * k)));
}

__attribute__((target("avx2"))) inline __m256i LookUpWide(const SWideTable& wide, __m256i v)
{
    // Lanes of another piece get the top bit, which makes the shuffle give 0.
    const __m256i otherPiece = _mm256_set1_epi8(0x70);
    __m256i result = _mm256_setzero_si256();
    for (int k = 0; k < 16; ++k) {
        const __m256i index =
            _mm256_adds_epu8(_mm256_xor_si256(v, _mm256_set1_epi8(static_cast<char>(k << 4))), otherPiece);
        result = _mm256_or_si256(result, _mm256_shuffle_epi8(wide.pieces[k], index));
    }
    return result;
}

// Returns how many values it did (a multiple of 32).
__attribute__((target("avx2"))) inline size_t MapChannelThroughTableWide(const uint8_t* in, uint8_t* out,
                                                                        size_t count, const uint8_t* table)
{
    SWideTable wide;
    LoadWideTable(wide, table);
    size_t x = 0;
    for (; x + 32 <= count; x += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), LookUpWide(wide, v));
    }
    return x;
}
#endif

// One channel of a row through a table of 256 entries.
inline void MapChannelThroughTable(const uint8_t* __restrict in, uint8_t* __restrict out, size_t count,
                                   const uint8_t* __restrict table)
{
    size_t x = 0;
#if defined(__x86_64__)
    if (SimdLanes::Wide())
        x = MapChannelThroughTableWide(in, out, count, table);
#endif
    for (; x < count; ++x)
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
