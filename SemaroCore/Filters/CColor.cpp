#include "SemaroCore/Filters/CColor.h"

#include "SemaroCore/Filters/PixelMath.h"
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

void CColor::Law(int& r, int& g, int& b, const Tint& t)
{
    const int m = PixelMath::Luma(r, g, b);
    const int r1 = static_cast<int>(t.r * t.amount + r * t.rest);
    const int g1 = static_cast<int>(t.g * t.amount + g * t.rest);
    const int b1 = static_cast<int>(t.b * t.amount + b * t.rest);
    const float m1 = static_cast<float>(r1 + g1 + b1) / 3;
    // A pixel blended to black stays black.
    const float k = m1 > 0 ? m / m1 : 1.0f;
    r = static_cast<int>(r1 * k);
    g = static_cast<int>(g1 * k);
    b = static_cast<int>(b1 * k);
    PixelMath::RescaleOverflow(r, g, b);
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

    if (!p.Final_Touch_Mode_Enabled) {
        Log(4, "CColor Condition matched.");
        mAmount = p.mColor_Effect_Intensity_Value / 1000;
        mRest = 1 - mAmount;
        mTint = {p.mColor_Value_R, p.mColor_Value_G, p.mColor_Value_B, mAmount, mRest};
        return true;
    }
    Log(4, "Final_Touch_Mode_Enabled  %d.", p.Final_Touch_Mode_Enabled);
    Log(4, "Color_Touch_Enabled %d.", p.mColor_Touch_Enabled);
    Log(4, "Color_Intensity_Touch_Value  %d.", static_cast<int>(p.mColor_Intensity_Touch_Value));
    Log(4, "CColor Condition matched.");
    mTouchAmount = p.mColor_Intensity_Touch_Value / 1000;
    mTouchRest = 1 - mTouchAmount;
    mTint = {p.mColor_Touch_Value_R, p.mColor_Touch_Value_G, p.mColor_Touch_Value_B, mTouchAmount, mTouchRest};
    return true;
}

bool CColor::ApplyRow(unsigned y)
{
    BeginRow(y, kSrc, kRowLine);
    const size_t begin = static_cast<size_t>(mInput->mWidth) * y;
    const size_t end = begin + static_cast<size_t>(mInput->mWidth);
    for (size_t i = begin; i < end; ++i) {
        int r = mInput->mRed[i];
        int g = mInput->mGreen[i];
        int b = mInput->mBlue[i];
        Law(r, g, b, mTint);
        mOutput->mRed[i] = static_cast<uint8_t>(r);
        mOutput->mGreen[i] = static_cast<uint8_t>(g);
        mOutput->mBlue[i] = static_cast<uint8_t>(b);
    }
    return true;
}
