#pragma once

#include "SemaroCore/Filters/IFilter.h"

// Finds pixels much brighter than their small neighbourhood and scales their
// colour down to the neighbourhood's median luma, keeping the hue.
class CMedian_Salt_Pepper : public IFilter
{
public:
    CMedian_Salt_Pepper(CUserParams* params, CARGBPlane* input, CARGBPlane* output);

    bool PreApply() override;
    bool ApplyRow(unsigned y) override;
    bool PostApply() override;

    // The threshold factor of the slider; valid after PreApply.
    float SpotFactor() const { return mSpotFactor; }

private:
    int32_t mRadius = 1;
    float mSpotFactor = 0;
    // What the rows use: the spot factor, or the fixed one of a dark middle.
    float mThresholdFactor = 0;
    // Whether the rows take eight pixels at once.
    bool mWide = false;
};
