#pragma once

#include "SemaroCore/Filters/IFilter.h"

// The overshoot guard after the local-contrast iterations: wherever a
// channel has grown too far above the original image, the original pixel
// comes back. The threshold follows the mean of the two iteration sliders.
class Super_SEM_II : public IFilter
{
public:
    Super_SEM_II(CUserParams* params, CARGBPlane* input, CARGBPlane* output);

    bool PreApply() override;
    bool ApplyRow(unsigned y) override;
    bool PostApply() override;

private:
    // Restore when original / processed falls below this in any channel.
    double mThreshold = 0;
    const CARGBPlane* mOriginal = nullptr;
    // Whether the rows take eight pixels at once.
    bool mWide = false;
};
