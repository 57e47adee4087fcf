/*
 * Reduces the sliders to a high gain, a low gain, an offset and a mean, then folds the whole law
 * into a table indexed by a pixel's channel sum and one channel value. PreApply does all the
 * arithmetic and records the chosen mode in mPath, ApplyRow only looks values up, and PostApply
 * frees the table. Rows therefore have to run between a successful PreApply and PostApply.
 */
#include "SemaroCore/Filters/CContrast_Brightness_Perceptual.h"

#include "SemaroCore/Filters/PixelMath.h"
#include "Utility/CARGBPlane.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

#include <cmath>

namespace {
const char kSrc[] = "SemaroCore/Filters/CContrast_Brightness_Perceptual";
constexpr int kNormalRowLine = 160;
constexpr int kTouchRowLine = 206;
constexpr float kNeutral = 500;

// The slider takes a share of the measured strength: strength 40 at slider 500 gives a gain of 20,
// at 1000 the full 40.
float GainOfSlider(float strength, float value)
{
    return strength * value / 1000;
}

// Slider 500 is neutral: 750 gives +0.5 of upStrength, 250 gives -0.5 of downStrength.
// upFromNeutral only settles which strength is used at exactly 500, where t is 0 and a finite
// strength yields no offset either way.
float OffsetOfSlider(float value, float upStrength, float downStrength, bool upFromNeutral)
{
    const float t = (value - 500) / 500;
    const bool up = upFromNeutral ? !(value < kNeutral) : value > kNeutral;
    return t * (up ? upStrength : downStrength);
}

// A strength that is not a number must not reach a pixel; such a side
// changes nothing.
float Finite(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}
} // namespace

CContrast_Brightness_Perceptual::CContrast_Brightness_Perceptual(CUserParams* params, CARGBPlane* input,
                                                                 CARGBPlane* output)
    : IFilter(params, input, output, "CContrast_Brightness_Perceptual")
{
}

// The bell is symmetric and never reaches 0 in the level range: 100 levels from the mean the
// weight is about 0.65, 200 levels away about 0.27.
float CContrast_Brightness_Perceptual::Weight(float lum, float mean)
{
    return static_cast<float>(1 / std::cosh(static_cast<double>((mean - lum) / 100)));
}

int CContrast_Brightness_Perceptual::Stretch(int u, float w, float mean, float highGain, float lowGain)
{
    const float g = w * (u > mean ? highGain : lowGain);
    float t;
    if (u >= mean + 1) {
        t = u + (u - mean) * g / (101 - g);
        if (t > 255)
            t = 255;
    } else {
        t = u - (mean - u) * g / (101 - g);
        if (t < 0)
            t = 0;
    }
    return static_cast<int>(t);
}

bool CContrast_Brightness_Perceptual::PreApply()
{
    const CUserParams& p = *mParams;
    if (p.AutoContrast_Enabled)
        return false;
    const bool simpleToneOn =
        p.ContrastEnabled || p.BrightnessEnabled || p.mContrast_Touch_Enabled || p.mBrightness_Touch_Enabled;
    // Touch brightness by itself admits the step only while every simple tone switch is off; the
    // other three switches admit it regardless, and the tests per mode below then decide.
    const bool onlyTouchBrightness = p.mPerceptual_Brightness_Touch_Enabled && !simpleToneOn;
    if (!(p.Contrast2Enabled || p.Brightness2Enabled || p.mPerceptual_Contrast_Touch_Enabled || onlyTouchBrightness))
        return false;

    mPath = Path::None;
    mHighGain = mLowGain = mOffset = 0;
    if (!p.Final_Touch_Mode_Enabled) {
        // Returning true here leaves mPath at None, so ApplyRow returns before it reaches the
        // table, which has not been built.
        if (!((p.Contrast2Enabled || p.Brightness2Enabled) && !p.ContrastEnabled && !p.BrightnessEnabled &&
              !p.Under_Exposed_Picture))
            return true;
        mPath = Path::Normal;
        Log(4, "CContrast_Brightness_Perceptual 1st Condition matched.");
        if (p.Contrast2Enabled) {
            mHighGain = GainOfSlider(p.m_P_C_H_C_High, p.Contrast2Value);
            mLowGain = GainOfSlider(p.m_P_C_H_C_Low, p.Contrast2Value);
        }
        // An image that already reaches pure white or pure black gets no
        // contrast on that side.
        if (static_cast<float>(p.pHisto_Luma[255]) > 1)
            mHighGain = 0;
        if (p.pHisto_Luma[0] > 0)
            mLowGain = 0;
        if (p.Brightness2Enabled)
            mOffset = OffsetOfSlider(p.Brightness2Value, p.m_B_H_C_F_High, p.m_B_H_C_F_Low, false);
        // Has to come before the comparison with 0 below, since a NaN compares unequal to 0 and
        // would count as a real gain.
        mHighGain = Finite(mHighGain);
        mLowGain = Finite(mLowGain);
        mOffset = Finite(mOffset);
        // With no gain and no offset the rows give back every value as it
        // was, whatever the mean.
        if (mHighGain != 0 || mLowGain != 0 || mOffset != 0) {
            Log(4, "Contrast_Value_High%f", mHighGain);
            Log(4, "Contrast_Value_Low %f", mLowGain);
            mMean = p.m_OriginalLuma;
        }
    } else {
        if (!((p.mPerceptual_Contrast_Touch_Enabled || p.mPerceptual_Brightness_Touch_Enabled) &&
              !p.mContrast_Touch_Enabled && !p.mBrightness_Touch_Enabled && !p.Under_Exposed_Picture))
            return true;
        mPath = Path::Touch;
        Log(4, "CContrast_Brightness_Perceptual Touch 1st Condition matched.");
        mMean = p.m_OriginalLuma;
        Log(4, "Mean_H %f", mMean);
        Log(4, "m_P_C_H_C_High %f", p.m_P_C_H_C_High);
        Log(4, "m_P_C_H_C_Low %f", p.m_P_C_H_C_Low);
        Log(4, "m_B_H_C_F_High %f", p.m_B_H_C_F_High);
        Log(4, "m_B_H_C_F_Low %f", p.m_B_H_C_F_Low);
        Log(4, "Perceptual_Contrast_Touch_Enabled %d", p.mPerceptual_Contrast_Touch_Enabled);
        Log(4, "Perceptual_Brightness_Touch_Enabled %d", p.mPerceptual_Brightness_Touch_Enabled);
        Log(4, "!Contrast_Touch_Enabled %d", !p.mContrast_Touch_Enabled);
        Log(4, "!Brightness_Touch_Enabled %d", !p.mBrightness_Touch_Enabled);
        Log(4, "Perceptual_Contrast_Touch_Value %f", p.mPerceptual_Contrast_Touch_Value);
        Log(4, "Perceptual_Brightness_Touch_Value %f", p.mPerceptual_Brightness_Touch_Value);
        if (p.mPerceptual_Contrast_Touch_Enabled) {
            mHighGain = GainOfSlider(p.m_P_C_H_C_High, p.mPerceptual_Contrast_Touch_Value);
            mLowGain = GainOfSlider(p.m_P_C_H_C_Low, p.mPerceptual_Contrast_Touch_Value);
        }
        if (p.mPerceptual_Brightness_Touch_Enabled)
            mOffset = OffsetOfSlider(p.mPerceptual_Brightness_Touch_Value, p.m_B_H_C_F_High, p.m_B_H_C_F_Low, true);
        mHighGain = Finite(mHighGain);
        mLowGain = Finite(mLowGain);
        mOffset = Finite(mOffset);
        Log(4, "CContrast_Brightness_Perceptual 2nd Condition matched.");
    }

    for (int v = 0; v < 256; ++v)
        mOffsetOf[v] = PixelMath::BrightnessStep(v, mOffset);
    const float mean = mMean;
    PixelMath::FillBySum(mWeight, [mean](float lum) { return Weight(lum, mean); });
    if (mPath != Path::None) {
        const float high = mHighGain, low = mLowGain;
        // Needs mOffsetOf and mWeight filled first. The offset is applied before the stretch, but
        // the weight is looked up by the sum that comes with v, not by a sum of offset values.
        mTable.Build([this, mean, high, low](int sum, int v) {
            return Stretch(mOffsetOf[v], mWeight[sum], mean, high, low);
        });
    }
    return true;
}

bool CContrast_Brightness_Perceptual::ApplyRow(unsigned y)
{
    if (mPath == Path::None)
        return true;
    BeginRow(y, kSrc, mPath == Path::Normal ? kNormalRowLine : kTouchRowLine);

    // One table serves all three channels because gains, offset and mean are the same for each.
    MapRowBySumAndValue(*mInput, *mOutput, y, mTable, mTable, mTable);
    return true;
}

bool CContrast_Brightness_Perceptual::PostApply()
{
    mTable.release();
    return true;
}
