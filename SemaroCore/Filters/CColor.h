#pragma once

#include "SemaroCore/Filters/IFilter.h"
#include "SemaroCore/Filters/TintBlendRow.h"

// Blends every pixel toward a tint colour, then rescales it so that the mean
// of its three channels stays what it was. The ordinary tint and intensity
// apply in the enhancement pipeline, the touch ones in final-touch mode.
class CColor : public IFilter
{
public:
    CColor(CUserParams* params, CARGBPlane* input, CARGBPlane* output);

    bool PreApply() override;
    bool ApplyRow(unsigned y) override;

    struct Tint
    {
        float r, g, b;      // the tint colour, 0..255
        float amount, rest; // blend weights of the tint and of the pixel
    };
    // One pixel through the blend, the mean restore and the overflow rule.
    static void Law(int& r, int& g, int& b, const Tint& tint);

    const Tint& tint() const { return mTint; }

    // Whether the rows take eight pixels at once (set in PreApply when the
    // processor can; clearing it afterwards selects the plain rows).
    bool mWide = false;

private:
    float mAmount = 0, mRest = 1;
    float mTouchAmount = 0, mTouchRest = 1;
    // The weights and colour of the mode in force, chosen in PreApply.
    Tint mTint = {0, 0, 0, 0, 1};
    TintBlend::SBlend mBlend;

    static TintBlend::SBlend BlendOf(const Tint& t);
};
