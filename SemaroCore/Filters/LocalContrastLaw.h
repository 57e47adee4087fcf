#pragma once

// The law both local-contrast iterations share. Each channel value is
// compared with a weighted sum over its window (the pixel, its left, upper
// and upper-left neighbours) and passed through a tanh-shaped gain: a value
// above its surroundings is raised more than one below them.

#include "SemaroCore/Filters/PixelMath.h"

#include <cmath>
#include <cstdint>
#include <memory>

class CARGBPlane;
class CUserParams;

namespace LocalContrast {

// Weights by squared distance dx² + dy² = 0, 1 or 2 within the window.
constexpr int kWeightCount = 3;

// A window holds at most four values and every weight is at most 1, so a
// window sum never exceeds 4 × 255.
constexpr int kMaxWindowSum = 4 * 255;
constexpr int kValueTableStride = kMaxWindowSum + 1;
constexpr int kValueTableSize = 256 * kValueTableStride;
// Spare bytes after the table: the wide rows read four bytes at an index.
constexpr int kValueTablePadding = 3;

// Above this sharpness measure either phase would over-sharpen.
constexpr double kTooSharpAbove = 2.18;

// 1 / cosh(sqrt(d) / 3) for d = 0, 1, 2; s, the cosh and the quotient each
// rounded to single precision: 1.0, 0.946905255, 0.898324132.
std::unique_ptr<float[]> MakeWeights();

// The sharpness test of one phase: only when the third Semaro slider is on,
// the measure lies outside [lowerLimit, kTooSharpAbove] and some automatic
// tone correction (all three perceptual levels, auto contrast or auto
// colour) would sharpen further.
bool TooSharp(const CUserParams& params, double lowerLimit);

// K = WS × 255 / epsilon, evaluated in double and rounded once.
inline float Gain(float weightSum, float epsilon)
{
    return static_cast<float>(static_cast<double>(weightSum) * 255.0 / static_cast<double>(epsilon));
}

// The normaliser sum of a full window, accumulated in the row loop's order.
float InteriorWeightSum(const float* normaliser);

// The new channel value v whose window sum truncates to windowSum.
inline int Value(int v, float gain, int windowSum)
{
    const float z = static_cast<float>(v) * gain / static_cast<float>(windowSum + 1) - 2.0f;
    const float t = static_cast<float>(std::tanh(static_cast<double>(z)));
    const float result = static_cast<float>((static_cast<double>(t) + 1.0) * v);
    // A result of 256 or more (a bright value in a darker window) saturates:
    // keeping its low 8 bits would turn the brightest values dark.
    return PixelMath::SaturateToByte(std::floor(result));
}

// Value(v, gain, s) for every v in 0..255 and s in 0..kMaxWindowSum, at
// index v * kValueTableStride + s. The value depends on the window only
// through the integer s, so the table gives the same bits.
std::unique_ptr<uint8_t[]> MakeValueTable(float gain);

// Row y of the output from the input. Full windows use interiorValues (the
// table at the gain of a full window), eight at once when wide; border
// windows use the law directly.
void FilterRow(const CARGBPlane& in, CARGBPlane& out, unsigned y, const float* neighbour,
               const float* normaliser, float epsilon, const uint8_t* interiorValues, bool wide);

} // namespace LocalContrast
