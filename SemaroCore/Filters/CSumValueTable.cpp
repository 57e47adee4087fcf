/*
 * Maps one row through three prebuilt tables, indexed by a pixel's channel sum and the channel's
 * own value. The tables must have been built, and the output row must not overlap the input, as
 * __restrict promises; sharing one table among channels is fine because tables are only read.
 */
#include "SemaroCore/Filters/CSumValueTable.h"

#include "Utility/CARGBPlane.h"

void MapRowBySumAndValue(const CARGBPlane& input, CARGBPlane& output, unsigned y, const CSumValueTable<uint8_t>& red,
                         const CSumValueTable<uint8_t>& green, const CSumValueTable<uint8_t>& blue)
{
    const size_t row = static_cast<size_t>(input.mWidth) * y;
    const int width = input.mWidth;
    const uint8_t* __restrict inR = input.mRed + row;
    const uint8_t* __restrict inG = input.mGreen + row;
    const uint8_t* __restrict inB = input.mBlue + row;
    uint8_t* __restrict outR = output.mRed + row;
    uint8_t* __restrict outG = output.mGreen + row;
    uint8_t* __restrict outB = output.mBlue + row;
    const uint8_t* __restrict tableR = red.ofSum(0);
    const uint8_t* __restrict tableG = green.ofSum(0);
    const uint8_t* __restrict tableB = blue.ofSum(0);
    for (int x = 0; x < width; ++x) {
        const int r = inR[x], g = inG[x], b = inB[x];
        // For (200, 100, 50) the sum 350 gives base 89600, and red reads entry 89800.
        const size_t base = static_cast<size_t>(r + g + b) * CSumValueTable<uint8_t>::kValues;
        outR[x] = tableR[base + r];
        outG[x] = tableG[base + g];
        outB[x] = tableB[base + b];
    }
}
