#include "SemaroCore/Filters/CMedian_Salt_Pepper.h"

#include "SemaroCore/Filters/PixelMath.h"
#include "SemaroCore/Filters/PixelMath.h"
#include "Utility/CARGBPlane.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

#include <algorithm>

namespace {

const char kSource[] = "SemaroCore/Filters/CMedian_Salt_Pepper";
constexpr int kCancelLine = 52;

constexpr int kRadius = 1;
// The window's upper bounds are exclusive: at most 2r x 2r pixels.
constexpr int kWindowCapacity = (2 * kRadius) * (2 * kRadius);
constexpr float kDarkMiddleFactor = 0.5f;
constexpr int kDarkestSpot = 100;   // a pixel of luma 100 or less is never a spot
constexpr int kExhausted = 255;

// floor(n / 2) + 1 passes, each taking the smallest value below 255 and
// marking it 255; the value of the last pass.
int MedianByPasses(int* values, int n)
{
    int value = kExhausted;
    for (int pass = 0; pass < n / 2 + 1; ++pass) {
        int smallest = -1;
        for (int i = 0; i < n; ++i)
            if (values[i] < kExhausted && (smallest < 0 || values[i] < values[smallest]))
                smallest = i;
        if (smallest < 0) {
            value = kExhausted;
        } else {
            value = values[smallest];
            values[smallest] = kExhausted;
        }
    }
    return value;
}

} // namespace

CMedian_Salt_Pepper::CMedian_Salt_Pepper(CUserParams* params, CARGBPlane* input, CARGBPlane* output)
    : IFilter(params, input, output, "CMedian_Salt_Pepper")
{
}

bool CMedian_Salt_Pepper::PreApply()
{
    const CUserParams& p = *mParams;
    if (!p.SaltPepperEnabled || p.Switch_TOO_SHARP)
        return false;
    Log(4, "Applying CMedian_Salt_Pepper filter from plane at 0x" SEMARO_PTR_FMT " to plane at 0x" SEMARO_PTR_FMT
           "...",
        SemaroPtr(mInput), SemaroPtr(mOutput));

    mRadius = kRadius;
    mSpotFactor = 2 - PixelMath::SliderInRange(p.SaltPepperValue) * 1.9f / 1000;
    mThresholdFactor = p.Dark_middle ? kDarkMiddleFactor : mSpotFactor;

    // Rows 1 .. H - 2; an image of fewer than three rows has none.
    mFirstRow = 1;
    mEndRow = static_cast<uint32_t>(std::max(mInput->mHeight - 1, 1));
    mVertStep = 1;
    return true;
}

bool CMedian_Salt_Pepper::ApplyRow(unsigned y)
{
    BeginRow(y, kSource, kCancelLine);
    const int width = mInput->mWidth;
    const int row = static_cast<int>(y);
    const int rowFrom = std::max(row - mRadius, 0);
    const int rowTo = std::min(row + mRadius, mInput->mHeight - 1);
    const uint8_t* inR = mInput->mRed;
    const uint8_t* inG = mInput->mGreen;
    const uint8_t* inB = mInput->mBlue;
    for (int x = 1; x < width - 1; ++x) {
        const int colFrom = std::max(x - mRadius, 0);
        const int colTo = std::min(x + mRadius, width - 1);
        int luma[kWindowCapacity];
        int n = 0;
        int sum = 0;
        for (int rho = rowFrom; rho < rowTo; ++rho)
            for (int c = colFrom; c < colTo; ++c) {
                const size_t i = static_cast<size_t>(width) * rho + c;
                luma[n] = PixelMath::Luma(inR[i], inG[i], inB[i]);
                sum += luma[n];
                ++n;
            }
        const float mean = static_cast<float>(sum) / static_cast<float>(n);
        const int median = MedianByPasses(luma, n);

        const size_t i = static_cast<size_t>(width) * row + x;
        int r = inR[i];
        int g = inG[i];
        int b = inB[i];
        const int lumaCentre = PixelMath::Luma(r, g, b);
        const int threshold = static_cast<int>(mean * mThresholdFactor);
        if (lumaCentre > threshold && lumaCentre > kDarkestSpot) {
            const float k = static_cast<float>(median * 3) / static_cast<float>(r + g + b);
            r = static_cast<int>(r * k);
            g = static_cast<int>(g * k);
            b = static_cast<int>(b * k);
            PixelMath::RescaleOverflow(r, g, b);
        }
        mOutput->mRed[i] = static_cast<uint8_t>(r);
        mOutput->mGreen[i] = static_cast<uint8_t>(g);
        mOutput->mBlue[i] = static_cast<uint8_t>(b);
    }
    return true;
}

bool CMedian_Salt_Pepper::PostApply()
{
    LogLeave(4, "CMedian_Salt_Pepper Filter complete.");
    return true;
}
