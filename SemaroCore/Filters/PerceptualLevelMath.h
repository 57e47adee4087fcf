#pragma once

// Laws shared by the perceptual dark and light level analyzers and filters:
// the trial mappings that measure how much of the image a strong shift would
// move, the soft weights around a threshold level, and the sech weight that
// spares pixels far from the image mean.

#include <algorithm>
#include <cmath>

namespace PerceptualLevel {

// The trial shift of both analyzers: strong enough that only real shadows
// (or highlights) stay near the end of the range.
constexpr int kTrialCoef = 200;

// Width of the soft weights around the analyzers' threshold level.
constexpr int kSoftWidth = 56;

// Trial dark mapping D(i) = i - c (1 - i / 255), double, truncated toward
// zero; negative results are levels pushed below 0.
inline int TrialDarkLevel(int i, int c = kTrialCoef)
{
    return static_cast<int>(i - c * (1.0 - i / 255.0));
}

// Trial light mapping U(i) = i + c (1 - (255 - i) / 255), double, limited to
// 255, truncated.
inline int TrialLightLevel(int i, int c = kTrialCoef)
{
    return static_cast<int>(std::min(255.0, i + c * (1.0 - (255 - i) / 255.0)));
}

// Soft shadow weight s(i, h) = 1 - (tanh((i - h) / 56) + 1) / 2: the
// argument in single precision, the rest in double, stored as single.
inline float SoftShadowWeight(int i, float h)
{
    const float arg = (static_cast<float>(i) - h) / static_cast<float>(kSoftWidth);
    return static_cast<float>(1.0 - (std::tanh(static_cast<double>(arg)) + 1.0) / 2.0);
}

// Soft highlight weight up(i, h) = (tanh((i - h) / 56) + 1) / 2, same
// precision as the shadow weight.
inline float SoftHighlightWeight(int i, float h)
{
    const float arg = (static_cast<float>(i) - h) / static_cast<float>(kSoftWidth);
    return static_cast<float>((std::tanh(static_cast<double>(arg)) + 1.0) / 2.0);
}

// (1 / cosh((mean - lum) / width) - 0.32) / 0.6782: about 1.003 at the mean,
// negative beyond about 1.8 widths from it. The quotient in single precision
// (both operands are floats), the rest in double.
inline double SechWeight(float mean, float lum, int width)
{
    const float arg = (mean - lum) / static_cast<float>(width);
    return (1.0 / std::cosh(static_cast<double>(arg)) - 0.32) / 0.6782;
}

// A strength read from the record that is not a finite number would make
// every pixel meaningless; it shifts nothing instead.
inline float FiniteLevel(float level)
{
    return std::isfinite(level) ? level : 0.0f;
}

} // namespace PerceptualLevel
