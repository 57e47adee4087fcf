#pragma once

#include <cstdint>

class CARGBPlane;

// The gamma law of the gamma filters and of the perceptual middle level: a
// channel value c becomes trunc(255 (c / 255)^(1 / gamma)), and 0 when c is 0
// or gamma is not above 0. The law depends on one 8-bit value, so a step
// builds it once as a 256-entry table with the law's own arithmetic.
class CGammaTable
{
public:
    // The law itself, without the table.
    static int Law(int c, float gamma);

    void Build(float gamma);
    uint8_t operator[](int c) const { return mTable[c]; }

    // Row y of the input through the table into row y of the output, all
    // three channels.
    void ApplyRow(const CARGBPlane& input, CARGBPlane& output, unsigned y) const;

private:
    uint8_t mTable[256] = {};
};
