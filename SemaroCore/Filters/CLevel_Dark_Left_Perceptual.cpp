/*
 * Darkens rows by perceptual strengths scaled with sliders, in one of two modes that the
 * final-touch flag keeps apart. PreApply chooses the mode, computes levels and a weight for each
 * channel sum, and limits the row range. Normal rows go through one prepared table. Final-touch
 * rows are computed pixel by pixel, because their result also depends on the original image.
 * ApplyRow relies on the state PreApply leaves behind, and PostApply drops the table.
 */
#include "SemaroCore/Filters/CLevel_Dark_Left_Perceptual.h"

#include "SemaroCore/Filters/PerceptualLevelMath.h"
#include "SemaroCore/Filters/PixelMath.h"
#include "Utility/CARGBPlane.h"
#include "Utility/CBadPtrEx.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

using namespace PerceptualLevel;

namespace {

const char kSrc[] = "SemaroCore/Filters/CLevel_Dark_Left_Perceptual";
constexpr int kRowLine = 94;
constexpr int kSechWidth = 70;
// From this slider value on the weight no longer spares the deep shadows
// and grows with the slider instead.
constexpr int kFullWeightSlider = 900;
// Divides the slider's excess over 900, so the weight reaches 1 + 100 / 200 = 1.5 at slider 1000.
constexpr int kFullWeightSpan = 200;
// Scale down the single-channel touch levels; the level for all channels together is not scaled.
constexpr double kTouchR = 0.8, kTouchG = 0.6, kTouchB = 0.6;

} // namespace

CLevel_Dark_Left_Perceptual::CLevel_Dark_Left_Perceptual(CUserParams* params, CARGBPlane* input, CARGBPlane* output)
    : IFilter(params, input, output, "CLevel_Dark_Left_Perceptual")
{
}

bool CLevel_Dark_Left_Perceptual::PreApply()
{
    const CUserParams& p = *mParams;
    mTouch = p.mPerceptual_Touch_Dark_RGB_Enabled || p.mPerceptual_Touch_Dark_R_Enabled ||
             p.mPerceptual_Touch_Dark_G_Enabled || p.mPerceptual_Touch_Dark_B_Enabled;
    mAbsoluteTouch =
        p.mDark_Touch_RGB_Enabled || p.mDark_Touch_R_Enabled || p.mDark_Touch_G_Enabled || p.mDark_Touch_B_Enabled;
    // The absolute dark controls take precedence: if the absolute slider or an absolute dark touch
    // is enabled, this step does not run.
    if (!((p.PerceptualDarkEnabled || mTouch) && !p.mAbsolute_Dark_Enabled && !mAbsoluteTouch))
        return false;

    Log(4, "Applying CLevel_Dark_Left_Perceptual filter from plane at 0x" SEMARO_PTR_FMT " to plane at 0x" SEMARO_PTR_FMT
           "...",
        SemaroPtr(mInput), SemaroPtr(mOutput));
    Log(4, "!Final_Touch_Mode_Enabled 000 %d.", !p.Final_Touch_Mode_Enabled);

    // Neither branch below may apply, for example when final-touch mode is on and only the
    // perceptual dark slider is enabled. The mode then stays None and ApplyRow changes no pixel.
    mMode = Mode::None;
    if (!p.Final_Touch_Mode_Enabled && p.PerceptualDarkEnabled && !p.mAbsolute_Dark_Enabled) {
        Log(4, "CLevel_Dark_Left_Perceptual 1st Condition matched.");
        mMode = Mode::Normal;
        // A strength of 60 at slider 500 gives a level of 60 * 500 / 1000 = 30.
        mLevel = PixelMath::FiniteLevel(p.m_L_H_L_F * p.PerceptualDark / 1000);
        mMean = p.m_OriginalLuma;
    }
    Log(4, "Final_Touch_Mode_Enabled %d", p.Final_Touch_Mode_Enabled);
    Log(4, "Perceptual_Touch_Tone_Dark_Enabled  %d", mTouch);
    Log(4, " Normal_Picture%d", p.Normal_Picture);
    Log(4, " !Touch_Tone_Dark_Enabled %d", !mAbsoluteTouch);

    if (p.Final_Touch_Mode_Enabled && mTouch && !mAbsoluteTouch) {
        mMode = Mode::FinalTouch;
        mLevelRGB = PixelMath::FiniteLevel(p.m_L_H_L_F_RGB * p.mPerceptual_Touch_Dark_Value_RGB / 1000);
        // A strength of 60 at slider 500 gives 30, and the red factor of 0.8 lowers it to 24.
        mLevelR = PixelMath::FiniteLevel(p.m_L_H_L_F_R * p.mPerceptual_Touch_Dark_Value_R / 1000 * kTouchR);
        mLevelG = PixelMath::FiniteLevel(p.m_L_H_L_F_G * p.mPerceptual_Touch_Dark_Value_G / 1000 * kTouchG);
        mLevelB = PixelMath::FiniteLevel(p.m_L_H_L_F_B * p.mPerceptual_Touch_Dark_Value_B / 1000 * kTouchB);
        mMean = p.m_OriginalLuma;
        // The blend reads the original pixel at the same place; without an
        // original of this size it would read out of bounds.
        mOriginal = OriginalPlane();
        // Both planes are read with the same linear index, so width and height must each match; an
        // equal pixel count alone would pair different places. A mismatch ends the step with an
        // exception instead of skipping it.
        if (!mOriginal || mOriginal->mWidth != mInput->mWidth || mOriginal->mHeight != mInput->mHeight) {
            Log(1, "The original image does not match the input plane.");
            throw CBadPtrEx("The original image does not match the input plane.", kSrc, __LINE__);
        }
    }

    // Only the final-touch weight is free of the slider rule.
    const bool finalTouch = mMode == Mode::FinalTouch;
    const float slider = p.PerceptualDark;
    const float mean = mMean;
    // The weight depends only on the channel sum, so it is computed here once per sum and not once
    // per pixel.
    PixelMath::FillBySum(mWeight, [finalTouch, slider, mean](float lum) -> double {
        if (finalTouch)
            return lum <= mean ? PixelMath::SechWeight(mean, lum, kSechWidth) : 1.0;
        // Below slider 900 only pixels at or under the mean are softened; brighter ones fall
        // through to 1.
        if (lum <= mean && slider < kFullWeightSlider)
            return PixelMath::SechWeight(mean, lum, kSechWidth);
        // Here the weight is the same for dark and bright pixels: slider 950 gives 1 + 50 / 200 =
        // 1.25. At exactly 900 neither test holds and the weight is 1.
        if (slider > kFullWeightSlider)
            return 1 + (slider - kFullWeightSlider) / kFullWeightSpan;
        return 1.0;
    });

    if (mMode == Mode::Normal) {
        const double level = mLevel;
        const PixelMath::SumTable<double>& weight = mWeight;
        // One table serves all three channels, because they share the same level and the weight
        // comes from their common sum.
        mNormalTable.Build([&weight, level](int sum, int v) {
            return PixelMath::SaturateToByte(PixelMath::DarkShift(v, weight[sum] * level));
        });
    }

    // The last row keeps its input values.
    mFirstRow = 0;
    // A height of 1080 gives 1079. The test for 0 matters because a height of 0 would otherwise
    // yield -1, which becomes a huge unsigned row count.
    mEndRow = mInput->mHeight > 0 ? static_cast<uint32_t>(mInput->mHeight - 1) : 0;
    mVertStep = 1;
    return true;
}

bool CLevel_Dark_Left_Perceptual::ApplyRow(unsigned y)
{
    BeginRow(y, kSrc, kRowLine);
    if (mMode == Mode::Normal)
        ApplyNormalRow(y);
    else if (mMode == Mode::FinalTouch)
        ApplyFinalTouchRow(y);
    return true;
}

void CLevel_Dark_Left_Perceptual::ApplyNormalRow(unsigned y)
{
    MapRowBySumAndValue(*mInput, *mOutput, y, mNormalTable, mNormalTable, mNormalTable);
}

// Applies the common level first and then each channel's own level to the result. Both stages use
// the weight of the input pixel, so the first stage does not alter the weight of the second. Each
// stage cuts its result to an integer before the next one reads it.
void CLevel_Dark_Left_Perceptual::ApplyFinalTouchRow(unsigned y)
{
    const size_t begin = static_cast<size_t>(mInput->mWidth) * y;
    const size_t end = begin + mInput->mWidth;
    for (size_t i = begin; i < end; ++i) {
        int r = mInput->mRed[i], g = mInput->mGreen[i], b = mInput->mBlue[i];
        const double w = mWeight[r + g + b];
        if (mLevelRGB != 0) {
            const double a = w * mLevelRGB;
            r = static_cast<int>(PixelMath::DarkShift(r, a));
            g = static_cast<int>(PixelMath::DarkShift(g, a));
            b = static_cast<int>(PixelMath::DarkShift(b, a));
        }
        if (mLevelR != 0)
            r = static_cast<int>(PixelMath::DarkShift(r, w * mLevelR));
        if (mLevelG != 0)
            g = static_cast<int>(PixelMath::DarkShift(g, w * mLevelG));
        if (mLevelB != 0)
            b = static_cast<int>(PixelMath::DarkShift(b, w * mLevelB));
        // The mean of the shifted and the original value: 100 and 140 give 120. The blend also
        // happens when all levels are 0, so this mode can change pixels without any shift.
        mOutput->mRed[i] = static_cast<uint8_t>(PixelMath::SaturateToByte((r + mOriginal->mRed[i]) * 0.5));
        mOutput->mGreen[i] = static_cast<uint8_t>(PixelMath::SaturateToByte((g + mOriginal->mGreen[i]) * 0.5));
        mOutput->mBlue[i] = static_cast<uint8_t>(PixelMath::SaturateToByte((b + mOriginal->mBlue[i]) * 0.5));
    }
}

bool CLevel_Dark_Left_Perceptual::PostApply()
{
    // The table is gone after this, so rows can run again only after another PreApply.
    mNormalTable.release();
    Log(4, "CLevel_Dark_Left_Perceptual Filter complete.");
    return true;
}
