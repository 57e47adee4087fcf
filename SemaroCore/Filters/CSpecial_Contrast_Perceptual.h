#pragma once

#include "SemaroCore/Filters/IFilter.h"
#include "SemaroCore/Filters/TintBlendRow.h"

#include <array>

// Tints the image slightly toward a channel that has almost no highlights
// compared with its shadows, then restores each pixel's mean of red, green
// and blue.
class CSpecial_Contrast_Perceptual : public IFilter
{
public:
    CSpecial_Contrast_Perceptual(CUserParams* params, CARGBPlane* input, CARGBPlane* output);

    bool PreApply() override;
    bool ApplyRow(unsigned y) override;
    bool PostApply() override;

    // The tint weight for a shadow-to-highlight ratio q.
    static float TintWeight(double q);

    int mTintR = 0, mTintG = 0, mTintB = 0;
    float mTintWeight = 0;
    float mPixelWeight = 1;

    // Whether the rows take eight pixels at once (set in PreApply when the
    // processor can; clearing it afterwards selects the plain rows).
    bool mWide = false;

private:
    TintBlend::SBlend mBlend;
};
