/*
 * Weighs the bright and dark ends of the luma histogram and turns each share into a strength by
 * dividing a reference share by it, so the less an image holds at one end, the larger that
 * strength. Analyze runs AnalyzeBrightness first, because AnalyzeContrast moves the histograms by
 * the brightness strengths before weighing them again. The two share state through CUserParams:
 * the first also clears the sums that the second adds to, so the second must not run alone.
 */
#include "SemaroCore/SmartAnalyzers/CSmartAnalyzer_Perceptual_Contrast_Brightness.h"

#include "SemaroCore/Filters/PixelMath.h"
#include "Utility/CARGBPlane.h"
#include "params/CUserParams.h"

#include <algorithm>
#include <cmath>

namespace {
// The highlight and shadow weights of a reference image, and the strengths
// (in levels) they stand for.
constexpr double kHighlightReference = 0.05520644;
constexpr double kHighlightLevels = 70;
constexpr double kShadowReference = 0.44574037;
constexpr double kShadowLevels = 30;
constexpr double kContrastReference = 0.1021131;
constexpr double kContrastLevels = 50;

// Each pair mirrors about the middle of the scale: 255 - 170 = 85 and 255 - 200 = 55. The contrast
// pair sits nearer the ends.
constexpr int kBrightHighCentre = 170;
constexpr int kBrightLowCentre = 85;
constexpr int kContrastHighCentre = 200;
constexpr int kContrastLowCentre = 55;

constexpr float kNeutral = 500;
constexpr float kMidLevel = 127;

// A share equal to the reference gives 50 and twice that share gives 25; below a share of about
// 0.085 the result passes 60 and is capped.
float ContrastStrength(double weight, int imageSize)
{
    const double s = kContrastReference / (weight / imageSize) * kContrastLevels;
    // An empty weight gives infinity or 0 / 0: both take the limit.
    if (std::isnan(s) || s > CSmartAnalyzer_Perceptual_Contrast_Brightness::kContrastStrengthLimit)
        return CSmartAnalyzer_Perceptual_Contrast_Brightness::kContrastStrengthLimit;
    return static_cast<float>(s);
}
} // namespace

CSmartAnalyzer_Perceptual_Contrast_Brightness::CSmartAnalyzer_Perceptual_Contrast_Brightness(CUserParams* params,
                                                                                               CARGBPlane* input)
    : ISmartAnalyzer(params, input, "CSmartAnalyzer_Perceptual_Contrast_Brightness")
{
}

void CSmartAnalyzer_Perceptual_Contrast_Brightness::PrepareAnalysis() {}

void CSmartAnalyzer_Perceptual_Contrast_Brightness::Analyze()
{
    const CUserParams& p = *mParams;
    if (!p.Contrast2Enabled && !p.Brightness2Enabled && !p.mPerceptual_Brightness_Touch_Enabled &&
        !p.mPerceptual_Contrast_Touch_Enabled)
        return;
    // Needed even when only contrast is on, since it supplies the shift and clears the contrast
    // sums. With contrast off, the contrast strengths keep their earlier values.
    AnalyzeBrightness();
    if (!p.Contrast2Enabled && !p.mPerceptual_Contrast_Touch_Enabled)
        return;
    AnalyzeContrast();
}

void CSmartAnalyzer_Perceptual_Contrast_Brightness::AnalyzeBrightness()
{
    CUserParams& p = *mParams;
    // The sums below and in AnalyzeContrast are built with +=, so without this reset a second run
    // would add to the first.
    p.B_H_F_High = p.B_H_F_Low = 0;
    p.C_H_F_High = p.C_H_F_Low = 0;
    p.C_H_F_High_R = p.C_H_F_Low_R = p.C_H_F_High_G = p.C_H_F_Low_G = p.C_H_F_High_B = p.C_H_F_Low_B = 0;
    p.m_B_H_C_F_High = p.m_B_H_C_F_Low = 0;

    for (int i = 0; i < 256; ++i) {
        const float l = static_cast<float>(p.pHisto_Luma[i]);
        p.B_H_F_High += l * PixelMath::SigmoidUp(i, kBrightHighCentre);
        p.B_H_F_Low += l * PixelMath::SigmoidDown(i, kBrightLowCentre);
    }
    const int size = mInput->ImageSize;

    float high = static_cast<float>(kHighlightReference / (p.B_H_F_High / size) * kHighlightLevels);
    // Keeps a brightening from lifting the mean past 127: with a mean of 100 the room is 27, so a
    // measured 35 becomes 27. At a mean of 127 or more this cap does not apply.
    const float roomToMid = kMidLevel - p.m_OriginalLuma;
    if (roomToMid > 0 && roomToMid < high)
        high = roomToMid;
    // Only an empty highlight weight (0 / 0 on an empty image included)
    // leaves no number here; the room to mid-grey is then all there is.
    if (!std::isfinite(high))
        high = roomToMid > 0 ? roomToMid : kUnmeasuredBrightnessStrength;
    p.m_B_H_C_F_High = high;

    // A shadow share equal to the reference gives 30, half of it gives 60. There is no mid-level
    // cap on this side.
    const float low = static_cast<float>(kShadowReference / (p.B_H_F_Low / size) * kShadowLevels);
    p.m_B_H_C_F_Low = std::isfinite(low) ? low : kUnmeasuredBrightnessStrength;
}

void CSmartAnalyzer_Perceptual_Contrast_Brightness::AnalyzeContrast()
{
    CUserParams& p = *mParams;
    const float slider = p.Final_Touch_Mode_Enabled ? p.mPerceptual_Brightness_Touch_Value : p.Brightness2Value;
    // The slider only picks the direction; the shift itself is the full strength. Exactly 500
    // counts as up.
    const bool up = !(slider < kNeutral);
    const float high = p.m_B_H_C_F_High;
    const float low = p.m_B_H_C_F_Low;

    double shiftedL[256] = {}, shiftedR[256] = {}, shiftedG[256] = {}, shiftedB[256] = {};
    // With high = 27, level 100 moves to 127 and levels from 228 up gather at 255; with low = 30,
    // levels up to 30 gather at 0. Nothing is dropped, so the totals stay the same.
    for (int i = 0; i < 256; ++i) {
        int j;
        if (up)
            j = 255 - high > i ? static_cast<int>(i + high) : 255;
        else
            j = i > low ? static_cast<int>(i - low) : 0;
        // The strengths are never negative; the clamp only keeps the index
        // inside the table whatever the record holds.
        j = std::clamp(j, 0, 255);
        shiftedL[j] += p.pHisto_Luma[i];
        shiftedR[j] += p.pHisto_Red[i];
        shiftedG[j] += p.pHisto_Green[i];
        shiftedB[j] += p.pHisto_Blue[i];
    }

    for (int i = 0; i < 256; ++i) {
        const double up200 = PixelMath::SigmoidUp(i, kContrastHighCentre);
        const double down55 = PixelMath::SigmoidDown(i, kContrastLowCentre);
        // Outside final-touch mode the channel sums stay at the 0 set by AnalyzeBrightness.
        if (p.Final_Touch_Mode_Enabled) {
            p.C_H_F_High_R += shiftedR[i] * up200;
            p.C_H_F_Low_R += shiftedR[i] * down55;
            p.C_H_F_High_G += shiftedG[i] * up200;
            p.C_H_F_Low_G += shiftedG[i] * down55;
            p.C_H_F_High_B += shiftedB[i] * up200;
            p.C_H_F_Low_B += shiftedB[i] * down55;
        }
        p.C_H_F_High += shiftedL[i] * up200;
        p.C_H_F_Low += shiftedL[i] * down55;
    }

    const int size = mInput->ImageSize;
    p.m_P_C_H_C_High = ContrastStrength(p.C_H_F_High, size);
    p.m_P_C_H_C_Low = ContrastStrength(p.C_H_F_Low, size);
}
