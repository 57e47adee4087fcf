#pragma once

#include "SemaroCore/Filters/CChannelTables.h"
#include "SemaroCore/Filters/IFilter.h"

#include <array>

// Multiplies all channels by the factor that a gamma curve would apply to
// the image mean, which keeps the proportions between the channels. The
// enhancement pipeline uses the absolute middle slider, the final-touch
// pipeline the four middle touch sliders (all channels, then per channel).
class CLevel_Middle : public IFilter
{
public:
    CLevel_Middle(CUserParams* params, CARGBPlane* input, CARGBPlane* output);

    bool PreApply() override;
    bool ApplyRow(unsigned y) override;

    // Slider 0..1000 to a gamma: 0.1..1 below 500, 1..10 from 500 up.
    static float GammaOfSlider(float value);
    // G(trunc(mean), gamma), the mean as the gamma curve would move it.
    static float MeanAfterGamma(float mean, float gamma);
    // The factor G(trunc(mean), gamma) / mean; 1 when the mean gives none.
    static float GainOfMean(float mean, float gamma);

    bool mTouch = false;
    float mGain = 1;
    float mTouchGainRGB = 1, mTouchGainR = 1, mTouchGainG = 1, mTouchGainB = 1;

private:
    enum class Path { None, Normal, Touch };
    Path mPath = Path::None;
    // Per input value, the channel result before the overflow rescale.
    std::array<int, 256> mRedOf{}, mGreenOf{}, mBlueOf{};
    CChannelTables mTables;
};
