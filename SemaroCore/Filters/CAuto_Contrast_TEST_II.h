#pragma once

#include "SemaroCore/Filters/CChannelTables.h"
#include "SemaroCore/Filters/IFilter.h"

#include <cstdint>

// The late contrast stretch of the automatic modes, on histograms refreshed
// from every pixel: an integer luma stretch for a low-contrast image, else a
// stretch of each channel between its own limits, softened toward the ends.
class CAuto_Contrast_TEST_II : public IFilter
{
public:
    CAuto_Contrast_TEST_II(CUserParams* params, CARGBPlane* input, CARGBPlane* output);

    bool PreApply() override;
    bool ApplyRow(unsigned y) override;
    bool PostApply() override;

    // A channel's limits from the indices its searches found: halfway from
    // each index toward its end of the range.
    static int SoftenedLeft(int index);
    static int SoftenedRight(int index);

    int mLumaLeft = 0;
    int mLumaRight = 255;
    int mLeft[3] = {0, 0, 0};
    int mRight[3] = {255, 255, 255};
    float HighLight_Radio_R = 1.0f;
    float HighLight_Radio_G = 1.0f;
    float HighLight_Radio_B = 1.0f;
    float mThreshold = 0.0f;

private:

    // m_Opaco set: the luma stretch of each channel value.
    uint8_t mLowContrast[256] = {};
    // m_Opaco clear: each channel's stretch of each value (may pass 255).
    int mStretched[3][256] = {};
    CChannelTables mTables;
};
