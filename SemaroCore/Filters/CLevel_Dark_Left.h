#pragma once

#include "SemaroCore/Filters/IFilter.h"
#include "SemaroCore/Filters/LevelShiftRow.h"
#include "SemaroCore/Filters/PixelMath.h"

// Lowers values by a dark level, most strongly for dark values; a soft
// weight spares pixels much darker than the image mean. The enhancement
// pipeline uses the absolute dark slider, the final-touch pipeline the four
// dark touch sliders (all channels, then red, green, blue on their own).
class CLevel_Dark_Left : public IFilter
{
public:
    CLevel_Dark_Left(CUserParams* params, CARGBPlane* input, CARGBPlane* output);

    bool PreApply() override;
    bool ApplyRow(unsigned y) override;
    bool PostApply() override;

    // 1 above the mean; below it a sech bell that reaches 0 some 128 levels
    // down, so deep shadows far below the mean keep their detail.
    static double Weight(float lum, float mean);

    bool mTouch = false;
    float mDarkLevel = 0;
    float mMean = 0;
    float mTouchLevelRGB = 0, mTouchLevelR = 0, mTouchLevelG = 0, mTouchLevelB = 0;

private:
    enum class Path { None, Normal, Touch };
    Path mPath = Path::None;
    PixelMath::SumTable<double> mWeight{};
    SLevelShifts mShifts;
    // By channel sum and value: one table in the normal path, one per
    // channel in final touch.
    CSumValueTable<uint8_t> mTables[3];
};
