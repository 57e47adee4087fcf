#pragma once

#include "SemaroCore/Filters/CSumValueTable.h"
#include "SemaroCore/Filters/IFilter.h"
#include "SemaroCore/Filters/PixelMath.h"

#include <atomic>

// Raises the highlights by the perceptual light strength times the user's
// slider, each channel in proportion to its value, softened for pixels far
// above the image mean. The touch sliders (RGB, then R, G, B) do the same in
// two stages; the touch flags alone choose that path.
class CLevel_Light_Right_Perceptual : public IFilter
{
public:
    CLevel_Light_Right_Perceptual(CUserParams* params, CARGBPlane* input, CARGBPlane* output);

    bool PreApply() override;
    bool ApplyRow(unsigned y) override;
    bool PostApply() override;

private:
    enum class Mode { None, Normal, Touch };

    void ApplyNormalRow(unsigned y);
    void ApplyTouchRow(unsigned y);

    bool mAnyAbsolute = false;    // any absolute level slider
    bool mAbsoluteTouch = false;  // any absolute light touch slider
    bool mTouch = false;          // any perceptual light touch slider
    Mode mMode = Mode::None;
    float mLevel = 0;
    float mLevelRGB = 0, mLevelR = 0, mLevelG = 0, mLevelB = 0;
    float mMean = 0;
    // Shared by all rows: the first row to reach a pixel logs it, once.
    std::atomic<bool> mFirstPixelLog{false};
    // The pixel weight by channel sum R + G + B: lum depends on nothing else.
    PixelMath::SumTable<double> mWeight{};
    // The shifted value by channel sum and value: one table in normal mode,
    // one per channel in touch mode.
    CSumValueTable<uint8_t> mTables[3];
};
