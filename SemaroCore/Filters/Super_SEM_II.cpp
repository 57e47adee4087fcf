#include "SemaroCore/Filters/Super_SEM_II.h"

#include "SemaroCore/Filters/SimdLanes.h"
#include "Utility/CARGBPlane.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

#include <cstddef>

namespace {

// A channel overshoots when original / processed, in single precision, falls
// below the threshold. A processed 0 gives an infinite or undefined ratio
// that never passes, so it is skipped rather than divided by.
inline bool Overshoots(uint8_t original, uint8_t processed, double threshold)
{
    return processed != 0 && static_cast<float>(original) / static_cast<float>(processed) < threshold;
}


#if defined(SEMARO_WIDE_LANES)
// Overshoots for eight pixels of one channel, as a bit per lane: the same
// single-precision ratio and the same comparison in double precision. A
// processed 0 gives inf or NaN there, which never compares below.
SEMARO_WIDE inline int OvershootBits(const uint8_t* original, const uint8_t* processed, __m256d threshold)
{
    const __m256i v = SimdLanes::LoadInts(processed);
    const __m256 ratio = _mm256_div_ps(SimdLanes::LoadFloats(original), _mm256_cvtepi32_ps(v));
    const __m256d low = _mm256_cvtps_pd(_mm256_castps256_ps128(ratio));
    const __m256d high = _mm256_cvtps_pd(_mm256_extractf128_ps(ratio, 1));
    return _mm256_movemask_pd(_mm256_cmp_pd(low, threshold, _CMP_LT_OQ)) |
           _mm256_movemask_pd(_mm256_cmp_pd(high, threshold, _CMP_LT_OQ)) << 4;
}

SEMARO_WIDE void GuardEight(const CARGBPlane& original, const CARGBPlane& in, CARGBPlane& out, size_t i,
                            double threshold)
{
    const __m256d t = _mm256_set1_pd(threshold);
    const int restore = OvershootBits(original.mRed + i, in.mRed + i, t) |
                        OvershootBits(original.mGreen + i, in.mGreen + i, t) |
                        OvershootBits(original.mBlue + i, in.mBlue + i, t);
    const __m256i bits = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    const __m256i lanes = _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(restore), bits), bits);
    const uint8_t* back[3] = {original.mRed + i, original.mGreen + i, original.mBlue + i};
    const uint8_t* from[3] = {in.mRed + i, in.mGreen + i, in.mBlue + i};
    uint8_t* to[3] = {out.mRed + i, out.mGreen + i, out.mBlue + i};
    for (int p = 0; p < 3; ++p)
        SimdLanes::StoreBytes(to[p],
                              _mm256_blendv_epi8(SimdLanes::LoadInts(from[p]), SimdLanes::LoadInts(back[p]), lanes));
}
#endif

} // namespace

Super_SEM_II::Super_SEM_II(CUserParams* params, CARGBPlane* input, CARGBPlane* output)
    : IFilter(params, input, output, "Super_SEM_II")
{
}

bool Super_SEM_II::PreApply()
{
    const CUserParams& p = *mParams;
    Log(4, "Applying Super_SEM_II filter from plane at 0x" SEMARO_PTR_FMT " to plane at 0x" SEMARO_PTR_FMT "...",
        SemaroPtr(mInput), SemaroPtr(mOutput));
    if (!p.SemaroLevelEnabled && !p.SemaroLevel2Enabled)
        return false;

    // Without the original of the same size there is nothing to restore
    // from, and reading it would leave the image.
    mOriginal = OriginalPlane();
    if (!mOriginal || mOriginal->mWidth != mInput->mWidth || mOriginal->mHeight != mInput->mHeight) {
        Log(1, "Super_SEM_II has no original image of the input's size.");
        return false;
    }

    // 0.628571 to 0.804286 over the slider range, 0.716429 at 500: a pixel
    // comes back once a channel grew beyond about 1.4 times its original.
    const double mean = (static_cast<double>(p.SemaroLevelValue) + static_cast<double>(p.SemaroLevel2Value)) / 2;
    const float f = static_cast<float>((mean * 41 / 1000 + 30) / 100 / 0.7 * 0.3);
    mThreshold = static_cast<double>(f) + 0.5;
    mWide = SimdLanes::Wide();
    return true;
}

bool Super_SEM_II::ApplyRow(unsigned y)
{
    // This step is short and is not cancelled within itself: no row contract.
    const size_t begin = static_cast<size_t>(mInput->mWidth) * y;
    const size_t end = begin + static_cast<size_t>(mInput->mWidth);
    size_t i = begin;
#if defined(SEMARO_WIDE_LANES)
    if (mWide)
        for (; i + SimdLanes::kWide <= end; i += SimdLanes::kWide)
            GuardEight(*mOriginal, *mInput, *mOutput, i, mThreshold);
#endif
    for (; i < end; ++i) {
        const uint8_t oR = mOriginal->mRed[i], oG = mOriginal->mGreen[i], oB = mOriginal->mBlue[i];
        const uint8_t vR = mInput->mRed[i], vG = mInput->mGreen[i], vB = mInput->mBlue[i];
        const bool restore =
            Overshoots(oR, vR, mThreshold) || Overshoots(oG, vG, mThreshold) || Overshoots(oB, vB, mThreshold);
        mOutput->mRed[i] = restore ? oR : vR;
        mOutput->mGreen[i] = restore ? oG : vG;
        mOutput->mBlue[i] = restore ? oB : vB;
    }
    return true;
}

bool Super_SEM_II::PostApply()
{
    Log(4, "Blur Filter complete.");
    return true;
}
