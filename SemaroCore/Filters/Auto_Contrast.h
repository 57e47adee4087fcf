#pragma once

#include "SemaroCore/Filters/IFilter.h"

#include <cstdint>

// The early contrast stretch: finds the darkest and lightest occupied levels
// in the sampled channel histograms and maps that range onto 0..255 with
// floating-point laws.
class Auto_Contrast : public IFilter
{
public:
    Auto_Contrast(CUserParams* params, CARGBPlane* input, CARGBPlane* output);

    bool PreApply() override;
    bool ApplyRow(unsigned y) override;
    bool PostApply() override;

    // m_Opaco set: c1 = max(c - left, 0), c2 = (255 + left - right) c1 /
    // (right - left) + c1 in single precision, at most 255. An empty range
    // leaves the value as it is.
    static int LowContrastValue(int c, int left, int right);
    // m_Opaco clear: the left limit pulled to 0, then the right one to 255,
    // in double precision with each step stored as float.
    static int FullRangeValue(int c, int left, int right);

    int C_Left_limit = 0;
    int C_Right_limit = 255;
    // The threshold count n of the current search.
    int mThresholdCount = 0;

private:
    // The six per-channel searches (left, right for red, green, blue) from
    // the limits given, then the combined limits from them.
    void SearchLimits(float threshold, float limits[6]);

    // The law for this run on every channel value.
    uint8_t mTable[256] = {};
};
