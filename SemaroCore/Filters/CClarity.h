#pragma once

#include "SemaroCore/Filters/CChannelTables.h"
#include "SemaroCore/Filters/IFilter.h"

// Raises every channel by an amount that grows with the channel's distance
// from the image mean of that channel and with the room left below white.
// Pixel by pixel, no neighbourhood.
class CClarity : public IFilter
{
public:
    static constexpr int kMaxDifference = 255;

    CClarity(CUserParams* params, CARGBPlane* input, CARGBPlane* output);

    bool PreApply() override;
    bool ApplyRow(unsigned y) override;
    bool PostApply() override;

    // T(d) for a channel difference d in -255..255; valid after PreApply.
    float Illumination(int d) const { return mIllumination[d + kMaxDifference]; }
    float Sloper() const { return sloper; }

private:
    float sloper = 0;
    float mIllumination[2 * kMaxDifference + 1] = {};
    // Per channel, the raised value of every level before the overflow
    // rescale; the channel means are fixed for the step.
    int mRaised[3][256] = {};
    CChannelTables mTables;
};
