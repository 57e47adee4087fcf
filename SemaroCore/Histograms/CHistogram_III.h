#pragma once

#include "SemaroCore/Histograms/CLocalHistogram.h"

// Channel means, luma zone averages and the two-colour test (factor 2) of
// the current image.
class CHistogram_III : public CLocalHistogram
{
public:
    CHistogram_III(CUserParams* params, CARGBPlane* input);

    bool PreApply() override;
    bool ApplyRow(unsigned y) override;
    bool PostApply() override;
};
