/*
 * Brightens rows by perceptual strengths scaled with sliders, in a normal or a touch mode that
 * cannot both hold. PreApply decides the mode, computes levels and a weight for each channel sum,
 * and folds them into tables: one shared by the channels in normal mode, one per channel in touch
 * mode. ApplyRow only looks values up and leaves the output alone if neither mode was chosen. The
 * tables have to outlast the last row, after which PostApply releases them.
 */
#include "SemaroCore/Filters/CLevel_Light_Right_Perceptual.h"

#include "SemaroCore/Filters/PerceptualLevelMath.h"
#include "SemaroCore/Filters/PixelMath.h"
#include "Utility/CARGBPlane.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

using namespace PerceptualLevel;

namespace {

const char kSrc[] = "SemaroCore/Filters/CLevel_Light_Right_Perceptual";
constexpr int kNormalRowLine = 136;
constexpr int kTouchRowLine = 164;
constexpr int kNormalSechWidth = 70;
// Wider than the normal bell, so the weight drops more slowly above the mean in touch mode.
constexpr int kTouchSechWidth = 120;
// From this slider value on the weight no longer spares the brightest
// pixels and grows with the slider instead.
constexpr int kFullWeightSlider = 900;
// Divides the slider's excess over 900, which caps the weight at 1.5 for slider 1000.
constexpr int kFullWeightSpan = 200;

} // namespace

CLevel_Light_Right_Perceptual::CLevel_Light_Right_Perceptual(CUserParams* params, CARGBPlane* input,
                                                             CARGBPlane* output)
    : IFilter(params, input, output, "CLevel_Light_Right_Perceptual")
{
}

bool CLevel_Light_Right_Perceptual::PreApply()
{
    const CUserParams& p = *mParams;
    // Any of the three absolute sliders, not just the light one, keeps the normal mode from being
    // chosen.
    mAnyAbsolute = p.mAbsolute_Dark_Enabled || p.mAbsolute_Middle_Enabled || p.mAbsolute_Light_Enabled;
    mAbsoluteTouch = p.mLight_Touch_RGB_Enabled || p.mLight_Touch_R_Enabled || p.mLight_Touch_G_Enabled ||
                     p.mLight_Touch_B_Enabled;
    mTouch = p.mPerceptual_Touch_Light_RGB_Enabled || p.mPerceptual_Touch_Light_R_Enabled ||
             p.mPerceptual_Touch_Light_G_Enabled || p.mPerceptual_Touch_Light_B_Enabled;

    Log(4, "Applying CLevel_Light_Right_Perceptual filter from plane at 0x" SEMARO_PTR_FMT
           " to plane at 0x" SEMARO_PTR_FMT "...",
        SemaroPtr(mInput), SemaroPtr(mOutput));
    Log(4, "!Final_Touch_Mode_Enabled  %d.", !p.Final_Touch_Mode_Enabled);
    if (!p.PerceptualLightEnabled && !mTouch)
        return false;

    // The mode can remain None after the enable test above, for example when the perceptual slider
    // and a perceptual touch are both enabled: each mode requires the other control to be off.
    // PreApply still returns true in that case.
    mMode = Mode::None;
    mMean = p.m_OriginalLuma;
    if (!mTouch && p.PerceptualLightEnabled && !mAnyAbsolute) {
        Log(4, "CLevel_Light_Right_Perceptual 1st Condition matched.");
        mMode = Mode::Normal;
        // A strength of 40 at slider 250 gives a level of 40 * 250 / 1000 = 10.
        mLevel = PixelMath::FiniteLevel(p.m_R_L_L_F * p.PerceptualLight / 1000);
        Log(4, "Perceptual_Light_Level_Value: %f", mLevel);
        Log(4, "(float)Perceptual_Light_Value Slider: %f", p.PerceptualLight);
        Log(4, "m_R_L_L_F: %f", p.m_R_L_L_F);
        if (mLevel != 0)
            Log(4, "CLevel_Light_Right_Perceptual 2nd Condition matched.");
    }
    if (mTouch && !p.PerceptualLightEnabled && !mAbsoluteTouch && p.Normal_Picture) {
        Log(4, "Perceptual_Touch_Tone_Light_Enabled 1st Condition matched.");
        mMode = Mode::Touch;
        mLevelRGB = PixelMath::FiniteLevel(p.m_R_L_L_F * p.mPerceptual_Touch_Light_Value_RGB / 1000);
        mLevelR = PixelMath::FiniteLevel(p.m_R_L_L_F_R * p.mPerceptual_Touch_Light_Value_R / 1000);
        mLevelG = PixelMath::FiniteLevel(p.m_R_L_L_F_G * p.mPerceptual_Touch_Light_Value_G / 1000);
        mLevelB = PixelMath::FiniteLevel(p.m_R_L_L_F_B * p.mPerceptual_Touch_Light_Value_B / 1000);
        Log(4, "Perceptual_Touch_Tone_Light_Enabled 2nd Condition matched.");
        Log(4, "Perceptual_Light_Level_Value_R: %f", mLevelR);
        Log(4, " Perceptual_Touch_Light_Value_R : %f", p.mPerceptual_Touch_Light_Value_R);
        Log(4, "m_R_L_L_F_R: %f", p.m_R_L_L_F_R);
        // Armed again on each run in touch mode, so that one pixel's values are logged per image.
        mFirstPixelLog.store(true);
    }

    // The touch weight is wider and free of the slider rule.
    const bool touch = mMode == Mode::Touch;
    const float slider = p.PerceptualLight;
    const float mean = mMean;
    // Evaluated once per channel sum, which spares the rows from computing the bell for each
    // pixel.
    PixelMath::FillBySum(mWeight, [touch, slider, mean](float lum) -> double {
        if (touch)
            return lum >= mean ? PixelMath::SechWeight(mean, lum, kTouchSechWidth) : 1.0;
        // Only pixels at or above the mean are softened here. Darker ones fall through to a weight
        // of 1 while the slider is below 900.
        if (lum >= mean && slider < kFullWeightSlider)
            return PixelMath::SechWeight(mean, lum, kNormalSechWidth);
        // Applies to all pixels alike: slider 980 gives 1 + 80 / 200 = 1.4. At exactly 900 both
        // tests fail and the weight is 1.
        if (slider > kFullWeightSlider)
            return 1 + (slider - kFullWeightSlider) / kFullWeightSpan;
        return 1.0;
    });

    const PixelMath::SumTable<double>& weight = mWeight;
    if (mMode == Mode::Normal) {
        const double level = mLevel;
        // The table covers the weight, the shift and the saturation together, so a row needs just
        // one lookup per channel.
        mTables[0].Build([&weight, level](int sum, int v) {
            return PixelMath::SaturateToByte(PixelMath::LightShift(v, weight[sum] * level));
        });
    } else if (mMode == Mode::Touch) {
        // All channels first, then each its own level, from the first
        // stage's value.
        const float levelRGB = mLevelRGB;
        const float levels[3] = {mLevelR, mLevelG, mLevelB};
        // The three tables share the common first stage and differ only in the level of the
        // second.
        for (int k = 0; k < 3; ++k) {
            const float level = levels[k];
            mTables[k].Build([&weight, levelRGB, level](int sum, int v) {
                const double w = weight[sum];
                const float a = static_cast<float>(w * levelRGB);
                // The first stage's value stays a float, so its fraction reaches the second stage.
                // Final touch in CLevel_Dark_Left_Perceptual cuts to an integer at this point
                // instead.
                const float v1 = static_cast<float>(PixelMath::LightShift(v, a));
                // Reuses the weight of the input pixel; the brightness reached after the first
                // stage does not change it.
                return PixelMath::SaturateToByte(PixelMath::LightShift(v1, w * level));
            });
        }
    }
    return true;
}

bool CLevel_Light_Right_Perceptual::ApplyRow(unsigned y)
{
    // Outside both modes the output keeps the input of the previous hand-over.
    if (mMode == Mode::Normal) {
        BeginRow(y, kSrc, kNormalRowLine);
        ApplyNormalRow(y);
    } else if (mMode == Mode::Touch) {
        BeginRow(y, kSrc, kTouchRowLine);
        ApplyTouchRow(y);
    }
    return true;
}

void CLevel_Light_Right_Perceptual::ApplyNormalRow(unsigned y)
{
    // The same table is passed three times because the channels share one level in this mode.
    MapRowBySumAndValue(*mInput, *mOutput, y, mTables[0], mTables[0], mTables[0]);
}

void CLevel_Light_Right_Perceptual::ApplyTouchRow(unsigned y)
{
    const size_t begin = static_cast<size_t>(mInput->mWidth) * y;
    const size_t end = begin + mInput->mWidth;
    // The plain load keeps later rows from paying for the exchange, and the exchange lets a single
    // row win even if several run at once. The logged pixel is the first one of whichever row
    // wins, not necessarily of row 0. An empty row is ruled out first, since it has no pixel to
    // read.
    if (begin < end && mFirstPixelLog.load(std::memory_order_relaxed) && mFirstPixelLog.exchange(false)) {
        const int sum = mInput->mRed[begin] + mInput->mGreen[begin] + mInput->mBlue[begin];
        Log(4, "Correction_factor: %f", mWeight[sum]);
        Log(4, "Perceptual_Light_Level_Value_R: %f", mLevelR);
        Log(4, "ave: %f", PixelMath::LumOfSum(sum));
        Log(4, "Mean_H: %f", mMean);
    }
    // Tables 0, 1 and 2 carry the red, green and blue levels, in the order PreApply listed them.
    MapRowBySumAndValue(*mInput, *mOutput, y, mTables[0], mTables[1], mTables[2]);
}

bool CLevel_Light_Right_Perceptual::PostApply()
{
    // Frees all three tables, including those that normal mode never built.
    for (auto& table : mTables)
        table.release();
    return true;
}
