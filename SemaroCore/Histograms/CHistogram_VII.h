#pragma once

#include "SemaroCore/Histograms/CLocalHistogram.h"

// Channel means and the two-colour test (factor 2) between the colour and
// level steps.
class CHistogram_VII : public CLocalHistogram
{
public:
    CHistogram_VII(CUserParams* params, CARGBPlane* input);

    bool PreApply() override;
    bool ApplyRow(unsigned y) override;
    bool PostApply() override;
    void publish() override;
};
