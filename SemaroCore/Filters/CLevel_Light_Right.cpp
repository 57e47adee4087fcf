/*
 * Brightens rows with shift tables prepared once per image. PreApply selects the normal or the
 * touch path, turns sliders into levels, fills the weight by channel sum and builds the tables.
 * ApplyRow looks pixels up in them and writes nothing if no path was selected. The tables must
 * therefore exist before the first row and stay until PostApply releases them.
 */
#include "SemaroCore/Filters/CLevel_Light_Right.h"

#include "SemaroCore/Filters/LevelShiftRow.h"
#include "SemaroCore/Filters/PixelMath.h"
#include "Utility/CARGBPlane.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

#include <cmath>

namespace {
const char kSrc[] = "SemaroCore/Filters/CLevel_Light_Right";
// Passed as BeginRow's third argument, which differs between the two paths.
constexpr int kNormalRowLine = 102;
constexpr int kTouchRowLine = 128;
// The weight spares pixels far from the mean, within some 200 levels.
constexpr int kWeightWidth = 120;
// A light slider at exactly 0 means the strongest level, not none.
constexpr float kLevelOfZeroSlider = 255;

float LevelOfSlider(float value)
{
    return value * 255 / 1000;
}

// Computes a table entry for BuildLevelShiftTables. The level is scaled by the weight before the
// shift, so a negative weight turns the lift into a slight darkening.
int Shift(int v, double w, float level)
{
    return static_cast<int>(PixelMath::LightShift(v, w * level));
}
} // namespace

CLevel_Light_Right::CLevel_Light_Right(CUserParams* params, CARGBPlane* input, CARGBPlane* output)
    : IFilter(params, input, output, "CLevel_Light_Right")
{
}

// Uses the bell on both sides of the mean, unlike CLevel_Dark_Left, which keeps a weight of 1
// above it.
double CLevel_Light_Right::Weight(float lum, float mean)
{
    return PixelMath::SechWeight(mean, lum, kWeightWidth);
}

bool CLevel_Light_Right::PreApply()
{
    const CUserParams& p = *mParams;
    Log(4, "Applying CLevel_Light_Right filter from plane at 0x" SEMARO_PTR_FMT " to plane at 0x" SEMARO_PTR_FMT
           "...",
        SemaroPtr(mInput), SemaroPtr(mOutput));
    Log(4, "!Final_Touch_Mode_Enabled  %d.", !p.Final_Touch_Mode_Enabled);

    mTouch = p.mLight_Touch_RGB_Enabled || p.mLight_Touch_R_Enabled || p.mLight_Touch_G_Enabled ||
             p.mLight_Touch_B_Enabled;
    if (!(p.mAbsolute_Light_Enabled || mTouch) || p.mAuto_Color_Enabled)
        return false;

    mPath = Path::None;
    if (!p.Final_Touch_Mode_Enabled && p.mAbsolute_Light_Enabled) {
        mPath = Path::Normal;
        // Slider 0 gives 255, the same level as slider 1000, whereas slider 1 gives only 0.255.
        // The level therefore jumps between 0 and the smallest setting.
        mLightLevel = kLevelOfZeroSlider;
        if (p.mAbsolute_Light_Value != 0)
            mLightLevel = LevelOfSlider(p.mAbsolute_Light_Value);
    } else if (p.Final_Touch_Mode_Enabled && mTouch) {
        mTouchLevelRGB = LevelOfSlider(p.mLight_Touch_Value_RGB);
        mTouchLevelR = LevelOfSlider(p.mLight_Touch_Value_R);
        mTouchLevelG = LevelOfSlider(p.mLight_Touch_Value_G);
        mTouchLevelB = LevelOfSlider(p.mLight_Touch_Value_B);
        // Taken from the slider values because in the touch path 0 means no shift, not the
        // strongest level as in the normal path.
        mTouchRGB = p.mLight_Touch_Value_RGB != 0;
        mTouchR = p.mLight_Touch_Value_R != 0;
        mTouchG = p.mLight_Touch_Value_G != 0;
        mTouchB = p.mLight_Touch_Value_B != 0;
        // With all four touch sliders at 0 there is nothing to shift, so the step is declined. The
        // path is set only after this test and is still None on this return.
        if (!mTouchRGB && !mTouchR && !mTouchG && !mTouchB)
            return false;
        mPath = Path::Touch;
    }
    // Nothing changes the mean while the rows run, so reading it once here
    // equals reading it at every row.
    const float mean = p.m_OriginalLuma;
    PixelMath::FillBySum(mWeight, [mean](float lum) { return Weight(lum, mean); });
    // Starts from defaults, so that fields not assigned below carry nothing over from an earlier
    // run.
    mShifts = SLevelShifts();
    mShifts.touch = mPath == Path::Touch;
    mShifts.level = mLightLevel;
    mShifts.touchRGB = mTouchLevelRGB;
    mShifts.touchR = mTouchLevelR;
    mShifts.touchG = mTouchLevelG;
    mShifts.touchB = mTouchLevelB;
    mShifts.onRGB = mTouchRGB;
    mShifts.onR = mTouchR;
    mShifts.onG = mTouchG;
    mShifts.onB = mTouchB;
    // Without a path no row reads the tables, so the work of building them is skipped.
    if (mPath != Path::None)
        BuildLevelShiftTables(mWeight, mShifts, Shift, mTables);
    return true;
}

bool CLevel_Light_Right::ApplyRow(unsigned y)
{
    // Returns success without touching the output, since having no path is a valid outcome of
    // PreApply.
    if (mPath == Path::None)
        return true;
    BeginRow(y, kSrc, mPath == Path::Normal ? kNormalRowLine : kTouchRowLine);
    ShiftLevelsOfRow(*mInput, *mOutput, y, mShifts, mTables);
    return true;
}

bool CLevel_Light_Right::PostApply()
{
    for (auto& table : mTables)
        table.release();
    return true;
}
