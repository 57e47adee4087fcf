#pragma once

#include "SemaroCore/Filters/IFilter.h"

#include <cstdint>

// Adds a brightness offset to every channel, then stretches or compresses
// the values around the pivot 127. The ordinary sliders drive it in the
// enhancement pipeline, the touch sliders in final-touch mode.
class CContrast_Simple_Filter : public IFilter
{
public:
    CContrast_Simple_Filter(CUserParams* params, CARGBPlane* input, CARGBPlane* output);

    bool PreApply() override;
    bool ApplyRow(unsigned y) override;

    // Channel value v through the brightness offset and the contrast.
    static int Law(int v, float contrast, float brightness);
    // -100..100 from a 0..1000 slider.
    static float ContrastOfSlider(float value);
    // -255..255 from a 0..1000 slider.
    static float BrightnessOfSlider(float value);

    float contrast() const { return mContrast; }
    float brightness() const { return mBrightness; }

private:
    float mContrast = 0;
    float mBrightness = 0;
    // The law depends on the one channel value only.
    uint8_t mTable[256] = {};
};
