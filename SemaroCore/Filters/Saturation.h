#pragma once

#include "SemaroCore/Filters/IFilter.h"

#include <cstdint>

// Changes colour saturation in HSV space or, in a narrow band of the slider,
// damps the channels below the image's dominant one; then restores the
// image's mean brightness.
class Saturation : public IFilter
{
public:
    Saturation(CUserParams* params, CARGBPlane* input, CARGBPlane* output);

    bool PreApply() override;
    bool ApplyRow(unsigned y) override;
    bool PostApply() override;

    // Band mode: one value c of a channel whose mean mc is below the largest
    // mean max, damped by up to spread x beta around its own mean.
    static int BandValue(int c, float mc, float max, float spread, float beta, float width);
    // HSV mode: the pixel with its saturation raised (boost) or lowered by
    // alfa.
    static void HsvPixel(int& r, int& g, int& b, float alfa, bool boost);

    float alfa = 1.0f;
    bool mBand = false;
    float beta = 0.0f;
    int mStep = 5;
    float mean_in = 0.0f;
    float mR = 0.0f, mG = 0.0f, mB = 0.0f;
    float mMax = 0.0f, mMiddle = 0.0f, mMin = 0.0f;
    float mSpreadMaxMin = 0.0f, mSpreadMaxMiddle = 0.0f;
    float mBandWidth = 11.0f;
    // The brightness ratio the restore applied (1 when it could not run).
    double mRatio = 1.0;

private:
    // trunc(SaturationValue), which picks the mode.
    int mValue = 0;
    bool mUseBand = false;
    uint8_t mBandTable[3][256] = {};
};
