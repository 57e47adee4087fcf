/*
 * Picks a gamma from the mean luma of a sampled grid and builds the lookup table that the
 * inherited row code uses. PreApply() returns false before touching the record unless the settings
 * ask for the filter; otherwise it counts samples into the shared pHisto_Luma, takes the weighted
 * mean and passes it to GammaOfMean().
 */
#include "SemaroCore/Filters/Auto_Gamma.h"

#include "SemaroCore/Filters/PixelMath.h"
#include "SemaroCore/Histograms/HistoStep.h"
#include "Utility/CARGBPlane.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

#include <cmath>
#include <cstddef>

namespace {
// Nothing counted means nothing measured: leave the image as it is.
constexpr float kGammaWithoutCounts = 1.0f;
}

Auto_Gamma::Auto_Gamma(CUserParams* params, CARGBPlane* input, CARGBPlane* output)
    : CGamma_Simple_Filter(params, input, output, "Auto_Gamma")
{
}

// With factor 0.8, a mean of 90 gives 1.08, 110 gives about 0.99 and 140 gives 1, as the factor is
// not applied above 127. Means of exactly 100 and 127 go through the logarithm, which never sees
// 0.
float Auto_Gamma::GammaOfMean(double mean, float factor)
{
    if (mean < 100)
        return static_cast<float>(factor * 1.35);
    if (mean > 127)
        return 1.0f;
    const float logMean = static_cast<float>(std::log(mean));
    return static_cast<float>(factor * (7.5018 - 1.332 * logMean));
}

void Auto_Gamma::CountSamples()
{
    const int step = HistoSamplingStep(mInput->mWidth, mInput->mHeight, false);
    Log(4, "Histo_Step %d", step);
    Log(4, "histofact %f", HistoSamplingFactor(step));
    // Signed bounds: an image no larger than the step has no samples.
    const int rowEnd = mInput->mHeight - step;
    const int colEnd = mInput->mWidth - step;
    // With a height of 100 and a step of 10, rows 0 to 80 are sampled.
    for (int y = 0; y < rowEnd; y += step)
        for (int x = 0; x < colEnd; x += step) {
            const size_t i = static_cast<size_t>(mInput->mWidth) * y + x;
            const int luma = PixelMath::Luma(mInput->mRed[i], mInput->mGreen[i], mInput->mBlue[i]);
            // Adds to the counts already in the record; nothing here clears them.
            mParams->pHisto_Luma[luma] += 1.0;
        }
}

bool Auto_Gamma::PreApply()
{
    const CUserParams& p = *mParams;
    // Either all five of these settings or automatic colour alone is enough.
    const bool fullChain = p.BilinearFilteringEnabled && p.SemaroLevelEnabled && p.SemaroLevel2Enabled &&
                           p.mFade_Enabled && p.SaturationEnabled;
    if (!fullChain && !p.mAuto_Color_Enabled)
        return false;
    Log(4, "Applying Auto_Gamma from plane at 0x" SEMARO_PTR_FMT " to plane at 0x" SEMARO_PTR_FMT "...",
        SemaroPtr(mInput), SemaroPtr(mOutput));
    Log(4, "Auto_Gamma Condition matched.");

    mGamma = 1.0f;
    mFactor = 0.8f;
    CountSamples();

    double acu = 0;
    double acount = 0;
    // Three counts at 100 and one at 200 give 500 / 4 = 125.
    for (int i = 0; i < 256; ++i) {
        acu += i * mParams->pHisto_Luma[i];
        acount += mParams->pHisto_Luma[i];
    }
    const double mean = acount > 0 ? acu / acount : 0.0;
    Log(4, "acu %f", acu);
    Log(4, "acount %f", acount);
    Log(4, "gamma_Shift_factor %f", mean);

    mGamma = acount > 0 ? GammaOfMean(mean, mFactor) : kGammaWithoutCounts;
    Log(4, "Level_M %f", mGamma);
    mTable.Build(mGamma);
    return true;
}
