/*
 * Folds brightness and contrast into one 256-entry byte table, so that each row is a plain lookup.
 * PreApply converts the sliders of the mode in force and fills the table through Law; ApplyRow
 * depends on that table and does no arithmetic of its own.
 */
#include "SemaroCore/Filters/CContrast_Simple_Filter.h"

#include "SemaroCore/Filters/RowMapping.h"
#include "SemaroCore/Filters/PixelMath.h"
#include "Utility/CARGBPlane.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

#include <cstddef>

namespace {
const char kSrc[] = "SemaroCore/Filters/CContrast_Simple_Filter";
const int kRowLine = 91;
constexpr float kPivot = 127;
} // namespace

CContrast_Simple_Filter::CContrast_Simple_Filter(CUserParams* params, CARGBPlane* input, CARGBPlane* output)
    : IFilter(params, input, output, "CContrast_Simple_Filter")
{
}

// Slider 500 is neutral: 0 gives -100, 500 gives 0 and 1000 gives 100.
float CContrast_Simple_Filter::ContrastOfSlider(float value)
{
    return value * 200 / 1000 - 100;
}

float CContrast_Simple_Filter::BrightnessOfSlider(float value)
{
    return value * 510 / 1000 - 255;
}

// At contrast 100, k is 100, so u = 128 goes to 228 and u = 129 already clamps to 255. At -100, k
// is about -0.5 and distances from the pivot are roughly halved.
int CContrast_Simple_Filter::Law(int v, float contrast, float brightness)
{
    const int u = PixelMath::BrightnessStep(v, brightness);
    const double k = static_cast<double>(contrast) / (101.0 - static_cast<double>(contrast));
    // One line through (pivot, pivot) with slope 1 + k; each side clamps
    // only its own end.
    double t;
    // u is whole, so this means u > 127; the pivot itself takes the other branch and stays 127.
    if (u >= kPivot + 1) {
        t = u + static_cast<float>(u - kPivot) * k;
        if (t > 255)
            t = 255;
    } else {
        t = u - static_cast<float>(kPivot - u) * k;
        if (t < 0)
            t = 0;
    }
    // A contrast at 101 (outside the slider's range) would make t undefined.
    return PixelMath::SaturateToByte(t);
}

bool CContrast_Simple_Filter::PreApply()
{
    const CUserParams& p = *mParams;
    if (!p.ContrastEnabled && !p.BrightnessEnabled && !p.mContrast_Touch_Enabled && !p.mBrightness_Touch_Enabled)
        return false;
    Log(4, "Applying CContrast_Simple_Filter from plane at 0x" SEMARO_PTR_FMT " to plane at 0x" SEMARO_PTR_FMT "...",
        SemaroPtr(mInput), SemaroPtr(mOutput));

    // Cleared on each run so that a slider whose switch is off contributes nothing, rather than
    // its value from an earlier run.
    mContrast = 0;
    mBrightness = 0;
    if (!p.Final_Touch_Mode_Enabled) {
        if (p.ContrastEnabled || p.BrightnessEnabled) {
            if (p.ContrastEnabled)
                mContrast = ContrastOfSlider(p.ContrastValue);
            if (p.BrightnessEnabled)
                mBrightness = BrightnessOfSlider(p.BrightnessValue);
            // Only the log line depends on this test; the table is built even when both values are
            // 0.
            if (mContrast != 0 || mBrightness != 0)
                Log(4, "CContrast_Simple_Filter Condition matched.");
        }
    } else if (p.mContrast_Touch_Enabled || p.mBrightness_Touch_Enabled) {
        if (p.mContrast_Touch_Enabled)
            mContrast = ContrastOfSlider(p.mContrast_Touch_Value);
        if (p.mBrightness_Touch_Enabled)
            mBrightness = BrightnessOfSlider(p.mBrightness_Touch_Value);
        Log(4, "CContrast_Simple_Filter Condition matched.");
    }

    for (int v = 0; v < 256; ++v)
        mTable[v] = static_cast<uint8_t>(Law(v, mContrast, mBrightness));
    return true;
}

bool CContrast_Simple_Filter::ApplyRow(unsigned y)
{
    BeginRow(y, kSrc, kRowLine);
    MapRowThroughTable(*mInput, *mOutput, y, mTable);
    return true;
}
