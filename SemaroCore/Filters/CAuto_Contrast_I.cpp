#include "SemaroCore/Filters/CAuto_Contrast_I.h"

#include "SemaroCore/Filters/PixelMath.h"
#include "SemaroCore/Filters/SimdLanes.h"
#include "SemaroCore/Filters/WideLanes.h"
#include "Utility/CARGBPlane.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

#include <cmath>

namespace {

const char kSource[] = "SemaroCore/Filters/CAuto_Contrast_I";
constexpr int kCancelLine = 171;

// A channel measured as 0 both before and after (nothing sampled, or black)
// has nothing to restore; 0 / 1 would blacken it.
constexpr float kUnmeasuredRatio = 1.0f;

// The bright-image rescale applies once twice a channel mean passes this.
constexpr float kBrightMeanLimit = 255;
constexpr float kLowLightLimit = 65;
// 3 x 255: the rescaled ratios keep their balance (ratio / mean ratio) and
// aim the mean luma at mid-level, 127.5 / m_OriginalLuma, where F is 1.
constexpr double kBrightRescaleScale = 765.0;

// A level slider counts in the fade above this value.
constexpr float kLevelCountsAbove = 268;
// The fade's faulty-weight log is confined to the first rows.
constexpr unsigned kLoggedRows = 50;

float Ratio(float original, float current)
{
    if (current == 0)
        return original == 0 ? kUnmeasuredRatio : original;
    return original / current;
}

// The fade term of a level slider: 0.032 to 1 when it counts, else 0.
float LevelTerm(bool enabled, float value)
{
    if (!enabled || !(value > kLevelCountsAbove))
        return 0;
    return (value / 1000 * 41 + 30 - 40) / 31;
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) int FadeRowWide(const uint8_t* original, uint8_t* values, int count, float fade,
                                               float inverse)
{
    const __m256 f = _mm256_set1_ps(fade), i = _mm256_set1_ps(inverse);
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        const __m256 q = _mm256_cvtepi32_ps(WideLanes::Load8(original + x));
        const __m256 v = _mm256_cvtepi32_ps(WideLanes::Load8(values + x));
        WideLanes::Store8(values + x, _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(q, f), _mm256_mul_ps(v, i))));
    }
    return x;
}
#endif

// values[x] = trunc(original[x] x fade + values[x] x inverse), in single
// precision, low 8 bits kept.
void FadeRow(const uint8_t* __restrict original, uint8_t* __restrict values, int count, float fade, float inverse,
             bool wide)
{
    int x = 0;
#if defined(__x86_64__)
    if (wide)
        x = FadeRowWide(original, values, count, fade, inverse);
#else
    (void)wide;
#endif
    for (; x < count; ++x)
        values[x] = static_cast<uint8_t>(static_cast<int>(original[x] * fade + values[x] * inverse));
}

} // namespace

CAuto_Contrast_I::CAuto_Contrast_I(CUserParams* params, CARGBPlane* input, CARGBPlane* output)
    : IFilter(params, input, output, "CAuto_Contrast_I")
{
}

bool CAuto_Contrast_I::PreApply()
{
    CUserParams& p = *mParams;
    Log(4, "Applying CAuto_Contrast_I filter from plane at 0x" SEMARO_PTR_FMT " to plane at 0x" SEMARO_PTR_FMT ".",
        SemaroPtr(mInput), SemaroPtr(mOutput));
    p.Switch_TOO_SHARP = p.Switch_TOO_SHARP_SEM_I && p.Switch_TOO_SHARP_SEM_II;
    Log(4, "mSum_Color %f", p.mSum_Color);
    Log(4, "Switch_TOO_SHARP auto contratst %d  %d", p.Switch_TOO_SHARP_SEM_II ? 1 : 0,
        p.Switch_TOO_SHARP_SEM_I ? 1 : 0);
    if (!((p.SemaroLevelEnabled || p.SemaroLevel2Enabled) && !p.Switch_TOO_SHARP && p.Normal_Picture &&
          !p.Under_Exposed_Picture))
        return false;
    Log(4, "CAuto_Contrast_I Condition matched and Soft_Semaro is %d.", p.Soft_Semaro ? 1 : 0);

    // The fade reads the original at the same place; without an original of
    // this size it would read out of bounds.
    mOriginal = OriginalPlane();
    if (!mOriginal || mOriginal->mWidth != mInput->mWidth || mOriginal->mHeight != mInput->mHeight) {
        Log(1, "CAuto_Contrast_I has no original image of the input's size.");
        return false;
    }

    RatioR = Ratio(p.m_OriginalLumaR0, p.m_OriginalLumaR);
    RatioG = Ratio(p.m_OriginalLumaG0, p.m_OriginalLumaG);
    RatioB = Ratio(p.m_OriginalLumaB0, p.m_OriginalLumaB);
    Log(4, "CAuto_Contrast_I Filter m_OriginalLumaRGB0 %f %f %f.", p.m_OriginalLumaR0, p.m_OriginalLumaG0,
        p.m_OriginalLumaB0);
    Log(4, "CAuto_Contrast_I Filter m_OriginalLumaRGB %f %f %f.", p.m_OriginalLumaR, p.m_OriginalLumaG,
        p.m_OriginalLumaB);
    Log(4, "CAuto_Contrast_I Filter Ratio* %f %f %f.", RatioR, RatioG, RatioB);
    Log(4, "CAuto_Contrast_I SemaroLight 1&2 %f %f .", p.SemaroLight1, p.SemaroLight2);

    // A bright image whose restore would brighten every channel. A luma mean
    // of 0 cannot go with a bright channel; the test keeps the quotient finite.
    const bool bright = 2 * p.m_OriginalLumaR > kBrightMeanLimit || 2 * p.m_OriginalLumaG > kBrightMeanLimit ||
                        2 * p.m_OriginalLumaB > kBrightMeanLimit;
    if (bright && RatioR > 1 && RatioG > 1 && RatioB > 1 && p.m_OriginalLuma > 0) {
        const float lights = p.SemaroLight1 + p.SemaroLight2;
        double F = 1;
        if (lights / 2 > kLowLightLimit)
            F = lights * (static_cast<double>(1.0631f) - static_cast<double>(0.4025f) * p.m_Light_Acu) *
                static_cast<double>(0.45f);
        const float sum = RatioR + RatioG + RatioB;
        const double luma2 = 2 * p.m_OriginalLuma;
        const float r = RatioR, g = RatioG, b = RatioB;
        RatioR = static_cast<float>(r / sum * F / luma2 * kBrightRescaleScale);
        RatioG = static_cast<float>(g / sum * F / luma2 * kBrightRescaleScale);
        RatioB = static_cast<float>(b / sum * F / luma2 * kBrightRescaleScale);
    }

    Log(4, "m_OriginalLuma0: %f", p.m_OriginalLuma0);
    Log(4, "m_OriginalLumaR0: %f", p.m_OriginalLumaR0);
    Log(4, "m_OriginalLumaG0: %f", p.m_OriginalLumaG0);
    Log(4, "m_OriginalLumaB0: %f", p.m_OriginalLumaB0);
    Log(4, "m_OriginalLuma: %f", p.m_OriginalLuma);
    Log(4, "m_OriginalLumaR: %f", p.m_OriginalLumaR);
    Log(4, "m_OriginalLumaG: %f", p.m_OriginalLumaG);
    Log(4, "m_OriginalLumaB: %f", p.m_OriginalLumaB);
    Log(4, "RatioR: %f", RatioR);
    Log(4, "RatioG %f", RatioG);
    Log(4, "RatioB %f", RatioB);

    const float a = LevelTerm(p.SemaroLevelEnabled, p.SemaroLevelValue);
    const float b = LevelTerm(p.SemaroLevel2Enabled, p.SemaroLevel2Value);
    const float m = (a + b) / 10 + 1.1f;

    // Falls from nearly 1 for small images to 0.5 for very large ones.
    const float side = std::sqrt(static_cast<float>(mInput->mHeight * mInput->mWidth));
    const float sf = static_cast<float>((std::tanh((1500 - static_cast<double>(side)) / 750) + 1) * 0.5 / 2 + 0.5);
    Log(4, "Sharpness_factor: %f", sf);

    const float f = p.mFade_Value / 1000 * sf * m;
    Fade_Inverse = 1 - f;
    if (!(Fade_Inverse > 0))
        Fade_Inverse = 0;
    Fade_Value_factor = f;
    if (f > 1) {
        Fade_Value_factor = 1;
        Fade_Inverse = 0;
    }

    for (int v = 0; v < 256; ++v) {
        mGainR[v] = static_cast<int>(static_cast<float>(v) * RatioR);
        mGainG[v] = static_cast<int>(static_cast<float>(v) * RatioG);
        mGainB[v] = static_cast<int>(static_cast<float>(v) * RatioB);
    }
    mGains.Set(mGainR, mGainG, mGainB);
    mWide = SimdLanes::Wide();
    return true;
}

bool CAuto_Contrast_I::ApplyRow(unsigned y)
{
    BeginRow(y, kSource, kCancelLine);
    const size_t row = static_cast<size_t>(mInput->mWidth) * y;
    const int width = mInput->mWidth;
    const uint8_t* __restrict inR = mInput->mRed + row;
    const uint8_t* __restrict inG = mInput->mGreen + row;
    const uint8_t* __restrict inB = mInput->mBlue + row;
    const uint8_t* __restrict origR = mOriginal->mRed + row;
    const uint8_t* __restrict origG = mOriginal->mGreen + row;
    const uint8_t* __restrict origB = mOriginal->mBlue + row;
    uint8_t* __restrict outR = mOutput->mRed + row;
    uint8_t* __restrict outG = mOutput->mGreen + row;
    uint8_t* __restrict outB = mOutput->mBlue + row;
    const int* __restrict gainR = mGainR;
    const int* __restrict gainG = mGainG;
    const int* __restrict gainB = mGainB;
    const float fade = Fade_Value_factor, inverse = Fade_Inverse;
    if (y >= kLoggedRows) {
        // No log here: the gains through their tables, then the fade in
        // place, eight pixels at once where the processor can.
        mGains.MapRow(*mInput, *mOutput, y);
        FadeRow(origR, outR, width, fade, inverse, mWide);
        FadeRow(origG, outG, width, fade, inverse, mWide);
        FadeRow(origB, outB, width, fade, inverse, mWide);
        return true;
    }
    for (int x = 0; x < width; ++x) {
        int r = gainR[inR[x]], g = gainG[inG[x]], b = gainB[inB[x]];
        PixelMath::RescaleOverflow(r, g, b);
        // r, g, b now lie in 0..255: they are the values an 8-bit write
        // and read-back give.
        const int qR = origR[x], qG = origG[x], qB = origB[x];
        const int fr = static_cast<int>(qR * fade + r * inverse);
        const int fg = static_cast<int>(qG * fade + g * inverse);
        const int fb = static_cast<int>(qB * fade + b * inverse);
        if (fr > 255 || fg > 255 || fb > 255) {
            Log(4, "int R_tmp(%d) =Red(%d)*Fade_Inverse(%f)+R_aux(%d)*Fade_Value_factor(%f);", fr, r, Fade_Inverse,
                qR, Fade_Value_factor);
            Log(4, "int G_tmp(%d) =Green(%d)*Fade_Inverse(%f)+G_aux(%d)*Fade_Value_factor(%f);", fg, g,
                Fade_Inverse, qG, Fade_Value_factor);
            Log(4, "int B_tmp(%d) =Blue(%d)*Fade_Inverse(%f)+B_aux(%d)*Fade_Value_factor(%f);", fb, b, Fade_Inverse,
                qB, Fade_Value_factor);
        }
        outR[x] = static_cast<uint8_t>(fr);
        outG[x] = static_cast<uint8_t>(fg);
        outB[x] = static_cast<uint8_t>(fb);
    }
    return true;
}

bool CAuto_Contrast_I::PostApply()
{
    Log(4, "CAuto_Contrast_I Filter complete.");
    return true;
}
