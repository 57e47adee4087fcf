#pragma once

#include "SemaroCore/Filters/CGammaTable.h"
#include "SemaroCore/Filters/IFilter.h"

// Applies the gamma chosen on the gamma slider.
class CGamma_Simple_Filter : public IFilter
{
public:
    CGamma_Simple_Filter(CUserParams* params, CARGBPlane* input, CARGBPlane* output);

    bool PreApply() override;
    bool ApplyRow(unsigned y) override;
    bool PostApply() override;

    // 0.1 at 0, 1.0 at 500, 10 at 1000: linear on each side of 500.
    static float GammaOfSlider(float value);

    float gamma() const { return mGamma; }

protected:
    CGamma_Simple_Filter(CUserParams* params, CARGBPlane* input, CARGBPlane* output, const char* name);

    float mGamma = 1.0f;
    CGammaTable mTable;
};
