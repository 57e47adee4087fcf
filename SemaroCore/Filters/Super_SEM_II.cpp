#include "SemaroCore/Filters/Super_SEM_II.h"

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
    return true;
}

bool Super_SEM_II::ApplyRow(unsigned y)
{
    // This step is short and is not cancelled within itself: no row contract.
    const size_t begin = static_cast<size_t>(mInput->mWidth) * y;
    const size_t end = begin + static_cast<size_t>(mInput->mWidth);
    for (size_t i = begin; i < end; ++i) {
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
