#pragma once

#include "SemaroCore/Filters/CGammaTable.h"
#include "SemaroCore/Filters/IFilter.h"

// Applies a gamma between the lower strength of the perceptual middle-level
// analysis (slider 0) and a brightening gamma set by its upper strength
// (slider 1000); 500 is neutral.
class CGamma_Perceptual : public IFilter
{
public:
    CGamma_Perceptual(CUserParams* params, CARGBPlane* input, CARGBPlane* output);

    bool PreApply() override;
    bool ApplyRow(unsigned y) override;
    bool PostApply() override;

    float gamma() const { return mGamma; }

private:
    float mGamma = 1.0f;
    CGammaTable mTable;
};
