#pragma once

#include "SemaroCore/Filters/CSumValueTable.h"
#include "SemaroCore/Filters/PixelMath.h"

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

// The tables of the three channels for rows that shift every value by its
// pixel's weight (by channel sum) times a level: in the normal path by the
// one level; in final touch by the all-channel level, then a channel's own
// level starts again from the input value and replaces the all-channel
// result. The law depends on the value and the sum only.
template <class Shift>
void BuildLevelShiftTables(const PixelMath::SumTable<double>& weight, const SLevelShifts& s, Shift shift,
                           CSumValueTable<uint8_t> tables[3])
{
    if (!s.touch) {
        const float level = s.level;
        tables[0].Build([&weight, level, shift](int sum, int v) { return shift(v, weight[sum], level); });
        return;
    }
    const bool own[3] = {s.onR, s.onG, s.onB};
    const float ownLevel[3] = {s.touchR, s.touchG, s.touchB};
    for (int k = 0; k < 3; ++k) {
        const bool on = own[k], all = s.onRGB;
        const float level = ownLevel[k], allLevel = s.touchRGB;
        tables[k].Build([&weight, on, all, level, allLevel, shift](int sum, int v) {
            if (on)
                return shift(v, weight[sum], level);
            return all ? shift(v, weight[sum], allLevel) : v;
        });
    }
}

// Row y through the tables BuildLevelShiftTables made.
inline void ShiftLevelsOfRow(const CARGBPlane& input, CARGBPlane& output, unsigned y, const SLevelShifts& s,
                             const CSumValueTable<uint8_t> tables[3])
{
    if (!s.touch)
        MapRowBySumAndValue(input, output, y, tables[0], tables[0], tables[0]);
    else
        MapRowBySumAndValue(input, output, y, tables[0], tables[1], tables[2]);
}
