#include "SemaroCore/Filters/CDigital_Flash_Perceptual.h"

#include "Utility/CARGBPlane.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

#include <cmath>
#include <cstddef>

namespace {
const char kSrc[] = "SemaroCore/Filters/CDigital_Flash_Perceptual";
// The slider's full scale: at 1000 the strength is the analyzer's own, which
// it caps at 70, so the per-pixel strength stays well below 101.
constexpr float kFlashStrengthDivisor = 1000;
constexpr float kBlendThreshold = 700;
constexpr int kLevels = 256;

float FiniteOrZero(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}
} // namespace

CDigital_Flash_Perceptual::CDigital_Flash_Perceptual(CUserParams* params, CARGBPlane* input, CARGBPlane* output)
    : IFilter(params, input, output, "CDigital_Flash_Perceptual")
{
}

float CDigital_Flash_Perceptual::Weight(float Y, float mL)
{
    if (Y >= mL)
        return static_cast<float>(1 / std::cosh(static_cast<double>((mL - Y) / 20)));
    // Below the mean the weight turns negative some 23 levels down, which
    // lifts the deep shadows a little.
    return static_cast<float>((1 / std::cosh(static_cast<double>((mL - Y) / 40)) - 0.85) / 0.915);
}

int CDigital_Flash_Perceptual::FlashValue(int c, float sigma, float mL)
{
    float v;
    if (c < mL + 1) {
        v = c - (mL - c) * sigma / (101 - sigma);
        if (v < 0)
            v = 0;
    } else {
        v = c + (c - mL) * sigma / (101 - sigma);
        if (v > 255)
            v = 255;
    }
    return static_cast<int>(std::floor(v));
}

bool CDigital_Flash_Perceptual::PreApply()
{
    const CUserParams& p = *mParams;
    if (!p.DigitalFlashEnabled)
        return false;
    Log(4, "Applying CDigital_Flash_Perceptual filter from plane at 0x" SEMARO_PTR_FMT
           " to plane at 0x" SEMARO_PTR_FMT "...",
        SemaroPtr(mInput), SemaroPtr(mOutput));
    Log(4, "CDigital_Flash_Perceptual 1st Condition matched.");

    // Reading the original past its end would be worse than not flashing.
    mHost = OriginalPlane();
    if (!mHost || mHost->mWidth != mInput->mWidth || mHost->mHeight != mInput->mHeight) {
        Log(1, "CDigital_Flash_Perceptual: the original image does not match the input plane.");
        return false;
    }

    mFlashHigh = 0;
    mFlashLow = 0;
    // Highlights with a colour cast get no flash; nor does an image without
    // a mean brightness to push away from.
    if (p.m_Histo_Light_Exception == 0 && std::isfinite(p.m_OriginalLuma)) {
        mFlashHigh = FiniteOrZero(p.m_P_C_H_C_F_H * p.mDigital_Flash_Value / kFlashStrengthDivisor);
        mFlashLow = FiniteOrZero(p.m_P_C_H_C_F_L * p.mDigital_Flash_Value / kFlashStrengthDivisor);
    }
    mL = 0;
    if (mFlashLow != 0 || mFlashHigh != 0) {
        Log(4, "CDigital_Flash_Perceptual 2nd Condition matched.");
        mL = p.m_OriginalLuma;
    }
    for (int sum = 0; sum < 766; ++sum)
        mWeight[sum] = Weight(static_cast<float>(sum) / 3, mL);

    double k = 0;
    if (p.DigitalFlashEnabled && p.mDigital_Flash_Value > kBlendThreshold)
        k = (p.mDigital_Flash_Value / 1000 - 0.7) / 0.3;
    const double a = k / 5 + 1.1;
    mAlpha = static_cast<float>(p.mFade_Value / 1000 * a);
    mBeta = 1 - mAlpha;
    if (mBeta <= 0)
        mBeta = 0;
    if (mAlpha > 1) {
        mAlpha = 1;
        mBeta = 0;
    }

    // The flash value depends on the channel value and, through the
    // weight, on the channel sum; the blend on the original value and the
    // flash value.
    const float low = mFlashLow, high = mFlashHigh, mean = mL;
    mFlash.Build([this, low, high, mean](int sum, int c) {
        const float sigma = mWeight[sum] * (c >= mean ? high : low);
        return FlashValue(c, sigma, mean);
    });
    mBlend = std::make_unique<uint8_t[]>(kLevels * kLevels);
    for (int host = 0; host < kLevels; ++host)
        for (int flash = 0; flash < kLevels; ++flash)
            mBlend[host * kLevels + flash] = static_cast<uint8_t>(static_cast<int>(host * mAlpha + flash * mBeta));
    return true;
}

bool CDigital_Flash_Perceptual::ApplyRow(unsigned y)
{
    BeginRow(y, kSrc, __LINE__);
    const size_t begin = static_cast<size_t>(mInput->mWidth) * y;
    const int width = mInput->mWidth;
    const uint8_t* __restrict in[3] = {mInput->mRed + begin, mInput->mGreen + begin, mInput->mBlue + begin};
    const uint8_t* __restrict host[3] = {mHost->mRed + begin, mHost->mGreen + begin, mHost->mBlue + begin};
    uint8_t* __restrict out[3] = {mOutput->mRed + begin, mOutput->mGreen + begin, mOutput->mBlue + begin};
    const uint8_t* __restrict flash = mFlash.ofSum(0);
    const uint8_t* __restrict blend = mBlend.get();
    for (int x = 0; x < width; ++x) {
        const int r = in[0][x], g = in[1][x], b = in[2][x];
        const size_t base = static_cast<size_t>(r + g + b) * kLevels;
        out[0][x] = blend[host[0][x] * kLevels + flash[base + r]];
        out[1][x] = blend[host[1][x] * kLevels + flash[base + g]];
        out[2][x] = blend[host[2][x] * kLevels + flash[base + b]];
    }
    return true;
}

bool CDigital_Flash_Perceptual::PostApply()
{
    mFlash.release();
    mBlend.reset();
    Log(4, "CDigital_Flash_Perceptual filter complete.");
    return true;
}
