#pragma once

#include "SemaroCore/Filters/CSumValueTable.h"
#include "SemaroCore/Filters/IFilter.h"

#include <cstdint>
#include <memory>

// Pushes every channel away from the mean brightness with the analyzer's
// flash strengths, weighted by how near the pixel lies to the mean, and
// blends the result with the original image by the fade slider.
class CDigital_Flash_Perceptual : public IFilter
{
public:
    CDigital_Flash_Perceptual(CUserParams* params, CARGBPlane* input, CARGBPlane* output);

    bool PreApply() override;
    bool ApplyRow(unsigned y) override;
    bool PostApply() override;

    // The weight of a pixel of brightness Y around the mean mL.
    static float Weight(float Y, float mL);
    // The flash value of channel c with strength sigma (a per-pixel value).
    static int FlashValue(int c, float sigma, float mL);

    float flashLow() const { return mFlashLow; }
    float flashHigh() const { return mFlashHigh; }
    float alpha() const { return mAlpha; }
    float beta() const { return mBeta; }

private:
    float mFlashLow = 0;
    float mFlashHigh = 0;
    float mL = 0;
    float mAlpha = 0;
    float mBeta = 1;
    // Weight by channel sum R + G + B: the weight depends on nothing else.
    float mWeight[766] = {};
    const CARGBPlane* mHost = nullptr;
    // The flash value by channel sum and value, and the blend of an
    // original value with a flash value, [original][flash].
    CSumValueTable<uint8_t> mFlash;
    std::unique_ptr<uint8_t[]> mBlend;
};
