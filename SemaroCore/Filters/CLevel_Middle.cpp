/*
 * Builds a 256-entry table per channel from the middle sliders and maps pixels through them row by
 * row. A slider becomes a gamma, the gamma is applied to the image mean alone, and the moved mean
 * over the old one is the gain for the pixels. PreApply picks the path and fills the tables, so it
 * has to run before ApplyRow. Final_Touch_Mode_Enabled decides between the single absolute gain
 * and the four touch gains, which are not combined.
 */
#include "SemaroCore/Filters/CLevel_Middle.h"

#include "SemaroCore/Filters/PixelMath.h"
#include "Utility/CARGBPlane.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

#include <cmath>

namespace {
const char kSrc[] = "SemaroCore/Filters/CLevel_Middle";
constexpr int kRowLine = 164;
constexpr float kNeutral = 500;

// Truncates after each factor, so the result can fall below that of a single multiplication: 101
// with factors 0.5 and 2 goes to 50 and then 100, not 101. Entries may exceed 255 and are stored
// unclamped.
void FillScaled(std::array<int, 256>& table, float first, float second)
{
    for (int v = 0; v < 256; ++v)
        table[v] = static_cast<int>(static_cast<float>(static_cast<int>(v * first)) * second);
}
} // namespace

CLevel_Middle::CLevel_Middle(CUserParams* params, CARGBPlane* input, CARGBPlane* output)
    : IFilter(params, input, output, "CLevel_Middle")
{
}

// The two straight lines meet at gamma 1 for slider 500, so there is no jump: 250 gives 0.55 and
// 750 gives 5.5. The value is not clamped here.
float CLevel_Middle::GammaOfSlider(float value)
{
    if (value < 500)
        return static_cast<float>(value * 0.9 / 500 + 0.1);
    return (value - 500) * 9 / 500 + 1;
}

float CLevel_Middle::MeanAfterGamma(float mean, float gamma)
{
    // Truncated in double so that no mean can overflow an integer; a mean
    // that is not a number has no gamma value.
    if (std::isnan(mean))
        return 0;
    return PixelMath::GammaOfValue(std::trunc(static_cast<double>(mean)), gamma);
}

float CLevel_Middle::GainOfMean(float mean, float gamma)
{
    // Without a positive mean there is no factor to take: keep the values.
    if (!(mean > 0) || !std::isfinite(mean))
        return 1;
    // Only the numerator uses the truncated mean: 100.5 gives G(100, gamma) / 100.5.
    return MeanAfterGamma(mean, gamma) / mean;
}

bool CLevel_Middle::PreApply()
{
    const CUserParams& p = *mParams;
    mTouch = p.mMiddle_Touch_RGB_Enabled || p.mMiddle_Touch_R_Enabled || p.mMiddle_Touch_G_Enabled ||
             p.mMiddle_Touch_B_Enabled;
    if (!(p.mAbsolute_Middle_Enabled || mTouch) || p.mAuto_Color_Enabled)
        return false;

    Log(4, "Applying CLevel_Middle filter from plane at 0x" SEMARO_PTR_FMT " to plane at 0x" SEMARO_PTR_FMT "...",
        SemaroPtr(mInput), SemaroPtr(mOutput));
    Log(4, "!Final_Touch_Mode_Enabled  %d.", !p.Final_Touch_Mode_Enabled);
    Log(4, "Touch_Tone_Middle_Enabled : %d", mTouch);
    Log(4, "Middle_Enabled : %d", p.mAbsolute_Middle_Enabled);
    Log(4, " Middle_Value!= 1 %d", p.mAbsolute_Middle_Value != 1);
    Log(4, "!Auto_Color_Enabled %d", !p.mAuto_Color_Enabled);
    Log(4, "m_OriginalLuma  %f", p.m_OriginalLuma);
    Log(4, "m_OriginalLumaR  %f", p.m_OriginalLumaR);
    Log(4, "m_OriginalLumaG  %f", p.m_OriginalLumaG);
    Log(4, "m_OriginalLumaB  %f", p.m_OriginalLumaB);
    Log(4, "(float)Middle_Value  %f", p.mAbsolute_Middle_Value);

    // Stays None when the enabled sliders belong to the other mode, for example a touch slider
    // while Final_Touch_Mode_Enabled is off.
    mPath = Path::None;
    if (!p.Final_Touch_Mode_Enabled && p.mAbsolute_Middle_Enabled) {
        mPath = Path::Normal;
        Log(4, "Middle Toner Start");
        mGain = 1;
        if (p.mAbsolute_Middle_Value != kNeutral) {
            const float gamma = GammaOfSlider(p.mAbsolute_Middle_Value);
            Log(4, "Middle_Level_Value  %f", gamma);
            Log(4, "CLevel_Middle Condition matched.");
            mGain = GainOfMean(p.m_OriginalLuma, gamma);
        }
        // Gain 1 makes this the identity; gain 1.5 turns 200 into 300, kept above 255 for the
        // later rescale.
        for (int v = 0; v < 256; ++v)
            mRedOf[v] = static_cast<int>(v * mGain);
        mGreenOf = mRedOf;
        mBlueOf = mRedOf;
    } else if (p.Final_Touch_Mode_Enabled && mTouch) {
        mPath = Path::Touch;
        Log(4, "CLevel_Middle TOUCH Condition matched.");
        // Neutral sliders are skipped below, so without this reset they would keep the gain of an
        // earlier PreApply.
        mTouchGainRGB = mTouchGainR = mTouchGainG = mTouchGainB = 1;
        struct Touch
        {
            float value, mean;
            float* gain;
            const char* channel;
        };
        // The sliders are chosen by value, not by their own enabled flags: one flag opens this
        // path, and then each slider away from 500 takes effect.
        const Touch touches[] = {
            {p.mMiddle_Touch_Value_RGB, p.m_OriginalLuma, &mTouchGainRGB, "RGB"},
            {p.mMiddle_Touch_Value_R, p.m_OriginalLumaR, &mTouchGainR, "R"},
            {p.mMiddle_Touch_Value_G, p.m_OriginalLumaG, &mTouchGainG, "G"},
            {p.mMiddle_Touch_Value_B, p.m_OriginalLumaB, &mTouchGainB, "B"},
        };
        for (const Touch& t : touches) {
            if (t.value == kNeutral)
                continue;
            const float gamma = GammaOfSlider(t.value);
            *t.gain = GainOfMean(t.mean, gamma);
            Log(4, "Luma_GAMMA_Factor %f", gamma);
            Log(4, "Ori_aux %f", MeanAfterGamma(t.mean, gamma));
            Log(4, "Gamma_Radio_%s %f", t.channel, *t.gain);
        }
        FillScaled(mRedOf, mTouchGainRGB, mTouchGainR);
        FillScaled(mGreenOf, mTouchGainRGB, mTouchGainG);
        FillScaled(mBlueOf, mTouchGainRGB, mTouchGainB);
    }
    mTables.Set(mRedOf.data(), mGreenOf.data(), mBlueOf.data());
    return true;
}

bool CLevel_Middle::ApplyRow(unsigned y)
{
    BeginRow(y, kSrc, kRowLine);
    if (mPath == Path::None)
        return true;

    mTables.MapRow(*mInput, *mOutput, y);
    return true;
}
