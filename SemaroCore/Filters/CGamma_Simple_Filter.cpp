/*
 * Turns the gamma slider into a gamma and maps rows through a table of it. PreApply has to build
 * the table before ApplyRow reads it; the table code is shared with CGamma_Perceptual.
 */
#include "SemaroCore/Filters/CGamma_Simple_Filter.h"

#include "Utility/CARGBPlane.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

namespace {
const char kSrc[] = "SemaroCore/Filters/CGamma_Simple_Filter";
}

CGamma_Simple_Filter::CGamma_Simple_Filter(CUserParams* params, CARGBPlane* input, CARGBPlane* output)
    : CGamma_Simple_Filter(params, input, output, "CGamma_Simple_Filter")
{
}

// Lets a derived filter hand its own name to IFilter and keep this mapping.
CGamma_Simple_Filter::CGamma_Simple_Filter(CUserParams* params, CARGBPlane* input, CARGBPlane* output,
                                           const char* name)
    : IFilter(params, input, output, name)
{
}

float CGamma_Simple_Filter::GammaOfSlider(float value)
{
    if (value == 500)
        return 1.0f;
    if (value < 500)
        return value * 0.9f / 500 + 0.1f;
    // Slider 750 gives 250 * 9 / 500 + 1 = 5.5, while 250 on the lower branch gives 0.55.
    return (value - 500) * 9 / 500 + 1;
}

bool CGamma_Simple_Filter::PreApply()
{
    // Reset ahead of the enable test, so gamma() reports the neutral value when the step is
    // switched off, not one from an earlier run.
    mGamma = 1.0f;
    if (!mParams->GammaCorrectionEnabled)
        return false;
    Log(4, "Applying Gamma_Simple_Filter from plane at 0x" SEMARO_PTR_FMT " to plane at 0x" SEMARO_PTR_FMT "...",
        SemaroPtr(mInput), SemaroPtr(mOutput));
    Log(4, "CGamma_Simple_Filter Condition matched.");
    mGamma = GammaOfSlider(mParams->GammaCorrectionValue);
    mTable.Build(mGamma);
    return true;
}

bool CGamma_Simple_Filter::ApplyRow(unsigned y)
{
    BeginRow(y, kSrc, __LINE__);
    mTable.ApplyRow(*mInput, *mOutput, y);
    return true;
}

bool CGamma_Simple_Filter::PostApply()
{
    Log(4, "CGamma_Simple_Filter Filter complete.");
    return true;
}
