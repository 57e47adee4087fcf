#include "SemaroCore/Filters/CChannelTables.h"

#include "SemaroCore/Filters/PixelMath.h"
#include "SemaroCore/Filters/RowMapping.h"
#include "SemaroCore/Filters/SimdLanes.h"
#include "SemaroCore/Filters/WideLanes.h"
#include "Utility/CARGBPlane.h"

namespace {

// Pixels of thirty-two that may take the rescale one by one before the
// plain law takes them all.
constexpr int kWideRescaleLimit = 8;

#if defined(__x86_64__)
// Thirty-two pixels at once through the low bytes of the tables; the pixels
// with a value at or past its channel's overflow value take the plain
// rescale from the full results. Returns how many pixels it did.
__attribute__((target("avx2"))) int MapRowWide(const uint8_t* inR, const uint8_t* inG, const uint8_t* inB,
                                               uint8_t* outR, uint8_t* outG, uint8_t* outB, int count,
                                               const uint8_t bytes[3][256], const int32_t values[3][256],
                                               const int overflowFrom[3])
{
    SWideTable tables[3];
    __m256i from[3];
    __m256i never[3];
    for (int k = 0; k < 3; ++k) {
        LoadWideTable(tables[k], bytes[k]);
        // A channel without overflow never flags; the comparison below
        // cannot say "no value" with a byte.
        from[k] = _mm256_set1_epi8(static_cast<char>(overflowFrom[k] < 256 ? overflowFrom[k] : 255));
        never[k] = overflowFrom[k] < 256 ? _mm256_setzero_si256() : _mm256_set1_epi8(-1);
    }
    const uint8_t* in[3] = {inR, inG, inB};
    uint8_t* out[3] = {outR, outG, outB};
    int x = 0;
    for (; x + 32 <= count; x += 32) {
        __m256i v[3];
        __m256i over = _mm256_setzero_si256();
        for (int k = 0; k < 3; ++k) {
            v[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in[k] + x));
            const __m256i atOrPast = _mm256_cmpeq_epi8(_mm256_max_epu8(v[k], from[k]), v[k]);
            over = _mm256_or_si256(over, _mm256_andnot_si256(never[k], atOrPast));
        }
        uint32_t lanes = static_cast<uint32_t>(_mm256_movemask_epi8(over));
        // Where many pixels need the rescale (a bright stretch under a strong
        // gain), all of them take the full results and the rescale in lanes.
        if (__builtin_popcount(lanes) > kWideRescaleLimit) {
            for (int part = 0; part < 32; part += 8) {
                __m256i full[3];
                for (int k = 0; k < 3; ++k)
                    full[k] = _mm256_i32gather_epi32(values[k], WideLanes::Load8(in[k] + x + part), 4);
                WideLanes::RescaleOverflow(full[0], full[1], full[2]);
                for (int k = 0; k < 3; ++k)
                    WideLanes::Store8(out[k] + x + part, full[k]);
            }
            continue;
        }
        for (int k = 0; k < 3; ++k)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[k] + x), LookUpWide(tables[k], v[k]));
        for (; lanes; lanes &= lanes - 1) {
            const int i = x + __builtin_ctz(lanes);
            int r = values[0][inR[i]], g = values[1][inG[i]], b = values[2][inB[i]];
            PixelMath::RescaleOverflow(r, g, b);
            outR[i] = static_cast<uint8_t>(r);
            outG[i] = static_cast<uint8_t>(g);
            outB[i] = static_cast<uint8_t>(b);
        }
    }
    return x;
}
#endif

} // namespace

void CChannelTables::Set(const int* red, const int* green, const int* blue)
{
    const int* tables[3] = {red, green, blue};
    mMayOverflow = false;
    mOverflowFromAValue = true;
    for (int k = 0; k < 3; ++k) {
        mOverflowFrom[k] = 256;
        for (int v = 255; v >= 0 && tables[k][v] > 255; --v)
            mOverflowFrom[k] = v;
        for (int v = 0; v < 256; ++v) {
            mValues[k][v] = tables[k][v];
            mBytes[k][v] = static_cast<uint8_t>(tables[k][v]);
            mMayOverflow = mMayOverflow || tables[k][v] > 255;
            if (v < mOverflowFrom[k] && tables[k][v] > 255)
                mOverflowFromAValue = false;
        }
    }
    mWide = SimdLanes::Wide();
}

void CChannelTables::MapRow(const CARGBPlane& input, CARGBPlane& output, unsigned y) const
{
    if (!mMayOverflow) {
        MapRowThroughTables(input, output, y, mBytes[0], mBytes[1], mBytes[2]);
        return;
    }
    if (!(mWide && mOverflowFromAValue)) {
        MapRowThroughTablesAndRescale(input, output, y, mValues[0], mValues[1], mValues[2]);
        return;
    }
#if defined(__x86_64__)
    const size_t row = static_cast<size_t>(input.mWidth) * y;
    const int done = MapRowWide(input.mRed + row, input.mGreen + row, input.mBlue + row, output.mRed + row,
                                output.mGreen + row, output.mBlue + row, input.mWidth, mBytes, mValues,
                                mOverflowFrom);
    const size_t width = static_cast<size_t>(input.mWidth);
    for (size_t x = static_cast<size_t>(done); x < width; ++x) {
        int r = mValues[0][input.mRed[row + x]];
        int g = mValues[1][input.mGreen[row + x]];
        int b = mValues[2][input.mBlue[row + x]];
        PixelMath::RescaleOverflow(r, g, b);
        output.mRed[row + x] = static_cast<uint8_t>(r);
        output.mGreen[row + x] = static_cast<uint8_t>(g);
        output.mBlue[row + x] = static_cast<uint8_t>(b);
    }
#endif
}
