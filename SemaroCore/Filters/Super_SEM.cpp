#include "SemaroCore/Filters/Super_SEM.h"

#include "Utility/CARGBPlane.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

#include <algorithm>

namespace {

const char kSource[] = "SemaroCore/Filters/Super_SEM";
constexpr int kCancelLine = 74;

// Turns a window sum of R + G + B into a sum of pixel intensities.
constexpr float kDenominator = 3.0f;
// The smoothed sum is divided by 20 rather than by the weights' sum
// (19.6237803), which darkens a smoothed area slightly.
constexpr float kSmoothedDivisor = 20;
// Tolerated mean colour distance per unit of intensity: level × 0.3 + 0.05,
// from 5 % at slider 0 to 35 % at 1000.
constexpr double kLevelSlope = 0.3;
constexpr float kLevelOffset = 0.05f;

} // namespace

Super_SEM::Super_SEM(CUserParams* params, CARGBPlane* input, CARGBPlane* output)
    : IFilter(params, input, output, "Super_SEM")
{
}

Super_SEM::~Super_SEM() = default;

std::unique_ptr<float[]> Super_SEM::MakeWeights()
{
    auto w = std::make_unique<float[]>(kWeightCount);
    for (int i = 0; i < kWeightCount; ++i) {
        const float e = static_cast<float>(std::exp(static_cast<double>(static_cast<float>(i) / 6.25f)));
        w[i] = static_cast<float>(1.0 / (e * 0.72));
    }
    return w;
}

std::unique_ptr<float[]> Super_SEM::MakeDistanceTable()
{
    auto table = std::make_unique<float[]>(kMaxSquaredDistance + 1);
    for (int n = 0; n <= kMaxSquaredDistance; ++n)
        table[n] = ColourDistance(n);
    return table;
}

bool Super_SEM::PreApply()
{
    const CUserParams& p = *mParams;
    Log(4, "Applying Super_SEM filter from plane at 0x" SEMARO_PTR_FMT " to plane at 0x" SEMARO_PTR_FMT "...",
        SemaroPtr(mInput), SemaroPtr(mOutput));
    const int W = mInput->mWidth;
    const int H = mInput->mHeight;
    if (!p.SemaroLevel3Enabled || !(H - kRadius > 2) || !(W - kRadius > 2))
        return false;

    Log(4, "Gauss_denominator%f", kDenominator);
    mDenominator = kDenominator;
    mWeights = MakeWeights();
    mDistances = MakeDistanceTable();
    mSmoothingLevel = p.SemaroLevel3Value / 1000;
    mThreshold = mSmoothingLevel * kLevelSlope + kLevelOffset;

    int k = 0;
    for (int dy = -kRadius; dy <= kRadius; ++dy)
        for (int dx = -kRadius; dx <= kRadius; ++dx, ++k) {
            mWindowWeights[k] = mWeights[dx * dx + dy * dy];
            mWindowOffsets[k] = static_cast<std::ptrdiff_t>(dy) * W + dx;
        }

    // Images of 5 or 6 rows have no row to smooth; the range stays empty
    // rather than running backwards.
    mFirstRow = kRadius + 1;
    mEndRow = static_cast<uint32_t>(std::max(H - kRadius - 1, kRadius + 1));
    return true;
}

bool Super_SEM::ApplyRow(unsigned y)
{
    BeginRow(y, kSource, kCancelLine);
    const int W = mInput->mWidth;
    const uint8_t* R = mInput->mRed;
    const uint8_t* G = mInput->mGreen;
    const uint8_t* B = mInput->mBlue;
    const size_t row = static_cast<size_t>(W) * y;
    for (int x = kRadius + 1; x < W - kRadius - 1; ++x) {
        const size_t c = row + x;
        const int r0 = R[c], g0 = G[c], b0 = B[c];
        float smoothR = 0, smoothG = 0, smoothB = 0, distance = 0;
        int intensity = 0;
        for (int k = 0; k < kWindowSize; ++k) {
            const size_t i = c + mWindowOffsets[k];
            const int r = R[i], g = G[i], b = B[i];
            smoothR += mWindowWeights[k] * r;
            smoothG += mWindowWeights[k] * g;
            smoothB += mWindowWeights[k] * b;
            // Whole-number differences: their squares add up exactly, so
            // the table holds the very root of the single-precision sum.
            distance += mDistances[(r0 - r) * (r0 - r) + (g0 - g) * (g0 - g) + (b0 - b) * (b0 - b)];
            intensity += r + g + b;
        }
        const float brightness = static_cast<float>(intensity) / mDenominator;
        // An all-black window (0 / 0) is left as it is.
        if (brightness > 0 && distance / brightness < mThreshold) {
            mOutput->mRed[c] = static_cast<uint8_t>(static_cast<int>(smoothR / kSmoothedDivisor));
            mOutput->mGreen[c] = static_cast<uint8_t>(static_cast<int>(smoothG / kSmoothedDivisor));
            mOutput->mBlue[c] = static_cast<uint8_t>(static_cast<int>(smoothB / kSmoothedDivisor));
        }
    }
    return true;
}

bool Super_SEM::PostApply()
{
    mWeights.reset();
    mDistances.reset();
    Log(4, "Blur Filter complete.");
    return true;
}
