/*
 * Raises local contrast by scaling each channel value with a gain that depends on the weighted sum
 * of its window. A caller prepares the weights with MakeWeights, turns InteriorWeightSum into a
 * gain, builds the value table from it and then passes both to FilterRow for each row. The table
 * must come from the same normaliser and epsilon that FilterRow receives, or border and interior
 * pixels would follow different laws. The functions keep no state between calls.
 */
#include "SemaroCore/Filters/LocalContrastLaw.h"

#include "SemaroCore/Filters/SimdLanes.h"
#include "SemaroCore/Filters/TableFill.h"
#include "Utility/CARGBPlane.h"
#include "params/CUserParams.h"

#include <algorithm>
#include <cstddef>

namespace LocalContrast {

namespace {

struct WindowSums
{
    float red = 0, green = 0, blue = 0, weight = 0;
};

// Columns max(x - 1, 0) <= c < min(x + 1, W - 1), rows likewise, in
// row-major order. The upper bounds are exclusive, so the last column and
// row see only their predecessor, and a one-pixel-wide or one-pixel-high
// image has an empty window everywhere.
WindowSums SumWindow(const CARGBPlane& in, int x, int y, const float* neighbour, const float* normaliser)
{
    // For x = 5 in a wide image the columns are 4 and 5; for x = 0 only 0, and for the last column
    // only the one before it.
    const int c0 = std::max(x - 1, 0);
    const int c1 = std::min(x + 1, in.mWidth - 1);
    const int r0 = std::max(y - 1, 0);
    const int r1 = std::min(y + 1, in.mHeight - 1);
    WindowSums s;
    for (int r = r0; r < r1; ++r)
        for (int c = c0; c < c1; ++c) {
            // Both offsets are -1 or 0, so d is 0, 1 or 2 and stays inside the three weights.
            const int d = (c - x) * (c - x) + (r - y) * (r - y);
            const size_t i = static_cast<size_t>(in.mWidth) * r + c;
            s.red += neighbour[d] * in.mRed[i];
            s.green += neighbour[d] * in.mGreen[i];
            s.blue += neighbour[d] * in.mBlue[i];
            // Summed over the same cells as the colours, so the gain shrinks along with a clipped
            // window.
            s.weight += normaliser[d];
        }
    return s;
}

void BorderPixel(const CARGBPlane& in, CARGBPlane& out, int x, int y, const float* neighbour,
                 const float* normaliser, float epsilon)
{
    const WindowSums s = SumWindow(in, x, y, neighbour, normaliser);
    // An empty window has weight 0 and so gain 0 for a nonzero epsilon: Value then computes
    // (tanh(-2) + 1) v, which takes 255 to 9.
    const float gain = Gain(s.weight, epsilon);
    const size_t i = static_cast<size_t>(in.mWidth) * y + x;
    out.mRed[i] = static_cast<uint8_t>(Value(in.mRed[i], gain, static_cast<int>(s.red)));
    out.mGreen[i] = static_cast<uint8_t>(Value(in.mGreen[i], gain, static_cast<int>(s.green)));
    out.mBlue[i] = static_cast<uint8_t>(Value(in.mBlue[i], gain, static_cast<int>(s.blue)));
}

// The window sum of a full window: upper-left, upper, left, the pixel.
inline int FullWindowSum(const uint8_t* up, const uint8_t* here, int x, float w0, float w1, float w2)
{
    // The order of additions matches SumWindow's row-major order, because float rounding depends
    // on it. With MakeWeights' values the sum is at most 255 × 3.792, truncated to 966, well
    // inside the table's stride.
    float s = w2 * up[x - 1];
    s += w1 * up[x];
    s += w1 * here[x - 1];
    s += w0 * here[x];
    return static_cast<int>(s);
}

#if defined(SEMARO_WIDE_LANES)
// Eight full windows of one channel with FullWindowSum's arithmetic, their
// values looked up in the table.
SEMARO_WIDE inline void InteriorEight(const uint8_t* up, const uint8_t* here, uint8_t* dst, int x, float w0,
                                      float w1, float w2, const uint8_t* values)
{
    const __m256i v = SimdLanes::LoadInts(here + x);
    __m256 s = _mm256_mul_ps(_mm256_set1_ps(w2), SimdLanes::LoadFloats(up + x - 1));
    s = _mm256_add_ps(s, _mm256_mul_ps(_mm256_set1_ps(w1), SimdLanes::LoadFloats(up + x)));
    s = _mm256_add_ps(s, _mm256_mul_ps(_mm256_set1_ps(w1), SimdLanes::LoadFloats(here + x - 1)));
    s = _mm256_add_ps(s, _mm256_mul_ps(_mm256_set1_ps(w0), _mm256_cvtepi32_ps(v)));
    // The conversion truncates like the cast in FullWindowSum: v = 2 with a sum of 10.7 gives 2 ×
    // 1021 + 10 = 2052.
    const __m256i index =
        _mm256_add_epi32(_mm256_mullo_epi32(v, _mm256_set1_epi32(kValueTableStride)), _mm256_cvttps_epi32(s));
    // The scale of 1 makes the index a byte offset. Each lane's low byte is the wanted entry; the
    // mask below drops the three that follow it.
    const __m256i looked = _mm256_i32gather_epi32(reinterpret_cast<const int*>(values), index, 1);
    SimdLanes::StoreBytes(dst + x, _mm256_and_si256(looked, _mm256_set1_epi32(0xff)));
}

// Returns the first column not done, for the plain loop to continue from. Blocks stop before the
// last column, which has no full window: at width 20 they cover 1 to 16, and 17 is returned.
SEMARO_WIDE int InteriorRow(const uint8_t* up, const uint8_t* here, uint8_t* dst, int width, float w0, float w1,
                            float w2, const uint8_t* values)
{
    int x = 1;
    for (; x + SimdLanes::kWide <= width - 1; x += SimdLanes::kWide)
        InteriorEight(up, here, dst, x, w0, w1, w2, values);
    return x;
}
#endif

} // namespace

std::unique_ptr<float[]> MakeWeights()
{
    auto w = std::make_unique<float[]>(kWeightCount);
    for (int d = 0; d < kWeightCount; ++d) {
        const float s = static_cast<float>(std::sqrt(static_cast<double>(d)) / 3.0);
        const float c = static_cast<float>(std::cosh(static_cast<double>(s)));
        w[d] = 1.0f / c;
    }
    return w;
}

bool TooSharp(const CUserParams& params, double lowerLimit)
{
    if (!params.SemaroLevel3Enabled)
        return false;
    // A measure equal to either bound still counts as inside.
    if (!(params.mSum_Color > kTooSharpAbove || params.mSum_Color < lowerLimit))
        return false;
    const bool allPerceptual =
        params.PerceptualLightEnabled && params.PerceptualMiddleEnabled && params.PerceptualDarkEnabled;
    return allPerceptual || params.AutoContrast_Enabled || params.mAuto_Color_Enabled;
}

float InteriorWeightSum(const float* normaliser)
{
    float ws = 0;
    // Adds upper-left, upper, left and the pixel in turn, as SumWindow does, so the rounded total
    // is the one a full window would give there.
    ws += normaliser[2];
    ws += normaliser[1];
    ws += normaliser[1];
    ws += normaliser[0];
    return ws;
}

std::unique_ptr<uint8_t[]> MakeValueTable(float gain)
{
    // The wide rows read four bytes at each index; the spare ones stay 0.
    auto table = std::make_unique<uint8_t[]>(kValueTableSize + kValueTablePadding);
    TableFill::Fill(table.get(), kValueTableSize, [gain](size_t i) {
        // Undoes the index: 2052 gives v = 2 and s = 10. Each entry depends on its own index
        // alone, so the order of filling does not matter.
        const int v = static_cast<int>(i / kValueTableStride);
        const int s = static_cast<int>(i % kValueTableStride);
        return static_cast<uint8_t>(Value(v, gain, s));
    });
    return table;
}

// The planes must not share memory: each pixel reads its left and upper neighbours from the input,
// which an in-place write would already have changed.
void FilterRow(const CARGBPlane& in, CARGBPlane& out, unsigned y, const float* neighbour,
               const float* normaliser, float epsilon, const uint8_t* interiorValues, bool wide)
{
    const int W = in.mWidth;
    const int H = in.mHeight;
    const int yi = static_cast<int>(y);
    if (W <= 0)
        return;
    // The first row has no row above it and the last row's window leaves out the row itself, so
    // neither has a full window and the table's gain does not fit them.
    if (yi < 1 || yi > H - 2) {
        for (int x = 0; x < W; ++x)
            BorderPixel(in, out, x, yi, neighbour, normaliser, epsilon);
        return;
    }

    BorderPixel(in, out, 0, yi, neighbour, normaliser, epsilon);
    const size_t row = static_cast<size_t>(W) * y;
    const float w0 = neighbour[0], w1 = neighbour[1], w2 = neighbour[2];
    const uint8_t* planesIn[3] = {in.mRed + row, in.mGreen + row, in.mBlue + row};
    uint8_t* planesOut[3] = {out.mRed + row, out.mGreen + row, out.mBlue + row};
    for (int p = 0; p < 3; ++p) {
        const uint8_t* here = planesIn[p];
        // Stays inside the plane because row 0 was handled above.
        const uint8_t* up = here - W;
        uint8_t* dst = planesOut[p];
        int x = 1;
#if defined(SEMARO_WIDE_LANES)
        if (wide)
            x = InteriorRow(up, here, dst, W, w0, w1, w2, interiorValues);
#endif
        // Finishes the columns the wide rows left over, or the whole interior when they did not
        // run; the index is built the same way, so both give equal bytes.
        for (; x < W - 1; ++x)
            dst[x] = interiorValues[here[x] * kValueTableStride + FullWindowSum(up, here, x, w0, w1, w2)];
    }
    // At width 1 the last column is column 0, which is already done.
    if (W >= 2)
        BorderPixel(in, out, W - 1, yi, neighbour, normaliser, epsilon);
}

} // namespace LocalContrast
