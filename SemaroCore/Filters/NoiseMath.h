#pragma once

// Small laws shared by the noise and texture filters.

#include <cmath>

namespace NoiseMath {

constexpr float kSliderMin = 0.0f;
constexpr float kSliderMax = 1000.0f;

// A slider value held to 0..1000, a non-number taken as 0: a stored preset
// can hold anything, and outside that range the filters' divisors (the
// clarity slope, the squared spatial scales) can reach 0.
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

} // namespace NoiseMath
