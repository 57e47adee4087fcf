#pragma once

#include "SemaroCore/Filters/IFilter.h"
#include "SemaroCore/Filters/LevelShiftRow.h"
#include "SemaroCore/Filters/PixelMath.h"

// Raises values by a light level, most strongly for bright values, weighted
// by how close the pixel is to the image mean. The enhancement pipeline uses
// the absolute light slider, the final-touch pipeline the four light touch
// sliders (all channels, then red, green, blue on their own).
class CLevel_Light_Right : public IFilter
{
public:
    CLevel_Light_Right(CUserParams* params, CARGBPlane* input, CARGBPlane* output);

    bool PreApply() override;
    bool ApplyRow(unsigned y) override;
    bool PostApply() override;

    // A sech bell around the mean, about 1 there and slightly negative for
    // pixels more than about 217 levels away, which then darken a little.
    static double Weight(float lum, float mean);

    bool mTouch = false;
    float mLightLevel = 0;
    float mTouchLevelRGB = 0, mTouchLevelR = 0, mTouchLevelG = 0, mTouchLevelB = 0;

private:
    enum class Path { None, Normal, Touch };
    Path mPath = Path::None;
    // The touch zero tests look at the sliders, not at the levels.
    bool mTouchRGB = false, mTouchR = false, mTouchG = false, mTouchB = false;
    PixelMath::SumTable<double> mWeight{};
    SLevelShifts mShifts;
    // By channel sum and value: one table in the normal path, one per
    // channel in final touch.
    CSumValueTable<uint8_t> mTables[3];
};
