#pragma once

#include "SemaroCore/Filters/CGammaTable.h"
#include "SemaroCore/Filters/CChannelTables.h"
#include "SemaroCore/Filters/IFilter.h"

#include <atomic>

// Moves the mid-tones by a gamma between the analyzer's lower strength
// (slider 0) and a brightening gamma (slider 1000), 500 neutral. In
// final-touch mode the four touch sliders become factors by which each
// would move the mean of its channel, and the pixels are multiplied by them.
class CLevel_Middle_Perceptual : public IFilter
{
public:
    CLevel_Middle_Perceptual(CUserParams* params, CARGBPlane* input, CARGBPlane* output);

    bool PreApply() override;
    bool ApplyRow(unsigned y) override;

    // The multiplier of a touch factor f: 1 - f below 1, f from 1 up.
    static float TouchMultiplier(float factor);
    // A channel value through the RGB factor, then through its own.
    static int TouchValue(int v, float factorRGB, float factorChannel);

    // How far the channel factors may reach, from the channel means.
    struct ChannelBounds
    {
        float spread; // no factor above it
        float lower;  // no factor of a slider below 100 under it
    };
    static ChannelBounds BoundsOfMeans(float meanR, float meanG, float meanB);

    float gain() const { return mGain; }
    // RGB, R, G, B.
    const float* factors() const { return mFactors; }

private:
    enum class Mode { None, Normal, FinalTouch };

    void PrepareNormal();
    void PrepareFinalTouch();
    void LogFactors() const;

    Mode mMode = Mode::None;
    bool mTouch = false;
    bool mAbsoluteTouch = false;
    float mGain = 1;
    float mFactors[4] = {1, 1, 1, 1};
    // Set when PreApply logged the factors; the first final-touch row logs
    // them once more.
    std::atomic<bool> mFreshFactors{false};
    CGammaTable mGammaTable;
    // Per channel: the value after both factors, before the overflow rule.
    int mTouchTable[3][256] = {};
    CChannelTables mTouchTables;
};
