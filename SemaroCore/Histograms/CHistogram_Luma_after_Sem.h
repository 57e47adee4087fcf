#pragma once

#include "SemaroCore/Histograms/CLocalHistogram.h"

// Channel means after the local-contrast iterations, for the first auto
// contrast; runs only when an iteration could have run.
class CHistogram_Luma_after_Sem : public CLocalHistogram
{
public:
    CHistogram_Luma_after_Sem(CUserParams* params, CARGBPlane* input);

    bool PreApply() override;
    bool ApplyRow(unsigned y) override;
    bool PostApply() override;
};
