#pragma once

// The law of the colour tint and of the final-touch tint toward a channel:
// each channel blended toward a tint value, then the pixel scaled so that
// the mean of its three channels stays what it was, then the overflow
// rescale. Written once, with a row that takes eight pixels at once beside
// the plain one.

#include "SemaroCore/Filters/PixelMath.h"

#include <cstdint>

namespace TintBlend {

struct SBlend
{
    // Per channel the tint's share (tint value times its weight, single
    // precision), and the weight of the pixel's own value.
    float tint[3] = {0, 0, 0};
    float rest = 1;
};

// A channel after the blend: trunc(value x rest + tint share).
inline int Blended(int v, float share, float rest)
{
    return static_cast<int>(share + v * rest);
}

inline void Pixel(int& r, int& g, int& b, const SBlend& w)
{
    const int m = PixelMath::Luma(r, g, b);
    const int r1 = Blended(r, w.tint[0], w.rest);
    const int g1 = Blended(g, w.tint[1], w.rest);
    const int b1 = Blended(b, w.tint[2], w.rest);
    const float m1 = static_cast<float>(r1 + g1 + b1) / 3.0f;
    // A pixel blended to black stays black.
    const float k = m1 > 0 ? m / m1 : 1.0f;
    r = static_cast<int>(r1 * k);
    g = static_cast<int>(g1 * k);
    b = static_cast<int>(b1 * k);
    PixelMath::RescaleOverflow(r, g, b);
}

// count pixels of one row; wide: eight at a time where the processor can.
void Row(const uint8_t* inR, const uint8_t* inG, const uint8_t* inB, uint8_t* outR, uint8_t* outG, uint8_t* outB,
         int count, const SBlend& w, bool wide);

} // namespace TintBlend
