/*
 * Gathers brightness statistics from sampled pixels and writes them into the run's parameters.
 * PreApply has to come first, since it resets the counters and prepares the sampling. Rows may
 * then run concurrently, as their totals meet in atomics, and PostApply must wait for the last row
 * before it turns bins and sums into results.
 */
#include "SemaroCore/Histograms/CHistogram0.h"

#include "SemaroCore/Histograms/HistoSampling.h"
#include "Utility/CARGBPlane.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

#include <cstdlib>

namespace {

const char kSource[] = "SemaroCore/Histograms/CHistogram0";
constexpr int kCancelLine = 71;

// The sums are 64-bit and never wrap; the warning still marks an image whose
// sums a 32-bit counter could not have held.
constexpr uint64_t kOld32BitLimit = 4294967040u;  // 2^32 - 256

// Near white or near black: the luma beyond these and the channels close.
constexpr int kWhiteLumaAbove = 230;
constexpr int kBlackLumaBelow = 20;
constexpr float kGreySpreadBelow = 30.0f;

} // namespace

CHistogram0::CHistogram0(CUserParams* params, CARGBPlane* input)
    : IHistogram(params, input, "CHistogram0")
{
}

bool CHistogram0::PreApply()
{
    // Rows only add to these counters, so a repeated run would otherwise continue from the old
    // totals.
    mWhiteCount = 0;
    mBlackCount = 0;
    mSampleCount = 0;
    HistoSampling::PrepareSampling(*this);
    return true;
}

bool CHistogram0::ApplyRow(unsigned y)
{
    BeginRow(y, kSource, kCancelLine);
    // Counted locally and added once per row, so workers do not contend for the atomics at each
    // sample.
    uint64_t samples = 0, white = 0, black = 0;
    const HistoSampling::CSums s =
        HistoSampling::CountSampledRow(*mInput, y, Histo_Step, WorkerTable(), [&](int r, int g, int b, int l) {
            ++samples;
            // The three differences add up to twice max - min, so a limit of 30 admits a range of
            // up to 44. For 255, 240, 235 the sum is 5 + 20 + 15 = 40 and the spread 13.33, which
            // counts as grey.
            const float spread = static_cast<float>(std::abs(g - b) + std::abs(r - b) + std::abs(r - g)) / 3.0f;
            if (l > kWhiteLumaAbove && spread < kGreySpreadBelow)
                ++white;
            if (l < kBlackLumaBelow && spread < kGreySpreadBelow)
                ++black;
        });
    AddWatched(mSumLuma, s.luma, mLumaWarned, "mSumLuma almost out of range");
    AddWatched(mSumLumaR, s.red, mRedWarned, "mSumLumaR almost out of range");
    AddWatched(mSumLumaG, s.green, mGreenWarned, "mSumLumaG almost out of range");
    AddWatched(mSumLumaB, s.blue, mBlueWarned, "mSumLumaB almost out of range");
    mSampleCount.fetch_add(samples, std::memory_order_relaxed);
    mWhiteCount.fetch_add(white, std::memory_order_relaxed);
    mBlackCount.fetch_add(black, std::memory_order_relaxed);
    return true;
}

void CHistogram0::AddWatched(std::atomic<uint64_t>& sum, uint64_t part, std::atomic<bool>& warned, const char* text)
{
    // fetch_add returns the value before the addition, so part is added again to get the total
    // this call reached.
    const uint64_t total = sum.fetch_add(part, std::memory_order_relaxed) + part;
    // exchange hands the old false to a single caller, so concurrent rows log the text once.
    if (total > kOld32BitLimit && !warned.exchange(true, std::memory_order_relaxed))
        Log(2, "%s", text);
}

bool CHistogram0::PostApply()
{
    using namespace HistoSampling;
    CUserParams& p = *mParams;
    // Zeroed first so that earlier results do not survive when ImageSize is not positive.
    p.m_OriginalLuma0 = p.m_OriginalLumaR0 = p.m_OriginalLumaG0 = p.m_OriginalLumaB0 = 0;
    p.m_Histo_Light_Exception = 0;
    p.m_Dark_Acu = p.m_Middle_Acu = p.m_Light_Acu = 0;
    // Has to run before BinSum and HighlightCast read the bins.
    ScaleBins(*this);

    const int32_t size = mInput->ImageSize;
    if (size > 0) {
        p.m_Dark_Acu = BinSum(mHistoLuma, kDarkFirst, kDarkLast) / size;
        p.m_Middle_Acu = BinSum(mHistoLuma, kMiddleFirst, kMiddleLast) / size;
        p.m_Light_Acu = BinSum(mHistoLuma, kHighlightFirst, 255) / size;
    }
    p.m_Histo_Light_Exception = HighlightCast<double>(*this);

    // Plain means over the samples, unscaled.
    const uint64_t n = mSampleCount.load();
    if (n > 0) {
        // Both operands are 64-bit integers, so the mean is truncated before the cast: a sum of
        // 1001 over 4 samples gives 250.
        p.m_OriginalLuma0 = static_cast<float>(mSumLuma.load() / n);
        p.m_OriginalLumaR0 = static_cast<float>(mSumLumaR.load() / n);
        p.m_OriginalLumaG0 = static_cast<float>(mSumLumaG.load() / n);
        p.m_OriginalLumaB0 = static_cast<float>(mSumLumaB.load() / n);
    } else {
        p.m_OriginalLuma0 = p.m_OriginalLumaR0 = p.m_OriginalLumaG0 = p.m_OriginalLumaB0 = kEmptySampleMean;
    }
    return true;
}
