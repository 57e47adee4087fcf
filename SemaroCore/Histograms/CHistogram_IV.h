#pragma once

#include "SemaroCore/Histograms/CLocalHistogram.h"

// The measure before the automatic colour correction: channel means, luma
// zone averages and the stricter two-colour test (factor 4). Runs only with
// auto colour on.
class CHistogram_IV : public CLocalHistogram
{
public:
    CHistogram_IV(CUserParams* params, CARGBPlane* input);

    bool PreApply() override;
    bool ApplyRow(unsigned y) override;
    bool PostApply() override;
    void publish() override;
};
