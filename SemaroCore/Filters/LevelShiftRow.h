#pragma once

#include "SemaroCore/Filters/PixelMath.h"
#include "Utility/CARGBPlane.h"

#include <cstddef>
#include <cstdint>

// The levels a row of the absolute dark or light filter applies.
struct SLevelShifts
{
    bool touch = false;
    float level = 0; // the normal path's level
    // The final-touch levels, all channels first, and which of them act.
    float touchRGB = 0, touchR = 0, touchG = 0, touchB = 0;
    bool onRGB = false, onR = false, onG = false, onB = false;
};

// Every value of row y shifted by its pixel's weight (by channel sum) times
// a level: in the normal path by the one level; in final touch by the
// all-channel level, then a channel's own level starts again from the input
// value and replaces the all-channel result.
template <class Shift>
void ShiftLevelsOfRow(const CARGBPlane& input, CARGBPlane& output, unsigned y,
                      const PixelMath::SumTable<double>& weight, const SLevelShifts& s, Shift shift)
{
    const size_t begin = static_cast<size_t>(input.mWidth) * y;
    const size_t end = begin + static_cast<size_t>(input.mWidth);
    for (size_t i = begin; i < end; ++i) {
        const int r = input.mRed[i], g = input.mGreen[i], b = input.mBlue[i];
        const double w = weight[r + g + b];
        int nr = r, ng = g, nb = b;
        if (!s.touch) {
            nr = shift(r, w, s.level);
            ng = shift(g, w, s.level);
            nb = shift(b, w, s.level);
        } else {
            if (s.onRGB) {
                nr = shift(r, w, s.touchRGB);
                ng = shift(g, w, s.touchRGB);
                nb = shift(b, w, s.touchRGB);
            }
            if (s.onR)
                nr = shift(r, w, s.touchR);
            if (s.onG)
                ng = shift(g, w, s.touchG);
            if (s.onB)
                nb = shift(b, w, s.touchB);
        }
        output.mRed[i] = static_cast<uint8_t>(nr);
        output.mGreen[i] = static_cast<uint8_t>(ng);
        output.mBlue[i] = static_cast<uint8_t>(nb);
    }
}
