#pragma once

// Laws shared by the perceptual dark and light level analyzers and filters:
// the trial mappings that measure how much of the image a strong shift would
// move, and the soft weights around a threshold level.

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

} // namespace PerceptualLevel
