#include "SemaroCore/Filters/CLevel_Dark_Left.h"

#include "SemaroCore/Filters/PixelMath.h"
#include "Utility/CARGBPlane.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

#include <cmath>

namespace {
const char kSrc[] = "SemaroCore/Filters/CLevel_Dark_Left";
constexpr int kNormalRowLine = 84;
constexpr int kTouchRowLine = 110;
// The weight falls from about 1 at the mean toward 0 some 128 levels below.
constexpr int kWeightWidth = 30;
constexpr double kWeightOffset = 0.028;
constexpr double kWeightNorm = 0.97;

// Slider 0..1000 to a level 0..255.
float LevelOfSlider(float value)
{
    return value * 255 / 1000;
}

int Shift(int v, double w, float level)
{
    return static_cast<int>(PixelMath::DarkShift(v, w * level));
}
} // namespace

CLevel_Dark_Left::CLevel_Dark_Left(CUserParams* params, CARGBPlane* input, CARGBPlane* output)
    : IFilter(params, input, output, "CLevel_Dark_Left")
{
}

double CLevel_Dark_Left::Weight(float lum, float mean)
{
    if (lum > mean)
        return 1.0;
    return PixelMath::SechWeight(mean, lum, kWeightWidth, kWeightOffset, kWeightNorm);
}

bool CLevel_Dark_Left::PreApply()
{
    const CUserParams& p = *mParams;
    mTouch = p.mDark_Touch_RGB_Enabled || p.mDark_Touch_R_Enabled || p.mDark_Touch_G_Enabled ||
             p.mDark_Touch_B_Enabled;
    if (!(p.mAbsolute_Dark_Enabled || mTouch) || p.mAuto_Color_Enabled)
        return false;

    Log(4, "Applying CLevel_Dark_Left filter from plane at 0x" SEMARO_PTR_FMT " to plane at 0x" SEMARO_PTR_FMT "...",
        SemaroPtr(mInput), SemaroPtr(mOutput));
    Log(4, "!Final_Touch_Mode_Enabled  %d.", !p.Final_Touch_Mode_Enabled);

    mPath = Path::None;
    if (!p.Final_Touch_Mode_Enabled && p.mAbsolute_Dark_Enabled) {
        mPath = Path::Normal;
        mDarkLevel = 0;
        if (p.mAbsolute_Dark_Value != 0) {
            mDarkLevel = LevelOfSlider(p.mAbsolute_Dark_Value);
            Log(4, "CLevel_Dark_Left Condition matched.");
            mMean = p.m_OriginalLuma;
        }
    } else if (p.Final_Touch_Mode_Enabled && mTouch) {
        mPath = Path::Touch;
        mTouchLevelRGB = LevelOfSlider(p.mDark_Touch_Value_RGB);
        mTouchLevelR = LevelOfSlider(p.mDark_Touch_Value_R);
        mTouchLevelG = LevelOfSlider(p.mDark_Touch_Value_G);
        mTouchLevelB = LevelOfSlider(p.mDark_Touch_Value_B);
        // Nothing changes the mean while the rows run, so reading it once
        // here equals reading it at every row.
        mMean = p.m_OriginalLuma;
    }
    const float mean = mMean;
    PixelMath::FillBySum(mWeight, [mean](float lum) { return Weight(lum, mean); });
    return true;
}

bool CLevel_Dark_Left::ApplyRow(unsigned y)
{
    if (mPath == Path::None)
        return true;
    BeginRow(y, kSrc, mPath == Path::Normal ? kNormalRowLine : kTouchRowLine);

    const size_t begin = static_cast<size_t>(mInput->mWidth) * y;
    const size_t end = begin + static_cast<size_t>(mInput->mWidth);
    const uint8_t* inR = mInput->mRed;
    const uint8_t* inG = mInput->mGreen;
    const uint8_t* inB = mInput->mBlue;
    uint8_t* outR = mOutput->mRed;
    uint8_t* outG = mOutput->mGreen;
    uint8_t* outB = mOutput->mBlue;

    for (size_t i = begin; i < end; ++i) {
        const int r = inR[i], g = inG[i], b = inB[i];
        const double w = mWeight[r + g + b];
        if (mPath == Path::Normal) {
            outR[i] = static_cast<uint8_t>(Shift(r, w, mDarkLevel));
            outG[i] = static_cast<uint8_t>(Shift(g, w, mDarkLevel));
            outB[i] = static_cast<uint8_t>(Shift(b, w, mDarkLevel));
            continue;
        }
        int nr = r, ng = g, nb = b;
        if (mTouchLevelRGB != 0) {
            nr = Shift(r, w, mTouchLevelRGB);
            ng = Shift(g, w, mTouchLevelRGB);
            nb = Shift(b, w, mTouchLevelRGB);
        }
        // A channel's own level starts again from the input value and
        // replaces the all-channel result.
        if (mTouchLevelR != 0)
            nr = Shift(r, w, mTouchLevelR);
        if (mTouchLevelG != 0)
            ng = Shift(g, w, mTouchLevelG);
        if (mTouchLevelB != 0)
            nb = Shift(b, w, mTouchLevelB);
        outR[i] = static_cast<uint8_t>(nr);
        outG[i] = static_cast<uint8_t>(ng);
        outB[i] = static_cast<uint8_t>(nb);
    }
    return true;
}

bool CLevel_Dark_Left::PostApply()
{
    Log(4, "CLevel_Dark_Left Filter complete.");
    return true;
}
