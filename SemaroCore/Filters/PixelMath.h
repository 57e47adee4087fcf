#pragma once

// Per-pixel laws that several filters share, written once. Every filter that
// uses one of these calls it from here (or from a table built with it), so
// that their bits agree.

#include <algorithm>
#include <array>
#include <cmath>

namespace PixelMath {

constexpr int kRescaleTarget = 254;

// Integer mean of the three channels: the sum divided by 3.0 in single
// precision, truncated.
inline int Luma(int r, int g, int b)
{
    return static_cast<int>(static_cast<float>(r + g + b) / 3.0f);
}

// When a channel result exceeds 255 all three are scaled so that the largest
// lands on 254 (253 where the single-precision factor falls just short): the
// factor in single precision, each product in double, then truncated. This
// keeps the hue. Returns true when it rescaled.
inline bool RescaleOverflow(int& r, int& g, int& b)
{
    const int largest = std::max(r, std::max(g, b));
    if (largest <= 255)
        return false;
    const float k = static_cast<float>(kRescaleTarget) / static_cast<float>(largest);
    r = static_cast<int>(static_cast<double>(r) * static_cast<double>(k));
    g = static_cast<int>(static_cast<double>(g) * static_cast<double>(k));
    b = static_cast<int>(static_cast<double>(b) * static_cast<double>(k));
    return true;
}

// G(v, g) = 255 (v / 255)^(1 / g); 0 when v < 1 or g <= 0. v / 255 and 1 / g
// in single precision, the power in double stored as single, the product by
// 255 in single.
inline float GammaOfValue(double v, float g)
{
    if (v < 1 || g <= 0)
        return 0.0f;
    const float x = static_cast<float>(v / 255.0);
    const float e = 1.0f / g;
    const float p = static_cast<float>(std::pow(static_cast<double>(x), static_cast<double>(e)));
    return p * 255.0f;
}

// Sigmoid weights around level c: up rises from 0 to 1, down = 1 - up. The
// argument (i - c) / 25 in single precision, tanh in double, the weight
// stored as single.
inline float SigmoidUp(int i, int c)
{
    const float arg = static_cast<float>(i - c) / 25.0f;
    return static_cast<float>((std::tanh(static_cast<double>(arg)) + 1.0) / 2.0);
}

inline float SigmoidDown(int i, int c)
{
    return 1.0f - SigmoidUp(i, c);
}

// The brightness step: v + offset in single precision, clamped to 0..255,
// truncated.
inline int BrightnessStep(int v, float offset)
{
    float s = static_cast<float>(v) + offset;
    if (s > 255.0f)
        s = 255.0f;
    if (s < 0.0f)
        s = 0.0f;
    return static_cast<int>(s);
}

// Dark shift of v by amount a: v - a (1 - v / 255), not below 0; double.
inline double DarkShift(double v, double a)
{
    return std::max(0.0, v - a * (1.0 - v / 255.0));
}

// Light shift of v by amount a: v + a (1 - (255 - v) / 255), not above 255;
// double.
inline double LightShift(double v, double a)
{
    return std::min(255.0, v + a * (1.0 - (255.0 - v) / 255.0));
}

// The 8-bit result of a law that may leave 0..255: saturated, and a
// non-number (which no integer can hold) taken as 0.
inline int SaturateToByte(double v)
{
    if (!(v > 0))
        return 0;
    if (v >= 255)
        return 255;
    return static_cast<int>(v);
}

// A slider value held to 0..1000, a non-number taken as 0: a stored preset
// can hold anything, and outside that range some filters' divisors (the
// clarity slope, the squared spatial scales) reach 0.
constexpr float kSliderMin = 0.0f;
constexpr float kSliderMax = 1000.0f;
inline float SliderInRange(float v)
{
    if (!(v > kSliderMin))
        return kSliderMin;
    return v < kSliderMax ? v : kSliderMax;
}

// exp(-(q / scale)): the quotient in single precision, the exponential in
// double, stored as single.
inline float DecayWeight(float q, float scale)
{
    const float ratio = q / scale;
    return static_cast<float>(std::exp(-static_cast<double>(ratio)));
}

// The sech weight that spares pixels far from the image mean:
// (1 / cosh((mean - lum) / width) - offset) / norm, the quotient in single
// precision, the rest in double. With the usual offset and norm it is about
// 1.003 at the mean and turns negative beyond about 1.8 widths from it.
constexpr double kSechOffset = 0.32;
constexpr double kSechNorm = 0.6782;
inline double SechWeight(float mean, float lum, int width, double offset = kSechOffset, double norm = kSechNorm)
{
    const float arg = (mean - lum) / static_cast<float>(width);
    return (1.0 / std::cosh(static_cast<double>(arg)) - offset) / norm;
}

// A strength read from the record that is not a finite number would make
// every pixel meaningless; it counts as 0 instead.
inline float FiniteLevel(float level)
{
    return std::isfinite(level) ? level : 0.0f;
}

// Per-pixel weights that depend only on lum = (R + G + B) / 3.0 (a double
// division stored as float) become a table indexed by the channel sum,
// built once before the rows with the very same arithmetic.
constexpr int kChannelSums = 3 * 255 + 1;
inline float LumOfSum(int sum)
{
    return static_cast<float>(sum / 3.0);
}
template <typename T> using SumTable = std::array<T, kChannelSums>;
template <typename T, typename WeightOfLum> void FillBySum(SumTable<T>& table, WeightOfLum weightOfLum)
{
    for (int sum = 0; sum < kChannelSums; ++sum)
        table[sum] = weightOfLum(LumOfSum(sum));
}

} // namespace PixelMath
