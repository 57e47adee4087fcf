#pragma once

#include "SemaroCore/Filters/CSumValueTable.h"
#include "SemaroCore/Filters/IFilter.h"
#include "SemaroCore/Filters/PixelMath.h"

// Lowers the shadows by the perceptual dark strength times the user's
// slider, softened for pixels far below the image mean. In final-touch mode
// the touch sliders do the same per channel and the result is blended
// half-and-half with the original image. The last row is not processed.
class CLevel_Dark_Left_Perceptual : public IFilter
{
public:
    CLevel_Dark_Left_Perceptual(CUserParams* params, CARGBPlane* input, CARGBPlane* output);

    bool PreApply() override;
    bool ApplyRow(unsigned y) override;
    bool PostApply() override;

private:
    enum class Mode { None, Normal, FinalTouch };

    void ApplyNormalRow(unsigned y);
    void ApplyFinalTouchRow(unsigned y);

    bool mTouch = false;          // any perceptual dark touch slider
    bool mAbsoluteTouch = false;  // any absolute dark touch slider
    Mode mMode = Mode::None;
    float mLevel = 0;
    float mLevelRGB = 0, mLevelR = 0, mLevelG = 0, mLevelB = 0;
    float mMean = 0;
    const CARGBPlane* mOriginal = nullptr;
    // The pixel weight by channel sum R + G + B: lum depends on nothing else.
    PixelMath::SumTable<double> mWeight{};
    // Normal mode: the shifted value by channel sum and value.
    CSumValueTable<uint8_t> mNormalTable;
};
