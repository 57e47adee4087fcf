/*
 * Decides whether the second local-contrast pass runs and turns its slider value into the strength
 * the rows use. PreApply writes its sharpness verdict into the shared parameters, and only if it
 * accepts the picture does it publish the lightness and build the weight and value tables.
 * ApplyRow hands those tables to LocalContrast::FilterRow and PostApply releases them, so rows
 * belong between the two.
 */
#include "SemaroCore/Filters/CSem_II_Iter.h"

#include "SemaroCore/Filters/LocalContrastLaw.h"
#include "SemaroCore/Filters/SimdLanes.h"
#include "Utility/CARGBPlane.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

#include <cmath>

namespace {

const char kSource[] = "SemaroCore/Filters/CSem_II_Iter";
constexpr int kCancelLine = 109;

// Phase II reacts to soft images earlier than phase I.
constexpr double kTooSharpBelow = 0.7;
// Turns the lightness into the scale the later steps read.
constexpr float kPublishedScale = 1.275f;
// Above this published lightness the soft mode would wash the picture out.
constexpr float kSoftLimit = 70;

} // namespace

CSem_II_Iter::CSem_II_Iter(CUserParams* params, CARGBPlane* input, CARGBPlane* output)
    : IFilter(params, input, output, "CSem_II_Iter")
{
}

CSem_II_Iter::~CSem_II_Iter() = default;

bool CSem_II_Iter::PreApply()
{
    CUserParams& p = *mParams;
    Log(4, "Applying CSem_II_Iter filter from plane at 0x" SEMARO_PTR_FMT " to plane at 0x" SEMARO_PTR_FMT "...",
        SemaroPtr(mInput), SemaroPtr(mOutput));

    // Cleared before the test below: a true left from an earlier run would otherwise make this one
    // decline.
    p.Switch_TOO_SHARP_SEM_II = false;
    Log(4, "mSum_Color %f", p.mSum_Color);
    if (LocalContrast::TooSharp(p, kTooSharpBelow))
        p.Switch_TOO_SHARP_SEM_II = true;

    Log(4, "Switch_TOO_SHARP_SEM_II %d", p.Switch_TOO_SHARP_SEM_II ? 1 : 0);
    if (p.Switch_TOO_SHARP_SEM_II || !p.SemaroLevel2Enabled || !p.Normal_Picture || p.Under_Exposed_Picture)
        return false;

    Log(4, "CSem_II_Iter Condition matched.");
    Log(4, "Semaro_Level_Value Second Iteration: %f", p.SemaroLevel2Value);

    // 30 to 61 over the slider range, 45 at 500.
    const float lightness = std::trunc(p.SemaroLevel2Value * 31.0f / 1000.0f + 30.0f);
    // At slider 500, 45.5 truncates to 45, dEpsilon2 becomes 90, and 45 / 1.275 = 35.29 is stored
    // as 35.
    dEpsilon2 = std::trunc(lightness + lightness);
    const float published = lightness / kPublishedScale;
    p.SemaroLight2 = std::trunc(published);
    // Tests the quotient before truncation: a lightness of 90 gives 70.59, which is stored as 70
    // yet still clears the soft mode.
    if (published > kSoftLimit)
        p.Soft_Semaro = false;

    mNeighbourWeights = LocalContrast::MakeWeights();
    mNormaliserWeights = LocalContrast::MakeWeights();
    mInteriorValues = LocalContrast::MakeValueTable(
        LocalContrast::Gain(LocalContrast::InteriorWeightSum(mNormaliserWeights.get()), dEpsilon2));

    mWide = SimdLanes::Wide();

    Log(4, "Semaro_Lightness %f", lightness);
    Log(4, "dEpsilon2  %f", dEpsilon2);
    Log(4, "mSum_Color  %f", p.mSum_Color);
    return true;
}

bool CSem_II_Iter::ApplyRow(unsigned y)
{
    BeginRow(y, kSource, kCancelLine);
    // dEpsilon2 is public, but changing it after PreApply would leave mInteriorValues at the old
    // gain.
    LocalContrast::FilterRow(*mInput, *mOutput, y, mNeighbourWeights.get(), mNormaliserWeights.get(), dEpsilon2,
                             mInteriorValues.get(), mWide);
    return true;
}

bool CSem_II_Iter::PostApply()
{
    mNeighbourWeights.reset();
    mNormaliserWeights.reset();
    mInteriorValues.reset();
    Log(4, "CSem_II_Iter Filter complete.");
    return true;
}
