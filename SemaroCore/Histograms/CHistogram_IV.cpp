/*
 * Measures the image on the sampled grid while auto colour is on. Rows count into worker tables
 * and add to shared sums, from which PostApply makes the means, the zone averages and the
 * two-colour flag. The bins reach the record in publish, which then logs them.
 */
#include "SemaroCore/Histograms/CHistogram_IV.h"

#include "SemaroCore/Histograms/HistoSampling.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

namespace {
const char kSource[] = "SemaroCore/Histograms/CHistogram_IV";
constexpr int kCancelLine = 68;
// Stricter than the other tests: the auto colour only spares images with a
// channel far below both others.
constexpr double kTwoColourFactor = 4.0;
// The condition line of the auto colour compares Shift_Level with this.
constexpr float kShiftLevelHalf = 0.5f;
} // namespace

CHistogram_IV::CHistogram_IV(CUserParams* params, CARGBPlane* input)
    : CLocalHistogram(params, input, "CHistogram_IV")
{
}

bool CHistogram_IV::PreApply()
{
    const CUserParams& p = *mParams;
    if (!p.mAuto_Color_Enabled)
        return false;
    Log(4, "CHistogram_IV is starting.");
    // Of the conditions logged from here on, only mAuto_Color_Enabled decides whether the task
    // goes on.
    Log(4, "Auto_Color_Enabled %d", p.mAuto_Color_Enabled ? 1 : 0);
    Log(4, "Normal_Picture %d", p.Normal_Picture ? 1 : 0);
    Log(4, "Dark_middle %d", p.Dark_middle ? 1 : 0);
    Log(4, "Under_Exposed_Picture==OFF %d", p.Under_Exposed_Picture ? 0 : 1);
    Log(4, "(Bicromic==OFF || Shift_Level>0.5f) %d", (!p.Bicromic || p.Shift_Level > kShiftLevelHalf) ? 1 : 0);
    mParams->Dark_Ave = mParams->Middle_Ave = mParams->Light_Ave = 0;
    HistoSampling::PrepareSampling(*this);
    return true;
}

bool CHistogram_IV::ApplyRow(unsigned y)
{
    BeginRow(y, kSource, kCancelLine);
    HistoSampling::AddSums(*this, HistoSampling::CountSampledRow(*mInput, y, Histo_Step, WorkerTable()));
    return true;
}

bool CHistogram_IV::PostApply()
{
    if (!mParams->mAuto_Color_Enabled)
        return false;
    HistoSampling::ScaleAndStoreMeans(*this);
    // The zone's count is summed in double here, while ZoneAverage keeps the weighted sum in
    // single precision.
    HistoSampling::StoreZoneAverages<double>(*this, *mParams);
    // With means 100, 90 and 40, 4 x 40 = 160 is above both others and the flag stays as it was; a
    // lowest mean of 20 gives 80 and sets it.
    HistoSampling::TwoColourTest(*mParams, kTwoColourFactor);
    return true;
}

void CHistogram_IV::publish()
{
    // The base call comes first because the lines below log the record's bins, which it fills.
    CLocalHistogram::publish();
    const CUserParams& p = *mParams;
    Log(4, "CHistogramIV complete.");
    HistoSampling::LogMeans(p);
    for (int i = 0; i < 256; ++i) {
        Log(4, "CHistogram_IV  pHisto_Red[%d] %f", i, static_cast<float>(p.pHisto_Red[i]));
        Log(4, "CHistogram_IV   pHisto_Green[%d] %f", i, static_cast<float>(p.pHisto_Green[i]));
        Log(4, "CHistogram_IV  pHisto_Blue[%d] %f", i, static_cast<float>(p.pHisto_Blue[i]));
        Log(4, "CHistogram_IV  pHisto_Luma[%d] %f", i, static_cast<float>(p.pHisto_Luma[i]));
    }
}
