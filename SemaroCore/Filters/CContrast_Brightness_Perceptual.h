#pragma once

#include "SemaroCore/Filters/CSumValueTable.h"
#include "SemaroCore/Filters/IFilter.h"
#include "SemaroCore/Filters/PixelMath.h"

#include <array>

// Applies the perceptual brightness and contrast sliders as fractions of the
// strengths the perceptual analyzer measured: a brightness offset, then a
// contrast stretch around the image mean that softens for pixels far from
// the mean.
class CContrast_Brightness_Perceptual : public IFilter
{
public:
    CContrast_Brightness_Perceptual(CUserParams* params, CARGBPlane* input, CARGBPlane* output);

    bool PreApply() override;
    bool ApplyRow(unsigned y) override;
    bool PostApply() override;

    // 1 at the mean, falling as a sech bell with the distance from it.
    static float Weight(float lum, float mean);
    // One channel: the offset (through its table u) then the stretch.
    static int Stretch(int u, float w, float mean, float highGain, float lowGain);

    float mHighGain = 0;
    float mLowGain = 0;
    float mOffset = 0;
    float mMean = 0;

private:
    enum class Path { None, Normal, Touch };
    Path mPath = Path::None;
    std::array<int, 256> mOffsetOf{};
    PixelMath::SumTable<float> mWeight{};
    // Each value through the offset and the stretch, by channel sum.
    CSumValueTable<uint8_t> mTable;
};
