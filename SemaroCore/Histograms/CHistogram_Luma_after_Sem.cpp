/*
 * Estimates the four channel means from a sampled grid, provided that at least one Semaro level is
 * enabled and the picture is flagged normal and not under-exposed.
 */
#include "SemaroCore/Histograms/CHistogram_Luma_after_Sem.h"

#include "SemaroCore/Histograms/HistoSampling.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

namespace {
const char kSource[] = "SemaroCore/Histograms/CHistogram_Luma_after_Sem";
constexpr int kCancelLine = 52;
} // namespace

CHistogram_Luma_after_Sem::CHistogram_Luma_after_Sem(CUserParams* params, CARGBPlane* input)
    : CLocalHistogram(params, input, "CHistogram_Luma_after_Sem")
{
}

bool CHistogram_Luma_after_Sem::PreApply()
{
    const CUserParams& p = *mParams;
    // Leaves before PrepareSampling, so the step, the scale and the row range keep their earlier
    // values.
    if (!((p.SemaroLevelEnabled || p.SemaroLevel2Enabled) && p.Normal_Picture && !p.Under_Exposed_Picture))
        return false;
    Log(4, "CHistogram_Luma_after_Sem is starting.");
    Log(4, "CHistogram_Luma_after_Sem Condition matched.");
    HistoSampling::PrepareSampling(*this);
    return true;
}

bool CHistogram_Luma_after_Sem::ApplyRow(unsigned y)
{
    BeginRow(y, kSource, kCancelLine);
    HistoSampling::AddSums(*this, HistoSampling::CountSampledRow(*mInput, y, Histo_Step, WorkerTable()));
    return true;
}

bool CHistogram_Luma_after_Sem::PostApply()
{
    // Also multiplies the bins by histofact, so it may run only once per count: at step 5 one
    // sample then stands for 25 pixels.
    HistoSampling::ScaleAndStoreMeans(*this);
    Log(4, "CHistogram_Luma_after_Sem complete.");
    return true;
}
