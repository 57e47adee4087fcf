#include "SemaroCore/Histograms/CHistogram_VII.h"

#include "SemaroCore/Histograms/HistoSampling.h"
#include "Utility/CARGBPlane.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

namespace {
const char kSource[] = "SemaroCore/Histograms/CHistogram_VII";
constexpr int kCancelLine = 45;
// One channel mean below half of both others marks two colours. There is no
// second test with 1.4 times a mean above the others: it holds for every
// image with a channel above 0 and would mark every image two-coloured.
constexpr double kTwoColourFactor = 2.0;
} // namespace

CHistogram_VII::CHistogram_VII(CUserParams* params, CARGBPlane* input)
    : CLocalHistogram(params, input, "CHistogram_VII")
{
}

bool CHistogram_VII::PreApply()
{
    Log(4, "CHistogram_VII is starting.");
    HistoSampling::PrepareSampling(*this);
    return true;
}

bool CHistogram_VII::ApplyRow(unsigned y)
{
    BeginRow(y, kSource, kCancelLine);
    HistoSampling::AddSums(*this, HistoSampling::CountSampledRow(*mInput, y, Histo_Step, WorkerTable()));
    return true;
}

bool CHistogram_VII::PostApply()
{
    HistoSampling::ScaleAndStoreMeans(*this);
    HistoSampling::TwoColourTest(*mParams, kTwoColourFactor);
    Log(4, "CHistogram_VII complete.");
    return true;
}

void CHistogram_VII::publish()
{
    CLocalHistogram::publish();
    Log(4, "CHistogram_VII complete.");
    Log(4, "ImageSize()%f", static_cast<double>(mInput->ImageSize));
    Log(4, "histofact %f", histofact);
    HistoSampling::LogMeans(*mParams);
}
