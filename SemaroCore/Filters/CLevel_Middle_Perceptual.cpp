/*
 * Shifts the mid-tones through lookup tables that PreApply prepares and ApplyRow reads, so
 * PreApply has to come first. Normal mode turns one slider into a gain for a gamma table.
 * Final-touch mode turns four sliders into gains, applies these to the image means, limits the
 * channel factors and tabulates two multiplications per channel. Both preparations may lower
 * strengths inside the shared CUserParams, so a second PreApply on the same record can give a
 * weaker effect. When neither mode fits, the rows are copied.
 */
#include "SemaroCore/Filters/CLevel_Middle_Perceptual.h"

#include "SemaroCore/Filters/PixelMath.h"
#include "Utility/CARGBPlane.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace {
const char kSrc[] = "SemaroCore/Filters/CLevel_Middle_Perceptual";
const int kNormalRowLine = 241;
const int kTouchRowLine = 281;
// How strongly the upper strength of each touch slider brightens: RGB, R, G, B.
constexpr double kTouchReach[4] = {2.5, 1.5, 1.7, 2};
// A slider below this may not push its channel factor under the lower bound.
constexpr float kBoundedTouchBelow = 100;
// A gain or factor that is infinite or not a number would turn the image
// white or black; the neutral 1 leaves it as it is.
constexpr float kNeutral = 1.0f;

float FiniteOrNeutral(float v)
{
    return std::isfinite(v) ? v : kNeutral;
}

// The factor by which gain g moves a whole-number mean.
float MeanFactor(float mean, float g)
{
    // Written as a negated comparison so that a mean that is not a number is caught too. Zero
    // would divide by zero below, and infinity has no defined conversion to int.
    if (!(mean > 0) || !std::isfinite(mean))
        return kNeutral;
    return FiniteOrNeutral(PixelMath::GammaOfValue(static_cast<int>(mean), g) / mean);
}
} // namespace

CLevel_Middle_Perceptual::CLevel_Middle_Perceptual(CUserParams* params, CARGBPlane* input, CARGBPlane* output)
    : IFilter(params, input, output, "CLevel_Middle_Perceptual")
{
}

// Factors below 1 act inverted: 0.25 keeps three quarters of a value, 0.75 only one quarter.
// Exactly 1 is neutral.
float CLevel_Middle_Perceptual::TouchMultiplier(float factor)
{
    return factor < 1 ? 1 - factor : factor;
}

// Truncates after each multiplier. With factors 1.5 and 0.25, 101 becomes 151 and then, times
// 0.75, 113. Results above 255 are returned as they are.
int CLevel_Middle_Perceptual::TouchValue(int v, float factorRGB, float factorChannel)
{
    const int v1 = static_cast<int>(v * TouchMultiplier(factorRGB));
    return static_cast<int>(v1 * TouchMultiplier(factorChannel));
}

// Derives both limits from the ratio of the largest to the smallest channel mean. Means 120, 150
// and 180 give a ratio of 1.5, widened to 2.25 because all exceed 100; the lower limit is 1.3 /
// 2.25, about 0.58, raised by a tenth to about 0.64 because all exceed 80.
CLevel_Middle_Perceptual::ChannelBounds CLevel_Middle_Perceptual::BoundsOfMeans(float meanR, float meanG,
                                                                                float meanB)
{
    const float mx = std::max(meanR, std::max(meanG, meanB));
    const float mn = std::min(meanR, std::min(meanG, meanB));
    // A channel mean of 0 leaves the factors unbounded (also when all are 0).
    float spread = mn > 0 ? mx / mn : std::numeric_limits<float>::infinity();
    if (meanR > 100 && meanG > 100 && meanB > 100)
        spread = static_cast<float>(spread * 1.5);
    float lower = static_cast<float>(1.3 / spread);
    if (meanR > 80 && meanG > 80 && meanB > 80)
        lower = static_cast<float>(lower * 1.1);
    // Nearly equal means would put the lower limit above the neutral factor. Means 50, 55 and 60
    // have a spread of 1.2 and a first limit of about 1.08, which is replaced by 1 / 1.2, about
    // 0.83.
    if (lower > 1)
        lower = 1 / spread;
    return {spread, lower};
}

bool CLevel_Middle_Perceptual::PreApply()
{
    const CUserParams& p = *mParams;
    mTouch = p.mPerceptual_Touch_Middle_RGB_Enabled || p.mPerceptual_Touch_Middle_R_Enabled ||
             p.mPerceptual_Touch_Middle_G_Enabled || p.mPerceptual_Touch_Middle_B_Enabled;
    mAbsoluteTouch = p.mMiddle_Touch_RGB_Enabled || p.mMiddle_Touch_R_Enabled || p.mMiddle_Touch_G_Enabled ||
                     p.mMiddle_Touch_B_Enabled;
    // Reset before the early return, so a mode from a previous run cannot survive.
    mMode = Mode::None;
    if (!p.PerceptualMiddleEnabled && !mTouch)
        return false;

    Log(4, "Applying CLevel_Middle_Perceptual filter from plane at 0x" SEMARO_PTR_FMT
           " to plane at 0x" SEMARO_PTR_FMT "...",
        SemaroPtr(mInput), SemaroPtr(mOutput));
    Log(4, "!Final_Touch_Mode_Enabled  %d.", !p.Final_Touch_Mode_Enabled);
    Log(4, "Perceptual_Touch_Tone_Middle_Enabled %d.", mTouch);
    Log(4, "Perceptual_Middle_Value %d.", static_cast<int>(p.PerceptualMiddle));

    // The absolute middle slider takes precedence: with it on, the mode stays None, yet PreApply
    // still returns true and the rows are copied.
    if (!p.Final_Touch_Mode_Enabled && p.PerceptualMiddleEnabled && !p.mAbsolute_Middle_Enabled) {
        PrepareNormal();
        return true;
    }
    Log(4, "Final_Touch_Mode_Enabled %d", p.Final_Touch_Mode_Enabled);
    Log(4, "Perceptual_Touch_Tone_Middle_Enabled %d", mTouch);
    Log(4, "!Touch_Tone_Middle_Enabled %d", !mAbsoluteTouch);
    Log(4, "Normal_Picture %d", p.Normal_Picture);
    if (p.Final_Touch_Mode_Enabled && mTouch && !mAbsoluteTouch && p.Normal_Picture)
        PrepareFinalTouch();
    return true;
}

void CLevel_Middle_Perceptual::PrepareNormal()
{
    CUserParams& p = *mParams;
    mMode = Mode::Normal;
    Log(4, "CLevel_Middle_Perceptual 1st Condition matched.");
    mGain = 1;
    const bool anyPerceptual = p.PerceptualDarkEnabled || p.PerceptualLightEnabled || p.PerceptualMiddleEnabled;
    const bool anyAbsolute = p.mAbsolute_Dark_Enabled || p.mAbsolute_Light_Enabled || p.mAbsolute_Middle_Enabled;
    // The caller has already checked that the perceptual middle slider is on and the absolute one
    // off. What can still keep the gain at 1 here is PerceptualGammaEnabled, a cleared
    // Normal_Picture, or an absolute dark or light slider.
    if (anyPerceptual && !p.PerceptualGammaEnabled && p.Normal_Picture && !anyAbsolute) {
        const float v = p.PerceptualMiddle;
        if (v < 500) {
            mGain = (1 - p.m_M_H_L_F) * (v / 500) + p.m_M_H_L_F;
        } else {
            // The record keeps the lowered strength for a later application.
            if (p.m_M_H_H_F > 1)
                p.m_M_H_H_F -= 1;
            mGain = (v - 500) / 500 * p.m_M_H_H_F * 9 + 1;
        }
        mGain = FiniteOrNeutral(mGain);
    }
    mGammaTable.Build(mGain);
}

// Works in a fixed order: gains from the sliders, factors from gains and means, limits on the
// channel factors, then the tables. Disabled sliders keep gain 1.
void CLevel_Middle_Perceptual::PrepareFinalTouch()
{
    CUserParams& p = *mParams;
    mMode = Mode::FinalTouch;
    Log(4, "CLevel_Middle_Perceptual FINAL TOUCH 1st Condition matched.");

    struct Slider
    {
        bool enabled;
        float value;
        float* upper;
        float lower;
        const char* format;
    };
    // The upper strength is held by pointer because the loop below lowers it in the record itself;
    // the lower strength is only read.
    const Slider sliders[4] = {
        {p.mPerceptual_Touch_Middle_RGB_Enabled, p.mPerceptual_Touch_Middle_Value_RGB, &p.m_M_H_H_F, p.m_M_H_L_F,
         "Perceptual_Touch_Middle_Value_RGB %d. m_M_H_H_F %f ; m_M_H_L_F %f"},
        {p.mPerceptual_Touch_Middle_R_Enabled, p.mPerceptual_Touch_Middle_Value_R, &p.m_M_H_H_F_R, p.m_M_H_L_F_R,
         "Perceptual_Touch_Middle_Value_R %d. m_M_H_H_F_R %f ; m_M_H_L_F_R %f"},
        {p.mPerceptual_Touch_Middle_G_Enabled, p.mPerceptual_Touch_Middle_Value_G, &p.m_M_H_H_F_G, p.m_M_H_L_F_G,
         "Perceptual_Touch_Middle_Value_G %d. m_M_H_H_F_G %f ; m_M_H_L_F_G %f"},
        {p.mPerceptual_Touch_Middle_B_Enabled, p.mPerceptual_Touch_Middle_Value_B, &p.m_M_H_H_F_B, p.m_M_H_L_F_B,
         "Perceptual_Touch_Middle_Value_B %d. m_M_H_H_F_B %f ; m_M_H_L_F_B %f"},
    };
    // Logged before the loop, so these are the strengths prior to any lowering.
    for (const Slider& s : sliders)
        Log(4, s.format, static_cast<int>(s.value), *s.upper, s.lower);

    float gains[4] = {1, 1, 1, 1};
    for (int x = 0; x < 4; ++x) {
        const Slider& s = sliders[x];
        if (!s.enabled)
            continue;
        if (s.value < 500) {
            // Slider 0 yields the full lower strength and the gain shrinks towards 500: slider 100
            // with strength 0.5 gives 0.8 * 0.5 = 0.4.
            gains[x] = (1 - s.value / 500) * s.lower;
        } else {
            // The record keeps the lowered strength for a later application.
            if (*s.upper > 1)
                *s.upper -= 1;
            // For R at 750 with an upper strength of 2, lowered to 1, this is 0.5 * 1 * 1.5 + 1 =
            // 1.75.
            gains[x] = static_cast<float>((s.value - 500) / 500 * *s.upper * kTouchReach[x] + 1);
        }
        gains[x] = FiniteOrNeutral(gains[x]);
    }
    Log(4, "CLevel_Middle_Perceptual TOUCH 2nd Condition matched.");

    const ChannelBounds bounds = BoundsOfMeans(p.m_OriginalLumaR, p.m_OriginalLumaG, p.m_OriginalLumaB);
    // The RGB factor is not limited by the bounds; only the three channel factors are.
    mFactors[0] = MeanFactor(p.m_OriginalLuma, gains[0]);
    const float means[3] = {p.m_OriginalLumaR, p.m_OriginalLumaG, p.m_OriginalLumaB};
    for (int c = 0; c < 3; ++c) {
        float f = MeanFactor(means[c], gains[c + 1]);
        if (f > bounds.spread)
            f = bounds.spread;
        if (sliders[c + 1].value < kBoundedTouchBelow && f < bounds.lower)
            f = bounds.lower;
        mFactors[c + 1] = f;
    }
    LogFactors();
    mFreshFactors.store(true);

    // Each entry already contains the RGB factor and the channel's own, so a row needs no
    // arithmetic with the factors.
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v)
            mTouchTable[c][v] = TouchValue(v, mFactors[0], mFactors[c + 1]);
    mTouchTables.Set(mTouchTable[0], mTouchTable[1], mTouchTable[2]);
}

void CLevel_Middle_Perceptual::LogFactors() const
{
    Log(4, "Shadow_Radio_RGB %f.", mFactors[0]);
    Log(4, "Shadow_Radio_R %f.", mFactors[1]);
    Log(4, "Shadow_Radio_G %f.", mFactors[2]);
    Log(4, "Shadow_Radio_B %f.", mFactors[3]);
}

bool CLevel_Middle_Perceptual::ApplyRow(unsigned y)
{
    BeginRow(y, kSrc, mMode == Mode::FinalTouch ? kTouchRowLine : kNormalRowLine);
    const size_t begin = static_cast<size_t>(mInput->mWidth) * y;
    const size_t end = begin + static_cast<size_t>(mInput->mWidth);
    switch (mMode) {
    case Mode::Normal:
        mGammaTable.ApplyRow(*mInput, *mOutput, y);
        break;
    case Mode::FinalTouch:
        // The relaxed load spares later rows the costlier exchange. The exchange lets just one row
        // see true, even if several arrive together, so the factors are logged once.
        if (mFreshFactors.load(std::memory_order_relaxed) && mFreshFactors.exchange(false))
            LogFactors();
        mTouchTables.MapRow(*mInput, *mOutput, y);
        break;
    case Mode::None:
        // Neither mode applies: the output must still equal the input, even
        // if an earlier step failed half-way and left the output stale.
        std::copy(mInput->mRed + begin, mInput->mRed + end, mOutput->mRed + begin);
        std::copy(mInput->mGreen + begin, mInput->mGreen + end, mOutput->mGreen + begin);
        std::copy(mInput->mBlue + begin, mInput->mBlue + end, mOutput->mBlue + begin);
        break;
    }
    return true;
}
