#pragma once

#include "SemaroCore/Filters/IFilter.h"

#include <cstdint>

// The late contrast stretch on histograms refreshed from the image (every
// third row and column): an integer luma stretch for a low-contrast image,
// else one stretch of all channels between their combined limits.
class CAuto_Contrast_TEST : public IFilter
{
public:
    CAuto_Contrast_TEST(CUserParams* params, CARGBPlane* input, CARGBPlane* output);

    bool PreApply() override;
    bool ApplyRow(unsigned y) override;
    bool PostApply() override;

    int mLumaLeft = 0;
    int mLumaRight = 255;
    int mLeft = 0;
    int mRight = 255;
    float mScale = 1.0f;

private:

    // m_Opaco set: the luma stretch of each channel value.
    uint8_t mLowContrast[256] = {};
    // m_Opaco clear: trunc((c - left) scale) for c >= left (may pass 255).
    int mStretched[256] = {};
};
