#pragma once

#include "SemaroCore/Filters/IFilter.h"

#include <cstdint>

// Removes colour casts: stretches each channel between limits found in its
// own histogram, with a strength S set by the auto colour slider.
class CAuto_Color : public IFilter
{
public:
    CAuto_Color(CUserParams* params, CARGBPlane* input, CARGBPlane* output);

    bool PreApply() override;
    bool ApplyRow(unsigned y) override;
    bool PostApply() override;

    // A channel's limits from the index its search found, at strength s.
    static float LeftLimitAt(int index, float s);
    static float RightLimitAt(int index, float s);
    // One channel value between the limits: the left one pulled to 0, then
    // the right one to 255, in double precision.
    static int ChannelValue(int c, float left, float right);

    float mLeft[3] = {0, 0, 0};
    float mRight[3] = {255, 255, 255};

private:
    uint8_t mTable[3][256] = {};
};
