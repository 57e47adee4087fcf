/*
 * Darkens rows with shift tables that are prepared once per image. PreApply picks a path from the
 * mode and enable flags, turns sliders into levels, fills the weight by channel sum and builds the
 * tables from both. ApplyRow then only looks values up, so it depends on a finished PreApply, and
 * PostApply may release the tables only after the last row.
 */
#include "SemaroCore/Filters/CLevel_Dark_Left.h"

#include "SemaroCore/Filters/LevelShiftRow.h"
#include "SemaroCore/Filters/PixelMath.h"
#include "Utility/CARGBPlane.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

#include <cmath>

namespace {
const char kSrc[] = "SemaroCore/Filters/CLevel_Dark_Left";
// Passed as BeginRow's third argument, so that the two paths can be told apart there.
constexpr int kNormalRowLine = 84;
constexpr int kTouchRowLine = 110;
// The weight falls from about 1 at the mean toward 0 some 128 levels below.
constexpr int kWeightWidth = 30;
constexpr double kWeightOffset = 0.028;
constexpr double kWeightNorm = 0.97;

// Slider 0..1000 to a level 0..255.
float LevelOfSlider(float value)
{
    // Slider 500 becomes level 127.5; the fraction is kept, since truncation waits until the shift
    // has been computed.
    return value * 255 / 1000;
}

// The callback BuildLevelShiftTables uses to compute a table entry: the weight scales the level,
// and the shifted value is cut to an integer.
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
    // Pixels brighter than the mean take the full level; the bell applies only at or below the
    // mean.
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

    // The path can stay None although the step is enabled, for example when only touch sliders are
    // enabled outside final-touch mode. PreApply still returns true then, but no table is built
    // and ApplyRow writes nothing.
    mPath = Path::None;
    if (!p.Final_Touch_Mode_Enabled && p.mAbsolute_Dark_Enabled) {
        mPath = Path::Normal;
        mDarkLevel = 0;
        // At slider 0 the level is 0, so the weight has nothing to scale and the mean need not be
        // read.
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
    // Starts from a fresh record so that no setting of an earlier run survives in it.
    mShifts = SLevelShifts();
    mShifts.touch = mPath == Path::Touch;
    mShifts.level = mDarkLevel;
    mShifts.touchRGB = mTouchLevelRGB;
    mShifts.touchR = mTouchLevelR;
    mShifts.touchG = mTouchLevelG;
    mShifts.touchB = mTouchLevelB;
    // These switches follow the levels, not the enable flags: once the touch path is chosen, a
    // channel takes part whenever its slider is not 0.
    mShifts.onRGB = mTouchLevelRGB != 0;
    mShifts.onR = mTouchLevelR != 0;
    mShifts.onG = mTouchLevelG != 0;
    mShifts.onB = mTouchLevelB != 0;
    if (mPath != Path::None)
        BuildLevelShiftTables(mWeight, mShifts, Shift, mTables);
    return true;
}

bool CLevel_Dark_Left::ApplyRow(unsigned y)
{
    if (mPath == Path::None)
        return true;
    BeginRow(y, kSrc, mPath == Path::Normal ? kNormalRowLine : kTouchRowLine);
    ShiftLevelsOfRow(*mInput, *mOutput, y, mShifts, mTables);
    return true;
}

bool CLevel_Dark_Left::PostApply()
{
    for (auto& table : mTables)
        table.release();
    Log(4, "CLevel_Dark_Left Filter complete.");
    return true;
}
