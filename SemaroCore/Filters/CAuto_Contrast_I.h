#pragma once

#include "SemaroCore/Filters/CChannelTables.h"
#include "SemaroCore/Filters/IFilter.h"

// After the local-contrast iterations: gives each channel back the mean it
// had in the original image, keeping the hue of pixels that would overflow,
// then fades toward the original by the fade slider, the image size and the
// iteration levels.
class CAuto_Contrast_I : public IFilter
{
public:
    CAuto_Contrast_I(CUserParams* params, CARGBPlane* input, CARGBPlane* output);

    bool PreApply() override;
    bool ApplyRow(unsigned y) override;
    bool PostApply() override;

    float RatioR = 1, RatioG = 1, RatioB = 1;
    // Weights of the processed and of the original pixel; they add up to 1.
    float Fade_Inverse = 1;
    float Fade_Value_factor = 0;
    // Whether the fade takes eight pixels at once (set in PreApply when the
    // processor can; clearing it afterwards selects the plain rows).
    bool mWide = false;

private:
    const CARGBPlane* mOriginal = nullptr;
    // trunc(v x ratio) for every 8-bit v, per channel.
    int mGainR[256] = {}, mGainG[256] = {}, mGainB[256] = {};
    CChannelTables mGains;
};
