#include "SemaroCore/Filters/CMoire.h"

#include "SemaroCore/Filters/PixelMath.h"
#include "SemaroCore/Filters/SimdLanes.h"
#include "Utility/CARGBPlane.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

const char kSource[] = "SemaroCore/Filters/CMoire";
constexpr int kCancelLine = 52;
constexpr int kDeparture = 15;

#if defined(SEMARO_WIDE_LANES)
struct SWindow
{
    const float* weights;
    const std::ptrdiff_t* offsets;
    float weightSum;
};

// Pixels per step of the wide path: four groups of eight lanes, whose sums
// run side by side.
constexpr int kGroups = 4;
constexpr int kBlock = kGroups * SimdLanes::kWide;

// One channel of a block whose windows are whole, with the plain path's
// arithmetic: the sum over the window of min(centre, neighbour) x weight in
// row-major order, then the lanes whose trunc(sum / weightSum - original)
// lies beyond the departure, kept in departs where it was set. Returns
// whether any lane is left.
SEMARO_WIDE inline int ChannelDeparts(const uint8_t* plane, const uint8_t* original, const SWindow& window,
                                      __m256i (&departs)[kGroups])
{
    __m256 centre[kGroups], sum[kGroups];
#pragma GCC unroll 4
    for (int q = 0; q < kGroups; ++q) {
        centre[q] = SimdLanes::LoadFloats(plane + q * SimdLanes::kWide);
        sum[q] = _mm256_setzero_ps();
    }
    for (int k = 0; k < CMoire::kWindowSize; ++k) {
        const uint8_t* row = plane + window.offsets[k];
        const __m256 w = _mm256_set1_ps(window.weights[k]);
#pragma GCC unroll 4
        for (int q = 0; q < kGroups; ++q) {
            const __m256 smaller = _mm256_min_ps(SimdLanes::LoadFloats(row + q * SimdLanes::kWide), centre[q]);
            sum[q] = _mm256_add_ps(sum[q], _mm256_mul_ps(smaller, w));
        }
    }
    int any = 0;
#pragma GCC unroll 4
    for (int q = 0; q < kGroups; ++q) {
        const __m256 mean = _mm256_div_ps(sum[q], _mm256_set1_ps(window.weightSum));
        const __m256 o = SimdLanes::LoadFloats(original + q * SimdLanes::kWide);
        const __m256i d = _mm256_cvttps_epi32(_mm256_sub_ps(mean, o));
        const __m256i beyond = _mm256_cmpgt_epi32(_mm256_abs_epi32(d), _mm256_set1_epi32(kDeparture));
        departs[q] = _mm256_and_si256(departs[q], beyond);
        any |= _mm256_movemask_epi8(departs[q]);
    }
    return any;
}

// A block of pixels whose windows are whole. A pixel comes back only when
// all three channels depart, so the next channel is summed only where the
// ones before departed somewhere in the block.
SEMARO_WIDE void FilterBlock(const CARGBPlane& in, const CARGBPlane& original, CARGBPlane& out, size_t c,
                             const SWindow& window)
{
    const uint8_t* from[3] = {in.mRed + c, in.mGreen + c, in.mBlue + c};
    const uint8_t* back[3] = {original.mRed + c, original.mGreen + c, original.mBlue + c};
    uint8_t* to[3] = {out.mRed + c, out.mGreen + c, out.mBlue + c};
    __m256i restore[kGroups];
    for (int q = 0; q < kGroups; ++q)
        restore[q] = _mm256_set1_epi32(-1);
    for (int p = 0; p < 3; ++p)
        if (!ChannelDeparts(from[p], back[p], window, restore)) {
            for (int keep = 0; keep < 3; ++keep)
                std::memcpy(to[keep], from[keep], kBlock);
            return;
        }
    for (int p = 0; p < 3; ++p)
        for (int q = 0; q < kGroups; ++q) {
            const int at = q * SimdLanes::kWide;
            SimdLanes::StoreBytes(to[p] + at, _mm256_blendv_epi8(SimdLanes::LoadInts(from[p] + at),
                                                                 SimdLanes::LoadInts(back[p] + at), restore[q]));
        }
}
#endif

} // namespace

CMoire::CMoire(CUserParams* params, CARGBPlane* input, CARGBPlane* output)
    : IFilter(params, input, output, "")
{
}

bool CMoire::PreApply()
{
    const CUserParams& p = *mParams;
    Log(4, "Applying CMoire filter from plane at 0x" SEMARO_PTR_FMT " to plane at 0x" SEMARO_PTR_FMT "...",
        SemaroPtr(mInput), SemaroPtr(mOutput));
    if (!p.Moire_Enabled || p.SemaroLevelEnabled || p.SemaroLevel2Enabled || p.Switch_TOO_SHARP ||
        p.ContrastEnabled || p.BrightnessEnabled || p.Under_Exposed_Picture)
        return false;
    Log(4, "CMoire Condition matched.");

    // The rows read the unprocessed pixel at every (x, y): without an
    // unprocessed image of the same size there is nothing to put back.
    mOriginal = OriginalPlane();
    if (!mOriginal || mOriginal->mWidth != mInput->mWidth || mOriginal->mHeight != mInput->mHeight) {
        Log(1, "CMoire found no unprocessed image of the same size.");
        return false;
    }

    mSamplingStep = kSamplingStep;
    const float value = PixelMath::SliderInRange(p.mMoire_Value);
    const float sigma = static_cast<float>(value * 1.5 / 1000 + 0.5);
    const float sigma2 = sigma * sigma;
    const float spread = static_cast<float>(2.0 * sigma2 * sigma2);
    for (int q = 0; q < kWeightCount; ++q) {
        const float ratio = static_cast<float>(q) / spread;
        const float e = static_cast<float>(std::exp(static_cast<double>(ratio)));
        mWeights[q] = 1 / e;
    }

    // A whole window sums its weights in the order FilterPixel does.
    mWholeWindowWeight = 0;
    int k = 0;
    for (int dy = -kRadius; dy <= kRadius; dy += mSamplingStep)
        for (int dx = -kRadius; dx <= kRadius; dx += mSamplingStep, ++k) {
            mWindowWeights[k] = mWeights[dx * dx + dy * dy];
            mWindowOffsets[k] = static_cast<std::ptrdiff_t>(dy) * mInput->mWidth + dx;
            mWholeWindowWeight += mWindowWeights[k];
        }
    mWide = SimdLanes::Wide() && mSamplingStep == 1;
    return true;
}

void CMoire::FilterPixel(int x, int row)
{
    const int width = mInput->mWidth;
    const int height = mInput->mHeight;
    const int step = mSamplingStep;
    // The window stops one short of the last row and column.
    const int rowFrom = std::max(row - kRadius, 0);
    const int rowTo = std::min(row + kRadius, height - 2);
    const int colFrom = std::max(x - kRadius, 0);
    const int colTo = std::min(x + kRadius, width - 2);
    const uint8_t* inR = mInput->mRed;
    const uint8_t* inG = mInput->mGreen;
    const uint8_t* inB = mInput->mBlue;
    const size_t centre = static_cast<size_t>(width) * row + x;
    const int cr = inR[centre];
    const int cg = inG[centre];
    const int cb = inB[centre];
    float sr = 0, sg = 0, sb = 0, sw = 0;
    for (int yy = rowFrom; yy <= rowTo; yy += step) {
        const int dy2 = (yy - row) * (yy - row);
        for (int xx = colFrom; xx <= colTo; xx += step) {
            const size_t i = static_cast<size_t>(width) * yy + xx;
            const float w = mWeights[(xx - x) * (xx - x) + dy2];
            sr += static_cast<float>(std::min(cr, static_cast<int>(inR[i]))) * w;
            sg += static_cast<float>(std::min(cg, static_cast<int>(inG[i]))) * w;
            sb += static_cast<float>(std::min(cb, static_cast<int>(inB[i]))) * w;
            sw += w;
        }
    }

    int r = cr, g = cg, b = cb;
    // An image one pixel wide or high leaves the window empty: no local
    // mean, and 0 / 0 must not reach an integer.
    if (sw > 0) {
        const int oR = mOriginal->mRed[centre];
        const int oG = mOriginal->mGreen[centre];
        const int oB = mOriginal->mBlue[centre];
        const int dR = static_cast<int>(sr / sw - oR);
        const int dG = static_cast<int>(sg / sw - oG);
        const int dB = static_cast<int>(sb / sw - oB);
        if (std::abs(dR) > kDeparture && std::abs(dG) > kDeparture && std::abs(dB) > kDeparture) {
            r = oR;
            g = oG;
            b = oB;
        }
    }
    mOutput->mRed[centre] = static_cast<uint8_t>(r);
    mOutput->mGreen[centre] = static_cast<uint8_t>(g);
    mOutput->mBlue[centre] = static_cast<uint8_t>(b);
}

bool CMoire::ApplyRow(unsigned y)
{
    BeginRow(y, kSource, kCancelLine);
    const int width = mInput->mWidth;
    const int row = static_cast<int>(y);
    int x = 0;
#if defined(SEMARO_WIDE_LANES)
    // Whole windows: kRadius <= x and x + kRadius <= W - 2, rows likewise;
    // a row narrower than one block and its borders stays on the plain path.
    if (mWide && row >= kRadius && row + kRadius <= mInput->mHeight - 2 && width >= kBlock + 2 * kRadius + 1) {
        const SWindow window{mWindowWeights, mWindowOffsets, mWholeWindowWeight};
        for (; x < kRadius; ++x)
            FilterPixel(x, row);
        const size_t rowStart = static_cast<size_t>(width) * y;
        for (; x + kBlock - 1 + kRadius <= width - 2; x += kBlock)
            FilterBlock(*mInput, *mOriginal, *mOutput, rowStart + x, window);
    }
#endif
    for (; x < width; ++x)
        FilterPixel(x, row);
    return true;
}

bool CMoire::PostApply()
{
    Log(4, "CMoire Filter complete.");
    return true;
}
