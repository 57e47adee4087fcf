#include "SemaroCore/Filters/CClarity.h"

#include "SemaroCore/Filters/PixelMath.h"
#include "Utility/CARGBPlane.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

#include <cstdlib>

namespace {

const char kSource[] = "SemaroCore/Filters/CClarity";
constexpr int kCancelLine = 67;

constexpr float kSigmaPerSlider = 50;   // sigma = value * 50 / 1000 + 2
constexpr float kSigmaBase = 2;
constexpr float kFlatSlope = 511;       // the slope below the mean, and above it up to slider 600
constexpr float kSteepFrom = 600;

// c' for a channel value c whose difference from the channel's mean is d.
int RaisedChannel(int c, int d, float illumination, float slope)
{
    const float room = static_cast<float>(255 - c);
    const float raised = d >= 0 ? c + room * illumination / slope : c - room * illumination / kFlatSlope;
    return static_cast<int>(raised);
}

} // namespace

CClarity::CClarity(CUserParams* params, CARGBPlane* input, CARGBPlane* output)
    : IFilter(params, input, output, "CClarity")
{
}

bool CClarity::PreApply()
{
    const CUserParams& p = *mParams;
    if (!p.ClarityFilterEnabled)
        return false;
    if (p.BilinearFilteringEnabled && p.SemaroLevelEnabled && p.SemaroLevel2Enabled && p.mFade_Enabled &&
        p.SaturationEnabled)
        return false;

    Log(4, "Applying CClarity filter from plane at 0x" SEMARO_PTR_FMT " to plane at 0x" SEMARO_PTR_FMT "...",
        SemaroPtr(mInput), SemaroPtr(mOutput));
    Log(4, "CClarity Condition matched.");

    const float value = PixelMath::SliderInRange(p.ClarityFilterValue);
    const float sigma = value * kSigmaPerSlider / 1000 + kSigmaBase;
    const float spread = static_cast<float>(2.0 * sigma * sigma);
    for (int i = -kMaxDifference; i <= kMaxDifference; ++i)
        mIllumination[i + kMaxDifference] =
            PixelMath::DecayWeight(static_cast<float>(std::abs(i)), spread) * static_cast<float>(i);

    if (value <= kSteepFrom)
        sloper = kFlatSlope;
    else
        sloper = static_cast<float>(1120 - static_cast<double>(value * 102) / 100);
    Log(4, "sloper= %f", sloper);

    // The means are whole levels; one that is not a number (an empty sample)
    // counts as 0, and holding them to 0..255 keeps every d inside the table.
    const int means[3] = {PixelMath::SaturateToByte(p.m_OriginalLumaR), PixelMath::SaturateToByte(p.m_OriginalLumaG),
                          PixelMath::SaturateToByte(p.m_OriginalLumaB)};
    for (int ch = 0; ch < 3; ++ch)
        for (int c = 0; c < 256; ++c)
            mRaised[ch][c] = RaisedChannel(c, c - means[ch], Illumination(c - means[ch]), sloper);
    mTables.Set(mRaised[0], mRaised[1], mRaised[2]);
    return true;
}

bool CClarity::ApplyRow(unsigned y)
{
    BeginRow(y, kSource, kCancelLine);
    mTables.MapRow(*mInput, *mOutput, y);
    return true;
}

bool CClarity::PostApply()
{
    Log(4, "CClarity Filter complete.");
    return true;
}
