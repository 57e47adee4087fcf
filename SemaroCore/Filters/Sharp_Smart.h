#pragma once

#include "SemaroCore/Filters/IFilter.h"

#include <vector>

// Measures how much neighbouring colours differ over a sample of the image
// (mSum_Color); changes no pixel.
class Sharp_Smart : public IFilter
{
public:
    Sharp_Smart(CUserParams* params, CARGBPlane* input, CARGBPlane* output);

    bool PreApply() override;
    bool ApplyRow(unsigned y) override;
    bool PostApply() override;

    // The sampling grid, also the row step.
    int Histo_Step = 1;

private:
    float mPixelCount = 1;
    // One partial sum per sampled row, added in row order after the rows so
    // that the measure does not depend on which thread ran which row.
    std::vector<double> mRowSums;
};
