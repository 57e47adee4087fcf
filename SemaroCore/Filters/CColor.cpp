/*
 * Turns a tint colour and its intensity into blend weights, then runs image rows through the
 * shared tint blend. PreApply picks the colour and amount for the mode in force and leaves the
 * result in mBlend and mWide. ApplyRow takes its weights from there, so it needs a PreApply that
 * returned true first. Law puts a single pixel through the same blend from an explicit Tint.
 */
#include "SemaroCore/Filters/CColor.h"

#include "SemaroCore/Filters/SimdLanes.h"
#include "SemaroCore/Filters/WideLanes.h"
#include "Utility/CARGBPlane.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

#include <cstddef>

namespace {
const char kSrc[] = "SemaroCore/Filters/CColor";
const int kRowLine = 92;
} // namespace

CColor::CColor(CUserParams* params, CARGBPlane* input, CARGBPlane* output)
    : IFilter(params, input, output, "CColor")
{
}

// Multiplies the colour by its amount ahead of the pixel loop: red 200 at amount 0.25 gives a tint
// term of 50, with rest 0.75 for the pixel.
TintBlend::SBlend CColor::BlendOf(const Tint& t)
{
    TintBlend::SBlend w;
    w.tint[0] = t.r * t.amount;
    w.tint[1] = t.g * t.amount;
    w.tint[2] = t.b * t.amount;
    w.rest = t.rest;
    return w;
}

void CColor::Law(int& r, int& g, int& b, const Tint& t)
{
    TintBlend::Pixel(r, g, b, BlendOf(t));
}

bool CColor::PreApply()
{
    const CUserParams& p = *mParams;
    if (!p.mColor_Effect_Intensity_Enabled && !p.mColor_Touch_Enabled)
        return false;
    Log(4, "Applying CColor filter from plane at 0x" SEMARO_PTR_FMT " to plane at 0x" SEMARO_PTR_FMT "...",
        SemaroPtr(mInput), SemaroPtr(mOutput));
    Log(4, "!Final_Touch_Mode_Enabled  %d.", !p.Final_Touch_Mode_Enabled);
    Log(4, "Color_Effect_Intensity_Enabled %d.", p.mColor_Effect_Intensity_Enabled);
    Log(4, "Color_Touch_Enabled     %d.", p.mColor_Touch_Enabled);

    // The mode flag alone selects the set of values; the two enable switches above only decide
    // whether the step runs.
    if (!p.Final_Touch_Mode_Enabled) {
        Log(4, "CColor Condition matched.");
        mAmount = p.mColor_Effect_Intensity_Value / 1000;
        mRest = 1 - mAmount;
        mTint = {p.mColor_Value_R, p.mColor_Value_G, p.mColor_Value_B, mAmount, mRest};
        mBlend = BlendOf(mTint);
        mWide = SimdLanes::Wide();
        return true;
    }
    Log(4, "Final_Touch_Mode_Enabled  %d.", p.Final_Touch_Mode_Enabled);
    Log(4, "Color_Touch_Enabled %d.", p.mColor_Touch_Enabled);
    Log(4, "Color_Intensity_Touch_Value  %d.", static_cast<int>(p.mColor_Intensity_Touch_Value));
    Log(4, "CColor Condition matched.");
    mTouchAmount = p.mColor_Intensity_Touch_Value / 1000;
    mTouchRest = 1 - mTouchAmount;
    mTint = {p.mColor_Touch_Value_R, p.mColor_Touch_Value_G, p.mColor_Touch_Value_B, mTouchAmount, mTouchRest};
    // Has to follow the assignment of mTint, because the rows read mBlend and not mTint.
    mBlend = BlendOf(mTint);
    mWide = SimdLanes::Wide();
    return true;
}

bool CColor::ApplyRow(unsigned y)
{
    BeginRow(y, kSrc, kRowLine);
    const size_t row = static_cast<size_t>(mInput->mWidth) * y;
    TintBlend::Row(mInput->mRed + row, mInput->mGreen + row, mInput->mBlue + row, mOutput->mRed + row,
                   mOutput->mGreen + row, mOutput->mBlue + row, mInput->mWidth, mBlend, mWide);
    return true;
}
