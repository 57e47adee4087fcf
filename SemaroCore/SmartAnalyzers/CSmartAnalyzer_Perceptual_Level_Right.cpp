/*
 * Estimates how much of the image would count as highlight after a trial lightening and stores the
 * remainder, scaled, as the light strength. RightLimit refreshes the histograms and finds the
 * brightest channel limit, HighlightThreshold turns it into the threshold, and the lightened copy
 * is weighed against that. RightLimit therefore has to run before a trial copy is made. The normal
 * and touch parts of Analyze are checked separately and may both run in one call, the touch part
 * last.
 */
#include "SemaroCore/SmartAnalyzers/CSmartAnalyzer_Perceptual_Level_Right.h"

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
// A share of 0.4 gives 0.6 * 150 = 90 for the RGB slider and 0.6 * 200 = 120 for a single channel.
constexpr int kRgbScale = 150;
constexpr int kChannelScale = 200;
// Lies below each real level, so the std::max in RightLimit works from it without a special case.
constexpr int kNoLimit = -1;

// The first level, counting down, ending a run of two populated levels. A
// channel with no such run (a flat or posterised image) falls back to its
// brightest populated level, so its highlights still count; an empty
// channel gives none.
int ChannelRightLimit(const double* histo)
{
    // Asking for a neighbour skips a lone bright level: with 255, 240 and 239 populated the limit
    // is 240, not 255.
    for (int i = 255; i >= 2; --i)
        if (histo[i] > 0 && histo[i - 1] > 0)
            return i;
    for (int i = 255; i >= 0; --i)
        if (histo[i] > 0)
            return i;
    return kNoLimit;
}

// Delta_H: the highlight threshold above the headroom of the brightest channel.
float HighlightThreshold(int rightLimit)
{
    Log(4, "Delta_H: %f", kDeltaH);
    // A limit of 240 leaves a headroom of 15 and gives 115; a limit of 255 gives exactly 100.
    const float deltaH = static_cast<float>(255 - rightLimit) + kDeltaH;
    Log(4, "Delta_H AFTER correction: %f", deltaH);
    return deltaH;
}

// The histogram after the trial lightening; levels pushed beyond 255 are
// counted at 255.
void TrialHistogram(const double* histo, double* trial)
{
    std::fill(trial, trial + 256, 0.0);
    // The returned level is used as an index unchecked, so TrialLightLevel has to stay within 0 to
    // 255. No count is dropped, so the total is kept.
    for (int i = 0; i < 256; ++i)
        trial[TrialLightLevel(i)] += histo[i];
}

} // namespace

CSmartAnalyzer_Perceptual_Level_Right::CSmartAnalyzer_Perceptual_Level_Right(CUserParams* params, CARGBPlane* input)
    : ISmartAnalyzer(params, input, "CSmartAnalyzer_Perceptual_Level_Right")
{
}

void CSmartAnalyzer_Perceptual_Level_Right::PrepareAnalysis() {}

float CSmartAnalyzer_Perceptual_Level_Right::NormalStrength(float share, int rightLimit)
{
    // A share of 0.4 with a limit of 240 gives 0.6 * 150 + 15 = 105. A share of 1 with a limit of
    // 255 gives 0.
    return (1.0f - share) * kRgbScale + (255 - rightLimit);
}

int CSmartAnalyzer_Perceptual_Level_Right::RightLimit()
{
    CUserParams& p = *mParams;
    // Refreshes on each call, so the limits below and the caller's trial copies come from the same
    // histograms.
    RefreshHistograms(*mInput, p, kRefreshRowStep, kRefreshColStep);

    const double* histos[3] = {p.pHisto_Red, p.pHisto_Green, p.pHisto_Blue};
    const char* lines[3] = {"Right_Limit_R: %d", "Right_Limit_G: %d", "Right_Limit_B: %d"};
    int rightLimit = kNoLimit;
    for (int c = 0; c < 3; ++c) {
        const int limit = ChannelRightLimit(histos[c]);
        if (limit == kNoLimit)
            continue;
        Log(4, lines[c], limit);
        rightLimit = std::max(rightLimit, limit);
    }
    return rightLimit;
}

void CSmartAnalyzer_Perceptual_Level_Right::Analyze()
{
    CUserParams& p = *mParams;
    const int imageSize = mInput->ImageSize;

    const bool anyPerceptual = p.PerceptualDarkEnabled || p.PerceptualLightEnabled || p.PerceptualMiddleEnabled;
    const bool anyAbsolute = p.mAbsolute_Dark_Enabled || p.mAbsolute_Middle_Enabled || p.mAbsolute_Light_Enabled;
    // The dark or middle switch alone also starts this part, and one absolute level blocks it.
    // Final-touch mode is not consulted.
    if (anyPerceptual && !anyAbsolute) {
        Log(4, "HIGHLIGHT HAS STARTED");
        const int rightLimit = RightLimit();
        // An image with no pixels gets no lift, never a share of 0 / 0.
        if (rightLimit == kNoLimit) {
            p.m_R_L_L_F = 0;
        } else {
            const float deltaH = HighlightThreshold(rightLimit);
            double trial[256];
            TrialHistogram(p.pHisto_Luma, trial);
            double sum = 0.0;
            for (int i = 0; i < 256; ++i)
                sum += SoftHighlightWeight(i, deltaH) * trial[i];
            const float share = static_cast<float>(sum / imageSize);
            p.m_R_L_L_F = NormalStrength(share, rightLimit);
            Log(4, "(1.0f- m_R_L_C_F_Loc): %f", 1.0f - share);
            Log(4, "Perceptual Right level: %f", p.m_R_L_L_F);
        }
    }

    const bool touch = p.mPerceptual_Touch_Light_RGB_Enabled || p.mPerceptual_Touch_Light_R_Enabled ||
                       p.mPerceptual_Touch_Light_G_Enabled || p.mPerceptual_Touch_Light_B_Enabled;
    const bool absoluteTouch = p.mLight_Touch_RGB_Enabled || p.mLight_Touch_R_Enabled || p.mLight_Touch_G_Enabled ||
                               p.mLight_Touch_B_Enabled;
    // Leaving here keeps the normal strength written above and the earlier values of the channel
    // fields.
    if (!touch || absoluteTouch)
        return;

    const int rightLimit = RightLimit();
    // The 0 is only a filler: without a limit the loop below writes 0 to the enabled fields and
    // never uses deltaH.
    const float deltaH = rightLimit == kNoLimit ? 0.0f : HighlightThreshold(rightLimit);
    double trial[4][256] = {};
    for (int i = 0; i < 256; ++i) {
        const int j = TrialLightLevel(i);
        trial[0][j] += p.pHisto_Luma[i];
        trial[1][j] += p.pHisto_Red[i];
        trial[2][j] += p.pHisto_Green[i];
        trial[3][j] += p.pHisto_Blue[i];
    }

    // Index k links enabled, fields and trial, with luma for the RGB slider at 0, so the three
    // must keep the same order.
    const bool enabled[4] = {p.mPerceptual_Touch_Light_RGB_Enabled, p.mPerceptual_Touch_Light_R_Enabled,
                             p.mPerceptual_Touch_Light_G_Enabled, p.mPerceptual_Touch_Light_B_Enabled};
    // The first entry is also the normal slider's field, so an enabled RGB touch replaces the
    // value computed above, and without the headroom term.
    float* fields[4] = {&p.m_R_L_L_F, &p.m_R_L_L_F_R, &p.m_R_L_L_F_G, &p.m_R_L_L_F_B};
    for (int k = 0; k < 4; ++k) {
        if (!enabled[k])
            continue;
        if (rightLimit == kNoLimit) {
            *fields[k] = 0;
            continue;
        }
        float sum = 0.0f;
        for (int i = 0; i < 256; ++i)
            sum += SoftHighlightWeight(i, deltaH) * trial[k][i];
        const float share = sum / imageSize;
        *fields[k] = (1.0f - share) * (k == 0 ? kRgbScale : kChannelScale);
    }
}
