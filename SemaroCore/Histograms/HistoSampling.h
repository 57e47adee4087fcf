#pragma once

// What the sampled histogram tasks share: the sampling grid, the sampled
// row, the channel means, the zone averages and the two tests on them.
// Written once so that every task that publishes a mean computes it alike.

#include "SemaroCore/Filters/PixelMath.h"
#include "SemaroCore/Filters/TaskBase.h"
#include "SemaroCore/Histograms/HistoStep.h"
#include "SemaroCore/Histograms/IHistogram.h"
#include "Utility/CARGBPlane.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace HistoSampling {

// Nothing sampled has no mean; the reset value keeps every reader finite.
constexpr float kEmptySampleMean = 0.0f;
// A luma zone without samples has no average (0 / 0); the reset value again.
constexpr float kEmptyZoneAverage = 0.0f;

// Luma zones: bin 0 belongs to none, 171..219 only to the light average.
constexpr int kDarkFirst = 1, kDarkLast = 85;
constexpr int kMiddleFirst = 86, kMiddleLast = 170;
constexpr int kLightFirst = 171, kLightLast = 255;
// Highlights, for the light share and the highlight cast.
constexpr int kHighlightFirst = 220;

// Rows 0, step, 2 step, ... below height - step. An image not taller than
// the step has no rows; the unsigned end row would otherwise wrap.
inline void SetSampledRows(TaskBase& task, int height, int step)
{
    task.mFirstRow = 0;
    task.mEndRow = height > step ? static_cast<uint32_t>(height - step) : task.mFirstRow;
    task.mVertStep = static_cast<uint32_t>(step);
}

// Histo_Step and histofact from the plane's size, logged.
inline void SetSamplingStep(IHistogram& h, bool smallImageRule)
{
    h.Histo_Step = HistoSamplingStep(h.mInput->mWidth, h.mInput->mHeight, smallImageRule);
    h.histofact = HistoSamplingFactor(h.Histo_Step);
    Log(4, "Histo_Step %d", h.Histo_Step);
    Log(4, "histofact %f", h.histofact);
}

// The step and the row range of every task that samples on the grid.
inline void PrepareSampling(IHistogram& h)
{
    SetSamplingStep(h, true);
    SetSampledRows(h, h.mInput->mHeight, h.Histo_Step);
}

struct CSums
{
    uint64_t luma = 0, red = 0, green = 0, blue = 0;
};

// Counts the samples x = 0, step, ... below width - step of row y into the
// worker's table and returns their sums (nothing when width <= step). Each
// sample is also shown to onSample(r, g, b, luma), for tasks that count more.
template <class Table, class OnSample>
CSums CountSampledRow(const CARGBPlane& in, unsigned y, int step, Table& table, OnSample&& onSample)
{
    CSums s;
    const int end = in.mWidth - step;
    const size_t row = static_cast<size_t>(in.mWidth) * y;
    for (int x = 0; x < end; x += step) {
        const int r = in.mRed[row + x], g = in.mGreen[row + x], b = in.mBlue[row + x];
        const int l = PixelMath::Luma(r, g, b);
        table.Count(l, r, g, b);
        s.luma += static_cast<uint64_t>(l);
        s.red += static_cast<uint64_t>(r);
        s.green += static_cast<uint64_t>(g);
        s.blue += static_cast<uint64_t>(b);
        onSample(r, g, b, l);
    }
    return s;
}

template <class Table>
CSums CountSampledRow(const CARGBPlane& in, unsigned y, int step, Table& table)
{
    return CountSampledRow(in, y, step, table, [](int, int, int, int) {});
}

// One atomic add per sum and row.
inline void AddSums(IHistogram& h, const CSums& s)
{
    h.mSumLuma.fetch_add(s.luma, std::memory_order_relaxed);
    h.mSumLumaR.fetch_add(s.red, std::memory_order_relaxed);
    h.mSumLumaG.fetch_add(s.green, std::memory_order_relaxed);
    h.mSumLumaB.fetch_add(s.blue, std::memory_order_relaxed);
}

// Sampled counts become estimated whole-image counts.
inline void ScaleBins(IHistogram& h)
{
    const double f = h.histofact;
    for (int i = 0; i < 256; ++i) {
        h.mHistoLuma[i] *= f;
        h.mHistoRed[i] *= f;
        h.mHistoGreen[i] *= f;
        h.mHistoBlue[i] *= f;
    }
}

inline double BinSum(const double bins[256], int first, int last)
{
    double s = 0;
    for (int i = first; i <= last; ++i)
        s += bins[i];
    return s;
}

// A sum scaled to the whole image, over the pixel count, truncated.
inline float EstimatedMean(double scaledSum, int32_t imageSize)
{
    if (imageSize <= 0)
        return kEmptySampleMean;
    return static_cast<float>(std::trunc(scaledSum / imageSize));
}

// The four channel means, estimated from the sums (converted to single
// precision, times histofact in double); the bins are scaled on the way.
inline void ScaleAndStoreMeans(IHistogram& h)
{
    const double f = h.histofact;
    const double sLuma = static_cast<float>(h.mSumLuma.load()) * f;
    const double sRed = static_cast<float>(h.mSumLumaR.load()) * f;
    const double sGreen = static_cast<float>(h.mSumLumaG.load()) * f;
    const double sBlue = static_cast<float>(h.mSumLumaB.load()) * f;
    ScaleBins(h);
    CUserParams& p = *h.mParams;
    const int32_t size = h.mInput->ImageSize;
    p.m_OriginalLuma = EstimatedMean(sLuma, size);
    p.m_OriginalLumaR = EstimatedMean(sRed, size);
    p.m_OriginalLumaG = EstimatedMean(sGreen, size);
    p.m_OriginalLumaB = EstimatedMean(sBlue, size);
}

// Sum of i L[i] over sum of L[i] for one zone; the numerator accumulates in
// single precision, the denominator in the given type.
template <class Denominator>
float ZoneAverage(const double luma[256], int first, int last)
{
    float numerator = 0;
    Denominator denominator = 0;
    for (int i = first; i <= last; ++i) {
        numerator += i * luma[i];
        denominator += luma[i];
    }
    if (!(denominator > 0))
        return kEmptyZoneAverage;
    return static_cast<float>(numerator / denominator);
}

template <class Denominator>
void StoreZoneAverages(const IHistogram& h, CUserParams& p)
{
    p.Dark_Ave = ZoneAverage<Denominator>(h.mHistoLuma, kDarkFirst, kDarkLast);
    p.Middle_Ave = ZoneAverage<Denominator>(h.mHistoLuma, kMiddleFirst, kMiddleLast);
    p.Light_Ave = ZoneAverage<Denominator>(h.mHistoLuma, kLightFirst, kLightLast);
}

// One channel mean falls short of both others by the factor k. Only ever
// sets the flag: the reset and the contrast detection clear it.
inline void TwoColourTest(CUserParams& p, double k)
{
    const float r = p.m_OriginalLumaR, g = p.m_OriginalLumaG, b = p.m_OriginalLumaB;
    if ((k * b < r && k * b < g) || (k * g < r && k * g < b) || (k * r < g && k * r < b))
        p.Bicromic = true;
}

// 1 when one channel has less than half the highlight share of each of the
// other two, else 0; the shares are held in Fraction.
template <class Fraction>
float HighlightCast(const IHistogram& h)
{
    const int32_t size = h.mInput->ImageSize;
    if (size <= 0)
        return 0.0f;
    const Fraction fR = static_cast<Fraction>(BinSum(h.mHistoRed, kHighlightFirst, 255) / size);
    const Fraction fG = static_cast<Fraction>(BinSum(h.mHistoGreen, kHighlightFirst, 255) / size);
    const Fraction fB = static_cast<Fraction>(BinSum(h.mHistoBlue, kHighlightFirst, 255) / size);
    if (fR + fG + fB == 0.0)
        return 0.0f;
    const bool cast = (2 * fB < fG && 2 * fB < fR) || (2 * fG < fR && 2 * fG < fB) || (2 * fR < fB && 2 * fR < fG);
    return cast ? 1.0f : 0.0f;
}

// The four mean lines that close the logs of CHistogram_IV and _VII.
inline void LogMeans(const CUserParams& p)
{
    Log(4, "m_OriginalLuma %d", static_cast<int>(p.m_OriginalLuma));
    Log(4, "m_OriginalLumaR %d", static_cast<int>(p.m_OriginalLumaR));
    Log(4, "m_OriginalLumaG %d", static_cast<int>(p.m_OriginalLumaG));
    Log(4, "m_OriginalLumaB %d", static_cast<int>(p.m_OriginalLumaB));
}

} // namespace HistoSampling
