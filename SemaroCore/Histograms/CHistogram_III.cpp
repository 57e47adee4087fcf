/*
 * Estimates the channel means from a sampled grid of the image, then derives the three zone
 * averages from the merged luma bins and the two-colour flag from the means.
 */
#include "SemaroCore/Histograms/CHistogram_III.h"

#include "SemaroCore/Histograms/HistoSampling.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

namespace {
const char kSource[] = "SemaroCore/Histograms/CHistogram_III";
constexpr int kCancelLine = 47;
// One channel mean below half of both others marks two colours.
constexpr double kTwoColourFactor = 2.0;
} // namespace

CHistogram_III::CHistogram_III(CUserParams* params, CARGBPlane* input)
    : CLocalHistogram(params, input, "CHistogram_III")
{
}

bool CHistogram_III::PreApply()
{
    Log(4, "CHistogram_III is starting.");
    mParams->Dark_Ave = mParams->Middle_Ave = mParams->Light_Ave = 0;
    mSumLuma = mSumLumaR = mSumLumaG = mSumLumaB = 0;
    HistoSampling::PrepareSampling(*this);
    return true;
}

bool CHistogram_III::ApplyRow(unsigned y)
{
    BeginRow(y, kSource, kCancelLine);
    HistoSampling::AddSums(*this, HistoSampling::CountSampledRow(*mInput, y, Histo_Step, WorkerTable()));
    return true;
}

bool CHistogram_III::PostApply()
{
    HistoSampling::ScaleAndStoreMeans(*this);
    HistoSampling::StoreZoneAverages<float>(*this, *mParams);
    // Reads the means that ScaleAndStoreMeans has just stored, so it has to come after it. With
    // means 100, 90 and 40, 2 x 40 = 80 lies below both others and the flag is set.
    HistoSampling::TwoColourTest(*mParams, kTwoColourFactor);
    return true;
}
