/*
 * Sums the colour distances between sampled pixels and their 3 x 3 surroundings into
 * mParams->mSum_Color. PreApply zeroes that total, picks the sampling step and allocates one slot
 * per sampled row. ApplyRow writes only its own slot, so rows need no lock around the sums.
 * PostApply adds the slots and must run after the last row.
 */
#include "SemaroCore/Filters/Sharp_Smart.h"

#include "SemaroCore/Histograms/HistoSampling.h"
#include "SemaroCore/Histograms/HistoStep.h"
#include "Utility/CARGBPlane.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

#include <algorithm>
#include <cmath>

namespace {

const char kSource[] = "SemaroCore/Filters/Sharp_Smart";
constexpr int kCancelLine = 64;

// The squared difference of one channel, in single precision, truncated.
inline int SquaredDifference(int a, int b)
{
    const float d = static_cast<float>(a - b);
    return static_cast<int>(d * d);
}

} // namespace

Sharp_Smart::Sharp_Smart(CUserParams* params, CARGBPlane* input, CARGBPlane* output)
    : IFilter(params, input, output, "Sharp_Smart")
{
}

bool Sharp_Smart::PreApply()
{
    Log(4, "Applying Sharp_Smart filter from plane at 0x" SEMARO_PTR_FMT " to plane at 0x" SEMARO_PTR_FMT "...",
        SemaroPtr(mInput), SemaroPtr(mOutput));
    const float pixels = static_cast<float>(mInput->ImageSize);
    Log(4, "Size_Factor: %f", std::sqrt(pixels));
    mParams->mSum_Color = 0;

    Histo_Step = HistoSamplingStep(mInput->mWidth, mInput->mHeight);
    Log(4, "Histo_Step %d", Histo_Step);
    HistoSampling::SetSampledRows(*this, mInput->mHeight, Histo_Step);

    mPixelCount = pixels;
    // ApplyRow finds its slot as y / Histo_Step, so this length must match the row range set just
    // above.
    mRowSums.assign((mEndRow - mFirstRow) / mVertStep, 0.0);
    return true;
}

bool Sharp_Smart::ApplyRow(unsigned y)
{
    BeginRow(y, kSource, kCancelLine);
    const CARGBPlane& in = *mInput;
    const int w = in.mWidth;
    const int step = Histo_Step;
    // Clamping drops neighbours outside the image, so a corner sample compares with 4 pixels,
    // itself included, not 9.
    const int top = std::max(static_cast<int>(y) - 1, 0);
    const int bottom = std::min(static_cast<int>(y) + 1, in.mHeight - 1);
    const size_t row = static_cast<size_t>(w) * y;
    double partial = 0;
    // With w = 100 and a step of 5, x runs from 0 to 90, which gives 19 samples; the last step
    // columns are never centres.
    for (int x = 0; x < w - step; x += step) {
        const int r = in.mRed[row + x], g = in.mGreen[row + x], b = in.mBlue[row + x];
        const int left = std::max(x - 1, 0);
        const int right = std::min(x + 1, w - 1);
        for (int ny = top; ny <= bottom; ++ny) {
            const size_t nrow = static_cast<size_t>(w) * ny;
            for (int nx = left; nx <= right; ++nx) {
                const size_t j = nrow + nx;
                const int sum = SquaredDifference(r, in.mRed[j]) + SquaredDifference(g, in.mGreen[j]) +
                                SquaredDifference(b, in.mBlue[j]);
                const float distance = std::sqrt(static_cast<float>(sum));
                // The divisor comes from ImageSize, not from the number of samples taken.
                partial += distance / mPixelCount;
            }
        }
    }
    mRowSums[y / static_cast<unsigned>(step)] = partial;
    return true;
}

bool Sharp_Smart::PostApply()
{
    for (double partial : mRowSums)
        mParams->mSum_Color += partial;
    mRowSums.clear();
    mRowSums.shrink_to_fit();
    Log(4, "mSum_Color %f", mParams->mSum_Color);
    Log(4, "Sharp_Smart Noise Filter complete.");
    return true;
}
