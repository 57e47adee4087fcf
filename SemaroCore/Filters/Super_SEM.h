#pragma once

#include "SemaroCore/Filters/IFilter.h"

#include <cmath>
#include <cstddef>
#include <memory>

// Selective smoothing after the local-contrast iterations: where the colour
// varies little compared with the brightness, the pixel becomes a 5 x 5
// Gaussian average, which removes the noise the contrast gain amplified.
// Edges and texture are left alone.
class Super_SEM : public IFilter
{
public:
    static constexpr int kRadius = 2;
    static constexpr int kWindowSide = 2 * kRadius + 1;
    static constexpr int kWindowSize = kWindowSide * kWindowSide;
    // One weight per squared distance 0 .. 2 radius², plus a spare.
    static constexpr int kWeightCount = 2 * kRadius * kRadius + 2;
    // Squared colour distances are whole numbers up to 3 × 255².
    static constexpr int kMaxSquaredDistance = 3 * 255 * 255;

    Super_SEM(CUserParams* params, CARGBPlane* input, CARGBPlane* output);
    ~Super_SEM() override;

    bool PreApply() override;
    bool ApplyRow(unsigned y) override;
    bool PostApply() override;

    // w[i] = 1 / (exp(i / 6.25) × 0.72) by squared distance i.
    static std::unique_ptr<float[]> MakeWeights();
    // The colour distance of a squared distance n: sqrt in double of n,
    // rounded to single precision.
    static float ColourDistance(int n)
    {
        return static_cast<float>(std::sqrt(static_cast<double>(n)));
    }
    // ColourDistance(n) for every n in 0 .. kMaxSquaredDistance.
    static std::unique_ptr<float[]> MakeDistanceTable();

private:
    float mDenominator = 0;
    float mSmoothingLevel = 0;
    // Smoothed where colour distance / brightness falls below this.
    double mThreshold = 0;
    std::unique_ptr<float[]> mWeights;
    std::unique_ptr<float[]> mDistances;
    // Per window position in row-major order: its weight and its offset
    // from the centre in the channel arrays.
    float mWindowWeights[kWindowSize] = {};
    std::ptrdiff_t mWindowOffsets[kWindowSize] = {};
};
