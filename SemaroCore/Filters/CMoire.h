#pragma once

#include "SemaroCore/Filters/IFilter.h"

// For every pixel, a weighted local mean of the processed image in which
// each neighbour counts with the smaller of its own and the centre's value;
// where that mean departs by more than 15 from the unprocessed pixel in all
// three channels, the unprocessed pixel comes back.
class CMoire : public IFilter
{
public:
    static constexpr int kRadius = 2;
    static constexpr int kWeightCount = 2 * kRadius * kRadius + 1;   // squared distances 0 .. 8
    // Every window pixel takes part; the weight table covers each of their
    // squared distances, and 5 x 5 reads per pixel are cheap.
    static constexpr int kSamplingStep = 1;
    static constexpr int kWindowSide = 2 * kRadius + 1;
    static constexpr int kWindowSize = kWindowSide * kWindowSide;

    CMoire(CUserParams* params, CARGBPlane* input, CARGBPlane* output);

    bool PreApply() override;
    bool ApplyRow(unsigned y) override;
    bool PostApply() override;

    // w[q] for a squared pixel distance q; valid after PreApply.
    float Weight(int q) const { return mWeights[q]; }

private:
    // The law for one pixel, its window cut at the borders.
    void FilterPixel(int x, int y);

    int32_t mSamplingStep = kSamplingStep;
    // Nine floats live in the object: nothing to allocate, nothing to fail.
    float mWeights[kWeightCount] = {};
    const CARGBPlane* mOriginal = nullptr;

    // Where the window is whole, eight pixels at once: each window
    // position's weight and offset in row-major order, and the sum of the
    // weights in that order.
    bool mWide = false;
    float mWindowWeights[kWindowSize] = {};
    std::ptrdiff_t mWindowOffsets[kWindowSize] = {};
    float mWholeWindowWeight = 0;
};
