#pragma once

#include "SemaroCore/Histograms/CLocalHistogram.h"

// The mean luma of every pixel of the image the final touch starts from,
// with exact (unsampled) histograms.
class CHistogram_Luma_Final : public CLocalHistogram
{
public:
    CHistogram_Luma_Final(CUserParams* params, CARGBPlane* input);

    bool PreApply() override;
    bool ApplyRow(unsigned y) override;
    bool PostApply() override;
};
