#pragma once

#include "SemaroCore/Filters/IFilter.h"

#include <cstdint>
#include <memory>

// Second local-contrast iteration, driven by SemaroLevel2Value. Also
// publishes whether the image is too sharp for it and the lightness it used.
class CSem_II_Iter : public IFilter
{
public:
    CSem_II_Iter(CUserParams* params, CARGBPlane* input, CARGBPlane* output);
    ~CSem_II_Iter() override;

    bool PreApply() override;
    bool ApplyRow(unsigned y) override;
    bool PostApply() override;

    float dEpsilon2 = 0;

private:
    std::unique_ptr<float[]> mNeighbourWeights;
    std::unique_ptr<float[]> mNormaliserWeights;
    // The tanh law at the gain of a full window, by value and window sum.
    std::unique_ptr<uint8_t[]> mInteriorValues;
    // Whether full windows go eight at a time.
    bool mWide = false;
};
