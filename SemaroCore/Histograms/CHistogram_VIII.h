#pragma once

#include "SemaroCore/Histograms/CLocalHistogram.h"

// Channel means and the highlight cast before the digital flash; runs only
// with the flash on.
class CHistogram_VIII : public CLocalHistogram
{
public:
    CHistogram_VIII(CUserParams* params, CARGBPlane* input);

    bool PreApply() override;
    bool ApplyRow(unsigned y) override;
    bool PostApply() override;
};
