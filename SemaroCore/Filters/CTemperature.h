#pragma once

#include "SemaroCore/Filters/IFilter.h"

#include <cstdint>

// Shifts the colour balance toward a chosen colour temperature while keeping
// each pixel's channel sum.
class CTemperature : public IFilter
{
public:
    CTemperature(CUserParams* params, CARGBPlane* input, CARGBPlane* output);

    bool PreApply() override;
    bool ApplyRow(unsigned y) override;
    bool PostApply() override;

    static constexpr int kTableSize = 17;
    // Evenly spaced in reciprocal temperature.
    static const int kKelvinTable[kTableSize];
    // The cubic coefficient a of the chromaticity polynomials (x gets a T^3,
    // y gets -a/2 T^3).
    static const float kCubic;

    // 0..1000 onto 2000..10000 K.
    static int KelvinOf(float sliderValue);
    // The interval of the table that holds the temperature; 0 when none.
    static int IndexOf(int kelvin);

    struct Weights
    {
        float r, g, b;
    };
    // The share of each channel in the target colour at index t, for a pixel
    // whose channels add up to sum.
    static Weights WeightsFor(int t, int sum);
    // One pixel at index t, straight from the arithmetic.
    static void MapPixel(int t, int& r, int& g, int& b);

    int T = 0;
    // Whether the rows take eight pixels at once (set in PreApply when the
    // processor can; clearing it afterwards selects the plain rows).
    bool mWide = false;

private:
    static void Shift(const Weights& w, int& r, int& g, int& b);
    int WideRow(const uint8_t* inR, const uint8_t* inG, const uint8_t* inB, uint8_t* outR, uint8_t* outG,
                uint8_t* outB, int count) const;

    static constexpr int kSums = 3 * 255 + 1;
    // The weights depend on the pixel only through its channel sum.
    Weights mWeights[kSums] = {};
};
