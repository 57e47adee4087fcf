/*
 * Estimates how much of the image stays in shadow after a trial darkening and stores that share,
 * scaled, as the dark strength. ShadowThreshold refreshes the histograms and derives the threshold
 * from the darkest channel limit; TrialHistogram then darkens a copy and ShadowSum weighs it. That
 * order matters, because the trial copies must be made from the refreshed histograms. Normal and
 * final-touch mode exclude each other, so at most one of the two parts of Analyze runs per call.
 */
#include "SemaroCore/SmartAnalyzers/CSmartAnalyzer_Perceptual_Level_Dark.h"

#include "SemaroCore/Filters/PerceptualLevelMath.h"
#include "SemaroCore/Filters/PixelMath.h"
#include "SemaroCore/Histograms/HistogramRefresh.h"
#include "Utility/CARGBPlane.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

#include <algorithm>

using namespace PerceptualLevel;

namespace {

constexpr int kRefreshRowStep = 5;
constexpr int kRefreshColStep = 1;
constexpr float kDeltaH = 100.0f;
// The same share counts double in touch mode: 0.3 gives 30 in normal mode and 60 for a touch
// slider.
constexpr int kNormalScale = 100;
constexpr int kTouchScale = 200;
// The smallest-limit search starts above every level.
constexpr int kNoLimit = 999;

// The first level starting a run of three populated levels. A channel with
// no such run (a flat or posterised image) falls back to its darkest
// populated level, so its shadows still count; an empty channel gives none.
int LeftLimit(const double* histo)
{
    // Asking for three in a row skips isolated levels: with 3, 10, 11 and 12 populated the limit
    // is 10, with only 3 and 10 it is 3. The loop ends at 253 so that i + 2 stays inside the
    // table.
    for (int i = 0; i <= 253; ++i)
        if (histo[i] > 0 && histo[i + 1] > 0 && histo[i + 2] > 0)
            return i;
    for (int i = 0; i <= 255; ++i)
        if (histo[i] > 0)
            return i;
    return kNoLimit;
}

// The luma (or channel) histogram after the trial darkening; levels pushed
// below 0 are dropped.
void TrialHistogram(const double* histo, double* trial)
{
    std::fill(trial, trial + 256, 0.0);
    // Dropped levels still count in the image size the callers divide by, so they lower the shadow
    // share.
    for (int i = 0; i < 256; ++i) {
        const int j = TrialDarkLevel(i);
        if (j >= 0 && j <= 255)
            trial[j] += histo[i];
    }
}

double ShadowSum(const double* trial, float threshold)
{
    double sum = 0.0;
    for (int i = 0; i < 256; ++i)
        sum += SoftShadowWeight(i, threshold) * trial[i];
    return sum;
}

} // namespace

CSmartAnalyzer_Perceptual_Level_Dark::CSmartAnalyzer_Perceptual_Level_Dark(CUserParams* params, CARGBPlane* input)
    : ISmartAnalyzer(params, input, "CSmartAnalyzer_Perceptual_Level_Dark")
{
}

void CSmartAnalyzer_Perceptual_Level_Dark::PrepareAnalysis() {}

float CSmartAnalyzer_Perceptual_Level_Dark::ShadowThreshold()
{
    CUserParams& p = *mParams;
    // Must come before the histograms are read, here and in Analyze, which builds its trial copies
    // after this call.
    RefreshHistograms(*mInput, p, kRefreshRowStep, kRefreshColStep);

    const double* histos[3] = {p.pHisto_Red, p.pHisto_Green, p.pHisto_Blue};
    const char* lines[3] = {"Left_Limit_R: %d", "Left_Limit_G: %d", "Left_Limit_B: %d"};
    // The darkest channel decides: limits of 12 and 5 with an empty third channel give 5, and so a
    // threshold of 105.
    int leftLimit = kNoLimit;
    for (int c = 0; c < 3; ++c) {
        const int limit = LeftLimit(histos[c]);
        if (limit == kNoLimit)
            continue;
        Log(4, lines[c], limit);
        leftLimit = std::min(leftLimit, limit);
    }
    // A real threshold is at least 100, so a negative value cannot be mistaken for one.
    if (leftLimit == kNoLimit)
        return -1.0f;

    Log(4, "Delta_H: %f", kDeltaH);
    const float deltaHLow = static_cast<float>(leftLimit) + kDeltaH;
    Log(4, "Delta_H_Low AFTER correction: %f", deltaHLow);
    return deltaHLow;
}

void CSmartAnalyzer_Perceptual_Level_Dark::Analyze()
{
    CUserParams& p = *mParams;
    const int imageSize = mInput->ImageSize;
    Log(4, "CSmartAnalyzer_Perceptual_Level_Dark is starting.");

    // When this condition fails, m_L_H_L_F keeps its earlier value; it is not cleared.
    if (!p.Final_Touch_Mode_Enabled && p.PerceptualDarkEnabled && !p.mAbsolute_Dark_Enabled) {
        Log(4, "Left_Level_Coef %f", static_cast<double>(kTrialCoef));
        const float threshold = ShadowThreshold();
        double lowSum = 0.0;
        if (threshold >= 0) {
            double trial[256];
            TrialHistogram(p.pHisto_Luma, trial);
            lowSum = ShadowSum(trial, threshold);
            Log(4, "L_L_Low %f", lowSum);
        }
        // An image with no pixels has no shadows: strength 0, never 0 / 0.
        if (lowSum > 0) {
            // A weighted sum of 2500 in an image of 10000 pixels gives a share of 0.25 and a
            // strength of 25.
            const float x = static_cast<float>(lowSum / imageSize);
            p.m_L_H_L_F = x * kNormalScale;
            Log(4, "m_L_L_C_F_Low %f", x);
            Log(4, "m_L_H_L_F %f", p.m_L_H_L_F);
        } else {
            p.m_L_H_L_F = 0;
        }
    }
    Log(4, "CSmartAnalyzer_Perceptual_Level_Dark complete.");

    const bool touch = p.mPerceptual_Touch_Dark_RGB_Enabled || p.mPerceptual_Touch_Dark_R_Enabled ||
                       p.mPerceptual_Touch_Dark_G_Enabled || p.mPerceptual_Touch_Dark_B_Enabled;
    // One absolute dark touch flag is enough to turn off all four perceptual ones.
    const bool absoluteTouch =
        p.mDark_Touch_RGB_Enabled || p.mDark_Touch_R_Enabled || p.mDark_Touch_G_Enabled || p.mDark_Touch_B_Enabled;
    if (!p.Final_Touch_Mode_Enabled || !touch || absoluteTouch)
        return;

    // One threshold, taken from all three channels, serves the four sliders, so their strengths
    // are measured against the same shadow range.
    const float threshold = ShadowThreshold();
    double trial[4][256];
    TrialHistogram(p.pHisto_Luma, trial[0]);
    TrialHistogram(p.pHisto_Red, trial[1]);
    TrialHistogram(p.pHisto_Green, trial[2]);
    TrialHistogram(p.pHisto_Blue, trial[3]);

    // The index k ties together trial, enabled and fields: 0 is luma for the RGB slider, then red,
    // green and blue. Keep the three in the same order.
    const bool enabled[4] = {p.mPerceptual_Touch_Dark_RGB_Enabled, p.mPerceptual_Touch_Dark_R_Enabled,
                             p.mPerceptual_Touch_Dark_G_Enabled, p.mPerceptual_Touch_Dark_B_Enabled};
    float* fields[4] = {&p.m_L_H_L_F_RGB, &p.m_L_H_L_F_R, &p.m_L_H_L_F_G, &p.m_L_H_L_F_B};
    for (int k = 0; k < 4; ++k) {
        if (!enabled[k])
            continue;
        // A negative threshold or an empty sum gives 0. The fields of disabled sliders are left as
        // they were.
        const double sum = threshold >= 0 ? ShadowSum(trial[k], threshold) : 0.0;
        *fields[k] = sum > 0 ? static_cast<float>(sum / imageSize) * kTouchScale : 0.0f;
    }
}
