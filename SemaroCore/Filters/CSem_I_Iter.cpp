/*
 * Runs the first local-contrast pass at a strength taken from the SemaroLevelValue slider.
 * PreApply records whether the picture is too sharp, checks the other switches, then derives
 * lightness and dEpsilon and builds the tables that depend on them. ApplyRow only reads that state
 * and leaves the pixel work to LocalContrast::FilterRow; PostApply frees the tables.
 */
#include "SemaroCore/Filters/CSem_I_Iter.h"

#include "SemaroCore/Filters/LocalContrastLaw.h"
#include "SemaroCore/Filters/SimdLanes.h"
#include "Utility/CARGBPlane.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

#include <cmath>

namespace {

const char kSource[] = "SemaroCore/Filters/CSem_I_Iter";
constexpr int kCancelLine = 115;

// Below this sharpness measure phase I would over-sharpen.
constexpr double kTooSharpBelow = 0.25;
// Phase I works at 85 % of the lightness scale.
constexpr float kLightnessScale = 0.85f;
// Above this lightness on the full scale the soft mode would wash the
// picture out.
constexpr double kSoftLimit = 70;

} // namespace

CSem_I_Iter::CSem_I_Iter(CUserParams* params, CARGBPlane* input, CARGBPlane* output)
    : IFilter(params, input, output, "CSem_I_Iter")
{
}

CSem_I_Iter::~CSem_I_Iter() = default;

bool CSem_I_Iter::PreApply()
{
    CUserParams& p = *mParams;
    Log(4, "Applying CSem_I_Iter filter from plane at 0x" SEMARO_PTR_FMT " to plane at 0x" SEMARO_PTR_FMT "...",
        SemaroPtr(mInput), SemaroPtr(mOutput));

    p.Switch_TOO_SHARP_SEM_I = false;
    Log(4, "mSum_Color %f", p.mSum_Color);
    if (LocalContrast::TooSharp(p, kTooSharpBelow))
        p.Switch_TOO_SHARP_SEM_I = true;

    Log(4, "Switch_TOO_SHARP SEM I %d", p.Switch_TOO_SHARP_SEM_I ? 1 : 0);
    Log(4, "Semaro_Level_Enabled %d", p.SemaroLevelEnabled ? 1 : 0);
    Log(4, "Normal_Picture %d", p.Normal_Picture ? 1 : 0);
    // Logged negated, so 1 is the value that lets the filter run.
    Log(4, "!Under_Exposed_Picture %d", p.Under_Exposed_Picture ? 0 : 1);
    // A refusal leaves SemaroLight1, Soft_Semaro and the tables untouched; only the sharpness
    // switch has been written by then.
    if (p.Switch_TOO_SHARP_SEM_I || !p.SemaroLevelEnabled || !p.Normal_Picture || p.Under_Exposed_Picture)
        return false;

    Log(4, "CSem_I_Iter Condition matched.");
    Log(4, "Semaro_Level_Value Second Iteration: %f", p.SemaroLevelValue);

    // Extended precision with single-precision constants: 25 to 51 over the
    // slider range, 38 at 500.
    const long double scaled =
        (static_cast<long double>(p.SemaroLevelValue) * 31.0f / 1000.0f + 30.0f) * kLightnessScale;
    const float lightness = static_cast<float>(std::trunc(scaled));
    // At slider 500, 45.5 x 0.85 = 38.675 truncates to 38, and dEpsilon becomes 114.
    dEpsilon = std::trunc(lightness * 3);
    // Published on the reduced 85 % scale, while the soft limit below is compared on the full
    // scale: 59 gives 69.4 and keeps the soft mode, 60 gives 70.6 and clears it.
    p.SemaroLight1 = lightness;
    // The lightness is a whole number, so the single-precision scale decides
    // exactly as 0.85 would.
    if (lightness / kLightnessScale > kSoftLimit)
        p.Soft_Semaro = false;

    mNeighbourWeights = LocalContrast::MakeWeights();
    mNormaliserWeights = LocalContrast::MakeWeights();
    // Built last, because the gain needs both the normaliser weights and dEpsilon.
    mInteriorValues = LocalContrast::MakeValueTable(
        LocalContrast::Gain(LocalContrast::InteriorWeightSum(mNormaliserWeights.get()), dEpsilon));

    mWide = SimdLanes::Wide();

    Log(4, "Semaro_Lightness %f", lightness);
    Log(4, "dEpsilon  %f", dEpsilon);
    Log(4, "mSum_Color  %f", p.mSum_Color);
    return true;
}

bool CSem_I_Iter::ApplyRow(unsigned y)
{
    BeginRow(y, kSource, kCancelLine);
    LocalContrast::FilterRow(*mInput, *mOutput, y, mNeighbourWeights.get(), mNormaliserWeights.get(), dEpsilon,
                             mInteriorValues.get(), mWide);
    return true;
}

bool CSem_I_Iter::PostApply()
{
    // A row run after this would hand null tables to FilterRow; the next accepted PreApply builds
    // new ones.
    mNeighbourWeights.reset();
    mNormaliserWeights.reset();
    mInteriorValues.reset();
    Log(4, "Sem_I_Iter Filter complete.");
    return true;
}
