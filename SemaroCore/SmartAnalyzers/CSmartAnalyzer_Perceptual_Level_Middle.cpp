/*
 * Bends copies of the published histograms with a darkening and a brightening curve, weighs the
 * first below level 100 and the second above it, and derives the lower and upper middle strengths
 * from the two shares. Analyze picks AnalyzeNormal or AnalyzeTouch by mode, and both go through
 * Remap, WeightedSum and Share. The histograms are read as they stand, with no refresh here, so
 * they must be filled before this runs. The two modes scale their results differently: the normal
 * upper strength falls as the bright share grows, while the touch one rises with it.
 */
#include "SemaroCore/SmartAnalyzers/CSmartAnalyzer_Perceptual_Level_Middle.h"

#include "Utility/CARGBPlane.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

#include <cmath>

namespace {
// The low curve darkens (x^(1 / 0.65)) and leaves level 255 out; the high
// curve brightens (x^0.2) over every level.
constexpr double kLowCurveExponent = 1.5384615659713745;
constexpr int kLowCurveLast = 254;
constexpr double kHighCurveExponent = 0.20000000298023224;
constexpr int kHighCurveLast = 255;

// Used in normal mode only. The high scale is divided by its share, the low scale is multiplied by
// its share.
constexpr double kHighScale = 0.7267330288887024;
constexpr double kLowScale = 0.6163860327556137;
constexpr float kLowerStrengthCap = 0.9900000095367432f;
// With no mass above level 100 there is nothing to scale a brightening by:
// the upper strength is 0, so sliders from 500 up leave the mid-tones alone
// (the touch path gives the same for an empty histogram).
constexpr float kUpperStrengthWithoutMass = 0.0f;

// Runs from -1 to 1 and crosses 0 at level 100, where Down and Up both give 0.5. At level 130 it
// is about 0.76, so Up gives 0.88 and Down 0.12; the two add up to 1 at each level.
float CurveT(int i)
{
    return static_cast<float>(std::tanh((i - 100) / 30.0));
}

// Near 1 below level 100, near 0 above.
float Down(int i)
{
    return 1 - (CurveT(i) + 1) / 2;
}

float Up(int i)
{
    return (CurveT(i) + 1) / 2;
}

// Level 128 goes to 88 on the low curve and to 222 on the high one; the fraction is cut off, not
// rounded. The high curve lifts even level 1 to 84, so only level 0 stays below that.
int RemappedLevel(int i, double exponent)
{
    const float x = static_cast<float>(i / 255.0);
    return static_cast<int>(static_cast<float>(std::pow(static_cast<double>(x), exponent)) * 255);
}

// Source levels 0..last moved by the curve into out; logs every addition
// when asked to.
void Remap(const double source[256], int last, double exponent, double out[256], bool logAdditions)
{
    // Callers pass uninitialised or reused buffers, so the table has to be cleared here.
    for (int j = 0; j < 256; ++j)
        out[j] = 0;
    for (int i = 0; i <= last; ++i) {
        const int j = RemappedLevel(i, exponent);
        if (j < 0 || j > 255)
            continue;
        // Several source levels can land on one target, so counts are added rather than assigned.
        out[j] += source[i];
        if (logAdditions) {
            Log(4, "pHisto_Luma_aux[i_aux] %f", static_cast<float>(out[j]));
            Log(4, "pHisto_Luma[i] %f", static_cast<float>(source[i]));
        }
    }
}

double WeightedSum(const double histo[256], float (*weight)(int))
{
    double sum = 0;
    for (int i = 0; i < 256; ++i)
        sum += weight(i) * histo[i];
    return sum;
}

// The share of the image a weighted count stands for; an empty image has
// none (rather than 0 / 0).
double Share(double count, double imageSize)
{
    return imageSize > 0 ? count / imageSize : 0.0;
}

// Tests the value after narrowing, so a double too large for a float also ends as 0.
float FiniteOrZero(double v)
{
    const float f = static_cast<float>(v);
    return std::isfinite(f) ? f : 0.0f;
}
} // namespace

CSmartAnalyzer_Perceptual_Level_Middle::CSmartAnalyzer_Perceptual_Level_Middle(CUserParams* params,
                                                                               CARGBPlane* input)
    : ISmartAnalyzer(params, input, "CSmartAnalyzer_Perceptual_Level_Middle")
{
}

void CSmartAnalyzer_Perceptual_Level_Middle::PrepareAnalysis() {}

void CSmartAnalyzer_Perceptual_Level_Middle::Analyze()
{
    Log(4, "CSmartAnalyzer_Perceptual_Level_Middle is starting.");
    const CUserParams& p = *mParams;
    const bool touch = p.mPerceptual_Touch_Middle_RGB_Enabled || p.mPerceptual_Touch_Middle_R_Enabled ||
                       p.mPerceptual_Touch_Middle_G_Enabled || p.mPerceptual_Touch_Middle_B_Enabled;
    const bool anyPerceptual = p.PerceptualDarkEnabled || p.PerceptualLightEnabled || p.PerceptualMiddleEnabled;
    const bool anyAbsolute = p.mAbsolute_Dark_Enabled || p.mAbsolute_Light_Enabled || p.mAbsolute_Middle_Enabled;
    // Multiplied as double, so a large width and height cannot overflow an int.
    const double imageSize = static_cast<double>(mInput->mWidth) * mInput->mHeight;

    // Gamma correction or one absolute level is enough to block the normal part. The touch part
    // checks neither.
    if (!p.Final_Touch_Mode_Enabled && (anyPerceptual || p.PerceptualGammaEnabled) && !p.GammaCorrectionEnabled &&
        !anyAbsolute)
        AnalyzeNormal(imageSize);
    if (p.Final_Touch_Mode_Enabled && touch)
        AnalyzeTouch(imageSize);
    Log(4, "CSmartAnalyzer_Perceptual_Level_Middle finished..");
}

void CSmartAnalyzer_Perceptual_Level_Middle::AnalyzeNormal(double imageSize)
{
    CUserParams& p = *mParams;
    Log(4, "CSmartAnalyzer_Perceptual_Level_Middle Condition matched.");
    p.m_M_L_C_F_Low = 0;
    p.m_M_L_C_F_Hight = 0;

    double low[256];
    Remap(p.pHisto_Luma, kLowCurveLast, kLowCurveExponent, low, true);
    const double lowSum = WeightedSum(low, Down);
    double high[256];
    Remap(p.pHisto_Luma, kHighCurveLast, kHighCurveExponent, high, false);
    const double highSum = WeightedSum(high, Up);

    const double highShare = Share(highSum, imageSize);
    // A bright share of 0.5 gives about 1.45 here, and m_M_H_H_F below becomes twice that, about
    // 2.91.
    p.m_M_L_C_F_Hight = highShare > 0 ? FiniteOrZero(kHighScale / highShare) : kUpperStrengthWithoutMass;
    p.m_M_L_C_F_Low = static_cast<float>(Share(lowSum, imageSize) * kLowScale);

    // Only the published strength is capped; m_M_L_C_F_Low keeps the uncapped value.
    p.m_M_H_L_F = p.m_M_L_C_F_Low > kLowerStrengthCap ? kLowerStrengthCap : p.m_M_L_C_F_Low;
    p.m_M_H_H_F = FiniteOrZero(2 * p.m_M_L_C_F_Hight);
}

void CSmartAnalyzer_Perceptual_Level_Middle::AnalyzeTouch(double imageSize)
{
    CUserParams& p = *mParams;
    Log(4, "CSmartAnalyzer_Perceptual_Level_Middle_TOUCH  Condition matched.");
    p.m_M_L_C_F_Low = 0;
    p.m_M_L_C_F_Hight = 0;

    // One row per slider: where to read, which fields of the parameters to write, and the low sum
    // kept between the two loops.
    struct Slider
    {
        bool enabled;
        const double* source;
        float* upper;
        float* lower;
        double low;
    };
    // The RGB row reads luma and writes the same two fields as normal mode.
    Slider sliders[4] = {
        {p.mPerceptual_Touch_Middle_RGB_Enabled, p.pHisto_Luma, &p.m_M_H_H_F, &p.m_M_H_L_F, 0},
        {p.mPerceptual_Touch_Middle_R_Enabled, p.pHisto_Red, &p.m_M_H_H_F_R, &p.m_M_H_L_F_R, 0},
        {p.mPerceptual_Touch_Middle_G_Enabled, p.pHisto_Green, &p.m_M_H_H_F_G, &p.m_M_H_L_F_G, 0},
        {p.mPerceptual_Touch_Middle_B_Enabled, p.pHisto_Blue, &p.m_M_H_H_F_B, &p.m_M_H_L_F_B, 0},
    };

    double curve[256];
    // The low sums are finished for all enabled sliders first, so that they can be logged
    // together; a disabled slider logs 0.
    for (Slider& s : sliders) {
        if (!s.enabled)
            continue;
        Remap(s.source, kLowCurveLast, kLowCurveExponent, curve, false);
        s.low = WeightedSum(curve, Down);
    }
    Log(4, "iImageSize %f", imageSize);
    Log(4, "M_L_Low %f", sliders[0].low);
    Log(4, "M_L_Low_R %f", sliders[1].low);
    Log(4, "M_L_Low_G %f", sliders[2].low);
    Log(4, "M_L_Low_B %f", sliders[3].low);

    for (Slider& s : sliders) {
        if (!s.enabled)
            continue;
        // Overwrites the buffer that held the low curve, which is why each low sum was stored in
        // its row.
        Remap(s.source, kHighCurveLast, kHighCurveExponent, curve, false);
        const double high = WeightedSum(curve, Up);
        // These two fields are reused for each slider and end up holding the values of the last
        // enabled one. A share of 0.51 gives 0.002.
        p.m_M_L_C_F_Hight = static_cast<float>(Share(high, imageSize) / 255);
        p.m_M_L_C_F_Low = static_cast<float>(Share(s.low, imageSize) / 255);
        *s.upper = p.m_M_L_C_F_Hight;
        *s.lower = p.m_M_L_C_F_Low;
    }
}
