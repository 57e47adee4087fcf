#include "SemaroCore/Histograms/CHistogram_Luma_Final.h"

#include "SemaroCore/Filters/PixelMath.h"
#include "SemaroCore/Histograms/HistoSampling.h"
#include "Utility/CARGBPlane.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

namespace {
const char kSource[] = "SemaroCore/Histograms/CHistogram_Luma_Final";
constexpr int kCancelLine = 43;
} // namespace

// This task carries no name of its own.
CHistogram_Luma_Final::CHistogram_Luma_Final(CUserParams* params, CARGBPlane* input)
    : CLocalHistogram(params, input, "")
{
}

bool CHistogram_Luma_Final::PreApply()
{
    Log(4, "CHistogram_Luma_Final is starting.");
    // Logged for comparison with the other tasks only: every row and every
    // pixel is read, with the constructor's row range.
    HistoSampling::SetSamplingStep(*this, false);
    return true;
}

// Every pixel enters with its own luma, a pixel with a zero channel too: a
// stand-in value (such as the previous pixel's) would make the mean depend
// on the neighbours.
bool CHistogram_Luma_Final::ApplyRow(unsigned y)
{
    BeginRow(y, kSource, kCancelLine);
    const CARGBPlane& in = *mInput;
    CBinTable& table = WorkerTable();
    const size_t row = static_cast<size_t>(in.mWidth) * y;
    uint64_t sum = 0;
    for (int x = 0; x < in.mWidth; ++x) {
        const int r = in.mRed[row + x], g = in.mGreen[row + x], b = in.mBlue[row + x];
        const int l = PixelMath::Luma(r, g, b);
        table.Count(l, r, g, b);
        sum += static_cast<uint64_t>(l);
    }
    mSumLuma.fetch_add(sum, std::memory_order_relaxed);
    mSampleCount.fetch_add(static_cast<uint64_t>(in.mWidth), std::memory_order_relaxed);
    return true;
}

bool CHistogram_Luma_Final::PostApply()
{
    const uint64_t n = mSampleCount.load();
    mParams->m_OriginalLuma =
        n > 0 ? static_cast<float>(mSumLuma.load() / n) : HistoSampling::kEmptySampleMean;
    Log(4, "m_OriginalLuma  %f", mParams->m_OriginalLuma);
    Log(4, "CHistogram_Luma_Final complete.");
    return true;
}
