#pragma once

#include "SemaroCore/Filters/CChannelTables.h"
#include "SemaroCore/Filters/IFilter.h"

#include <cstdint>
#include <memory>

// Changes colour saturation in HSV space or, in a narrow band of the slider,
// damps the channels below the image's dominant one; then restores the
// image's mean brightness.
class Saturation : public IFilter
{
public:
    Saturation(CUserParams* params, CARGBPlane* input, CARGBPlane* output);
    ~Saturation() override;

    bool PreApply() override;
    bool ApplyRow(unsigned y) override;
    bool PostApply() override;

    // Band mode: one value c of a channel whose mean mc is below the largest
    // mean max, damped by up to spread x beta around its own mean.
    static int BandValue(int c, float mc, float max, float spread, float beta, float width);
    // HSV mode: the pixel with its saturation raised (boost) or lowered by
    // alfa.
    static void HsvPixel(int& r, int& g, int& b, float alfa, bool boost);
    // The new saturation S' of HSV mode, which depends on the pixel only
    // through its largest value and its spread (largest - smallest).
    static float HsvNewSaturation(int largest, int spread, float alfa, bool boost);
    // HSV mode with S' given: the hue and the value come from the pixel.
    static void HsvPixelWith(int& r, int& g, int& b, float newSaturation);

    // The brightness restore: the value times the ratio in single
    // precision, truncated (capped so that no int overflows).
    static int RestoredValue(int v, float ratio);

    float alfa = 1.0f;
    bool mBand = false;
    float beta = 0.0f;
    int mStep = 5;
    float mean_in = 0.0f;
    float mR = 0.0f, mG = 0.0f, mB = 0.0f;
    float mMax = 0.0f, mMiddle = 0.0f, mMin = 0.0f;
    float mSpreadMaxMin = 0.0f, mSpreadMaxMiddle = 0.0f;
    float mBandWidth = 11.0f;
    // The brightness after the change, on the restore's grid (0 without
    // samples), and the ratio the restore applied (1 when it could not run).
    float mean_out = 0.0f;
    float mRatio = 1.0f;
    // Whether the HSV rows take eight pixels at once (set in PreApply when
    // the processor can; clearing it afterwards selects the plain rows).
    bool mWide = false;

private:
    // The law of the rows before the restore, from the tables.
    void ChangePixel(int& r, int& g, int& b) const;
    int HsvRowWide(const uint8_t* inR, const uint8_t* inG, const uint8_t* inB, uint8_t* outR, uint8_t* outG,
                   uint8_t* outB, int count, bool restore) const;

    // trunc(SaturationValue), which picks the mode.
    int mValue = 0;
    bool mUseBand = false;
    bool mRestore = false;
    uint8_t mBandTable[3][256] = {};
    // HSV mode: V and trunc(255 V) by largest value; S' and trunc(255 p)
    // by largest value and spread, [largest][spread].
    float mValueOf[256] = {};
    int32_t mIntValueOf[256] = {};
    std::unique_ptr<float[]> mNewSaturation;
    std::unique_ptr<int32_t[]> mIntP;
    // The restore of each value.
    int32_t mRestored[256] = {};
    // Band mode: each channel's band value, restored.
    CChannelTables mBandRestored;
};
