/*
 * Estimates the channel means from a sampled grid and tests the bright bins for a colour cast, but
 * only while DigitalFlashEnabled is set.
 */
#include "SemaroCore/Histograms/CHistogram_VIII.h"

#include "SemaroCore/Histograms/HistoSampling.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

namespace {
const char kSource[] = "SemaroCore/Histograms/CHistogram_VIII";
constexpr int kCancelLine = 49;
} // namespace

CHistogram_VIII::CHistogram_VIII(CUserParams* params, CARGBPlane* input)
    : CLocalHistogram(params, input, "CHistogram_VIII")
{
}

bool CHistogram_VIII::PreApply()
{
    if (!mParams->DigitalFlashEnabled)
        return false;
    Log(4, "CHistogram_VIII is starting.");
    HistoSampling::PrepareSampling(*this);
    return true;
}

bool CHistogram_VIII::ApplyRow(unsigned y)
{
    BeginRow(y, kSource, kCancelLine);
    HistoSampling::AddSums(*this, HistoSampling::CountSampledRow(*mInput, y, Histo_Step, WorkerTable()));
    return true;
}

bool CHistogram_VIII::PostApply()
{
    HistoSampling::ScaleAndStoreMeans(*this);
    // Compares the shares of bins 220 to 255 per colour. Shares of 0.10, 0.12 and 0.04 give 1, as
    // 2 x 0.04 is below both others; an image without such bins gives 0.
    mParams->m_Histo_Light_Exception = HistoSampling::HighlightCast<float>(*this);
    Log(4, "CHistogram_VIII complete.");
    return true;
}
