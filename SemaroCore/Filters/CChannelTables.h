#pragma once

#include <cstdint>

class CARGBPlane;

// The three per-channel tables of a law that depends on one channel value
// only but whose results may pass 255, in which case the pixel's three
// results go through the overflow rescale (the other pixels keep the low 8
// bits of their results). When no entry passes 255 the rescale can never
// act, and the rows take byte tables instead.
class CChannelTables
{
public:
    void Set(const int* red, const int* green, const int* blue);

    bool mayOverflow() const { return mMayOverflow; }
    // Row y of the input through the tables into row y of the output.
    void MapRow(const CARGBPlane& input, CARGBPlane& output, unsigned y) const;

private:
    int32_t mValues[3][256] = {};
    uint8_t mBytes[3][256] = {};
    bool mMayOverflow = false;
};
