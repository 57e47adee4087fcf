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
    // What the rows take instead: the single-precision root, which is the
    // same number for every whole n up to 3 × 255² (a double root rounded
    // once to single precision cannot differ from the correctly rounded
    // single root), and four of them come in one instruction.
    static float RowColourDistance(int n) { return std::sqrt(static_cast<float>(n)); }

private:
    // The law for one pixel at (x, y), straight from the description.
    void SmoothPixel(size_t centre);
    // Four neighbouring pixels at once with the same per-pixel order of
    // operations, so each lane gives the bits SmoothPixel gives.
    void SmoothFourPixels(size_t centre);
    void SmoothEightPixels(size_t centre);
    void Store(size_t centre, float distance, int intensity, float smoothR, float smoothG, float smoothB);

    // Whether the processor takes eight lanes at once.
    bool mWide = false;
    float mDenominator = 0;
    float mSmoothingLevel = 0;
    // Smoothed where colour distance / brightness falls below this.
    double mThreshold = 0;

    std::unique_ptr<float[]> mWeights;
    // Per window position in row-major order: its weight and its offset
    // from the centre in the channel arrays.
    float mWindowWeights[kWindowSize] = {};
    std::ptrdiff_t mWindowOffsets[kWindowSize] = {};
};
