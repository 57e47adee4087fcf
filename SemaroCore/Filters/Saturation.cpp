#include "SemaroCore/Filters/Saturation.h"

#include "SemaroCore/Filters/PixelMath.h"
#include "SemaroCore/Histograms/HistoStep.h"
#include "Utility/CARGBPlane.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>

#include <algorithm>
#include <cmath>

namespace {
const char kSrc[] = "SemaroCore/Filters/Saturation";

// The restore's products are capped here so that a huge ratio (an almost
// black result) cannot overflow an int; the overflow rescale then maps the
// largest channel to 254 as it would without the cap.
constexpr double kLargestProduct = 1e9;

// Mean of (R + G + B) / 3 over the grid of step s, rows y < rowEnd and
// columns x < colEnd, in double precision; count receives the samples.
double GridMean(const CARGBPlane& plane, int s, int rowEnd, int colEnd, long long& count, double* means = nullptr)
{
    double sum = 0, sumR = 0, sumG = 0, sumB = 0;
    count = 0;
    for (int y = 0; y < rowEnd; y += s)
        for (int x = 0; x < colEnd; x += s) {
            const size_t i = static_cast<size_t>(plane.mWidth) * y + x;
            const int r = plane.mRed[i];
            const int g = plane.mGreen[i];
            const int b = plane.mBlue[i];
            sum += (r + g + b) / 3.0;
            sumR += r;
            sumG += g;
            sumB += b;
            ++count;
        }
    if (count == 0) {
        if (means)
            means[0] = means[1] = means[2] = 0;
        return 0;
    }
    if (means) {
        means[0] = sumR / count;
        means[1] = sumG / count;
        means[2] = sumB / count;
    }
    return sum / count;
}
} // namespace

Saturation::Saturation(CUserParams* params, CARGBPlane* input, CARGBPlane* output)
    : IFilter(params, input, output, "Saturation")
{
}

int Saturation::BandValue(int c, float mc, float max, float spread, float beta, float width)
{
    const float v = static_cast<float>(c);
    const float d = (v - mc) / width;
    double q = (max - v) / (0.025 * mc);
    // 0 / 0 (a channel mean of 0 and a value at the largest mean): the value
    // sits on the largest mean, as when the distance is 0.
    if (std::isnan(q))
        q = 0;
    const double e = 1 + std::tanh(q);
    const double w = 1 / std::cosh(static_cast<double>(d));
    float out = static_cast<float>(v - w * e * spread * beta / 2);
    if (out < 0)
        out = 0;
    return static_cast<int>(out);
}

void Saturation::HsvPixel(int& r, int& g, int& b, float alfa, bool boost)
{
    const float R = static_cast<float>(r);
    const float G = static_cast<float>(g);
    const float B = static_cast<float>(b);
    const float mx = std::max(R, std::max(G, B));
    const float mn = std::min(R, std::min(G, B));
    const float V = mx / 255;
    const float delta = mx - mn;
    const float S = mx == 0 ? 0.0f : delta / mx;
    float H = 0;
    if (S != 0) {
        if (R == mx)
            H = (G - B) * 60 / delta;
        else if (G == mx)
            H = (B - R) * 60 / delta + 120;
        else
            H = (R - G) * 60 / delta + 240;
        if (H < 0)
            H += 360;
    }

    float S2;
    if (boost) {
        S2 = static_cast<float>(S + alfa * (1 / std::cosh(static_cast<double>((255 - 255 * S) / 120))) /
                                        ((2 - S) * (2 - S)));
        if (S2 > 1)
            S2 = 1;
    } else {
        S2 = S - S * alfa;
    }

    if (S2 == 0) {
        r = g = b = static_cast<int>(V * 255);
        return;
    }
    if (H == 360)
        H = 0;
    const float h = H / 60;
    const int sector = static_cast<int>(std::floor(h));
    const float f = h - sector;
    const float p = V * (1 - S2);
    const float q = V * (1 - f * S2);
    const float t = V * (1 - (1 - f) * S2);
    float R2, G2, B2;
    switch (sector) {
    case 0: R2 = V; G2 = t; B2 = p; break;
    case 1: R2 = q; G2 = V; B2 = p; break;
    case 2: R2 = p; G2 = V; B2 = t; break;
    case 3: R2 = p; G2 = q; B2 = V; break;
    case 4: R2 = t; G2 = p; B2 = V; break;
    default: R2 = V; G2 = p; B2 = q; break;
    }
    r = static_cast<int>(R2 * 255);
    g = static_cast<int>(G2 * 255);
    b = static_cast<int>(B2 * 255);
}

bool Saturation::PreApply()
{
    CUserParams& p = *mParams;
    Log(4, "Applying Saturation filter from plane at 0x" SEMARO_PTR_FMT " to plane at 0x" SEMARO_PTR_FMT "...",
        SemaroPtr(mInput), SemaroPtr(mOutput));
    if (!p.SaturationEnabled)
        return false;
    Log(4, "CSaturation Condition matched.");

    const float value = p.SaturationValue;
    mValue = static_cast<int>(value);
    alfa = 1.0f;
    mBand = false;
    beta = 0.0f;
    if (mValue > 600) {
        alfa = static_cast<float>((value - 500) / 500 + 0.2);
    } else if (mValue < 500) {
        alfa = 1 - value / 500;
    } else {
        mBand = true;
        beta = (value - 500) / 200;
    }
    Log(4, " Saturation alfa: %f", static_cast<double>(alfa));

    const int width = mInput->mWidth;
    const int height = mInput->mHeight;
    mStep = HistoSamplingStep(width, height, false);
    Log(4, " Saturation Histo_Step %d", mStep);

    long long samples = 0;
    double means[3];
    mean_in = static_cast<float>(GridMean(*mInput, mStep, height - mStep, width - mStep, samples, means));
    mR = static_cast<float>(means[0]);
    mG = static_cast<float>(means[1]);
    mB = static_cast<float>(means[2]);

    // Ties go to red, then green, then blue; the smallest is taken from the
    // other two so that three equal means still name three channels.
    const float m[3] = {mR, mG, mB};
    int iMax = 0;
    for (int k = 1; k < 3; ++k)
        if (m[k] > m[iMax])
            iMax = k;
    int iMin = iMax == 0 ? 1 : 0;
    for (int k = iMin + 1; k < 3; ++k)
        if (k != iMax && m[k] < m[iMin])
            iMin = k;
    const int iMiddle = 3 - iMax - iMin;
    mMax = m[iMax];
    mMin = m[iMin];
    mMiddle = m[iMiddle];
    mSpreadMaxMin = mMax - mMin;
    mSpreadMaxMiddle = mMax - mMiddle;

    if ((p.SemaroLevelEnabled || p.SemaroLevel2Enabled) && !p.Switch_TOO_SHARP && p.Normal_Picture &&
        !p.Under_Exposed_Picture &&
        !(p.BilinearFilteringEnabled && p.SemaroLevelEnabled && p.SemaroLevel2Enabled && p.mFade_Enabled))
        mean_in = p.m_OriginalLuma0;
    Log(4, " Saturation mean_in %f", static_cast<double>(mean_in));

    mUseBand = mBand && value >= 500 && value <= 600;
    for (int k = 0; k < 3; ++k) {
        const float spread = k == iMiddle ? mSpreadMaxMiddle : mSpreadMaxMin;
        for (int v = 0; v < 256; ++v)
            mBandTable[k][v] =
                static_cast<uint8_t>(m[k] < mMax ? BandValue(v, m[k], mMax, spread, beta, mBandWidth) : v);
    }
    return true;
}

bool Saturation::ApplyRow(unsigned y)
{
    BeginRow(y, kSrc, __LINE__);
    const size_t begin = static_cast<size_t>(mInput->mWidth) * y;
    const size_t end = begin + static_cast<size_t>(mInput->mWidth);
    if (mUseBand) {
        for (size_t i = begin; i < end; ++i) {
            mOutput->mRed[i] = mBandTable[0][mInput->mRed[i]];
            mOutput->mGreen[i] = mBandTable[1][mInput->mGreen[i]];
            mOutput->mBlue[i] = mBandTable[2][mInput->mBlue[i]];
        }
        return true;
    }
    const bool boost = mValue > 500;
    for (size_t i = begin; i < end; ++i) {
        int r = mInput->mRed[i];
        int g = mInput->mGreen[i];
        int b = mInput->mBlue[i];
        HsvPixel(r, g, b, alfa, boost);
        mOutput->mRed[i] = static_cast<uint8_t>(r);
        mOutput->mGreen[i] = static_cast<uint8_t>(g);
        mOutput->mBlue[i] = static_cast<uint8_t>(b);
    }
    return true;
}

bool Saturation::PostApply()
{
    CARGBPlane& out = *mOutput;
    const int s = mStep;
    long long samples = 0;
    const double meanOut = GridMean(out, s, out.mHeight - s - 1, out.mWidth - s - 1, samples);
    // Without samples, or with a black result, there is no brightness to
    // restore from: the result stays as the rows left it.
    const bool restore = samples > 0 && meanOut > 0 && std::isfinite(mean_in);
    mRatio = restore ? mean_in / meanOut : 1.0;
    Log(4, " Saturation mean_out %f", meanOut);
    Log(4, " Saturation Radion_iso_Luma %f", mRatio);

    if (restore) {
        int scaled[256];
        for (int v = 0; v < 256; ++v)
            scaled[v] = static_cast<int>(std::min(v * mRatio, kLargestProduct));
        tbb::parallel_for(
            tbb::blocked_range<int>(0, out.mHeight, 1),
            [&out, &scaled](const tbb::blocked_range<int>& rows) {
                for (int y = rows.begin(); y != rows.end(); ++y) {
                    const size_t begin = static_cast<size_t>(out.mWidth) * y;
                    const size_t end = begin + static_cast<size_t>(out.mWidth);
                    for (size_t i = begin; i < end; ++i) {
                        int r = scaled[out.mRed[i]];
                        int g = scaled[out.mGreen[i]];
                        int b = scaled[out.mBlue[i]];
                        PixelMath::RescaleOverflow(r, g, b);
                        out.mRed[i] = static_cast<uint8_t>(r);
                        out.mGreen[i] = static_cast<uint8_t>(g);
                        out.mBlue[i] = static_cast<uint8_t>(b);
                    }
                }
            },
            tbb::simple_partitioner());
    }
    Log(4, "Saturation Filter complete.");
    return true;
}
