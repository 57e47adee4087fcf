/*
 * Derives one gamma from a slider and two strengths in the parameter record, then sends rows
 * through a table built from it. PreApply does all the arithmetic and must run before ApplyRow,
 * which only looks values up. PreApply can also write to the shared parameter record, so its
 * effect outlives this step.
 */
#include "SemaroCore/Filters/CGamma_Perceptual.h"

#include "Utility/CARGBPlane.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

#include <cmath>

namespace {
const char kSrc[] = "SemaroCore/Filters/CGamma_Perceptual";
// An infinite or undefined strength has no meaningful gamma; the neutral one
// keeps the image from turning white or black.
constexpr float kGammaForNonFiniteStrength = 1.0f;
}

CGamma_Perceptual::CGamma_Perceptual(CUserParams* params, CARGBPlane* input, CARGBPlane* output)
    : IFilter(params, input, output, "CGamma_Perceptual")
{
}

bool CGamma_Perceptual::PreApply()
{
    Log(4, "Applying Gamma_Perceptual filter from plane at 0x" SEMARO_PTR_FMT " to plane at 0x" SEMARO_PTR_FMT "...",
        SemaroPtr(mInput), SemaroPtr(mOutput));
    CUserParams& p = *mParams;
    if (!p.PerceptualGammaEnabled || p.mAuto_Color_Enabled)
        return false;
    Log(4, "CGamma_Perceptual 1st Condition matched.");

    mGamma = 1.0f;
    // With plain gamma correction enabled the gamma stays neutral, yet the table is still built
    // and the step still runs.
    if (!p.GammaCorrectionEnabled) {
        if (p.PerceptualGamma >= 500) {
            // The record keeps the lowered strength for later steps.
            if (p.m_M_H_H_F > 1.0)
                p.m_M_H_H_F = static_cast<float>(p.m_M_H_H_F - 1.0);
            // Runs from 1 at slider 500 to the lowered strength plus 1 at 1000. A strength of 3 is
            // first lowered to 2, so slider 750 gives 250 / 500 * 2 + 1 = 2.
            mGamma = (p.PerceptualGamma - 500) / 500 * p.m_M_H_H_F + 1;
        } else {
            // A lower strength of 0.6 gives 0.6 at slider 0 and 0.4 * 250 / 500 + 0.6 = 0.8 at
            // slider 250.
            mGamma = (1 - p.m_M_H_L_F) * p.PerceptualGamma / 500 + p.m_M_H_L_F;
        }
        if (!std::isfinite(mGamma))
            mGamma = kGammaForNonFiniteStrength;
    }
    if (mGamma != 1.0f)
        Log(4, "CGamma_Perceptual 2nd Condition matched.");
    mTable.Build(mGamma);
    return true;
}

bool CGamma_Perceptual::ApplyRow(unsigned y)
{
    BeginRow(y, kSrc, __LINE__);
    mTable.ApplyRow(*mInput, *mOutput, y);
    return true;
}

bool CGamma_Perceptual::PostApply()
{
    Log(4, "CGamma_Perceptual Filter complete.");
    return true;
}
