/*
 * Sends the image through one long fixed sequence of filters, histograms and analyzers that
 * communicate through the parameter record mParams. Histograms are taken again at several points
 * because the filters in between may have changed the image, so moving a step can leave a later
 * one working from old counts. Steps given a name are announced through reportStep(), which also
 * handles pending events and waits for a release; unnamed steps run straight on. Results of
 * filters and histograms are ignored, so only an exception makes the run fail, and the base
 * class's run() catches it.
 */
#include "Core/CThreadedCore_Semaro.h"

#include "Core/CPipelineSteps.h"

#include "SemaroCore/Filters/Auto_Contrast.h"
#include "SemaroCore/Filters/Auto_Gamma.h"
#include "SemaroCore/Filters/CAuto_Color.h"
#include "SemaroCore/Filters/CAuto_Contrast_I.h"
#include "SemaroCore/Filters/CAuto_Contrast_TEST.h"
#include "SemaroCore/Filters/CAuto_Contrast_TEST_II.h"
#include "SemaroCore/Filters/CAverage.h"
#include "SemaroCore/Filters/CBilinear.h"
#include "SemaroCore/Filters/CClarity.h"
#include "SemaroCore/Filters/CColor.h"
#include "SemaroCore/Filters/CContrast_Brightness_Perceptual.h"
#include "SemaroCore/Filters/CContrast_Simple_Filter.h"
#include "SemaroCore/Filters/CDigital_Flash_Perceptual.h"
#include "SemaroCore/Filters/CGamma_Perceptual.h"
#include "SemaroCore/Filters/CGamma_Simple_Filter.h"
#include "SemaroCore/Filters/CLevel_Dark_Left.h"
#include "SemaroCore/Filters/CLevel_Dark_Left_Perceptual.h"
#include "SemaroCore/Filters/CLevel_Light_Right.h"
#include "SemaroCore/Filters/CLevel_Light_Right_Perceptual.h"
#include "SemaroCore/Filters/CLevel_Middle.h"
#include "SemaroCore/Filters/CLevel_Middle_Perceptual.h"
#include "SemaroCore/Filters/CMedian_Salt_Pepper.h"
#include "SemaroCore/Filters/CMoire.h"
#include "SemaroCore/Filters/CSem_II_Iter.h"
#include "SemaroCore/Filters/CSem_I_Iter.h"
#include "SemaroCore/Filters/CTemperature.h"
#include "SemaroCore/Filters/Saturation.h"
#include "SemaroCore/Filters/Sharp_Smart.h"
#include "SemaroCore/Filters/Super_SEM.h"
#include "SemaroCore/Filters/Super_SEM_II.h"
#include "SemaroCore/Histograms/CHistogram0.h"
#include "SemaroCore/Histograms/CHistogram_III.h"
#include "SemaroCore/Histograms/CHistogram_IV.h"
#include "SemaroCore/Histograms/CHistogram_Luma_after_Sem.h"
#include "SemaroCore/Histograms/CHistogram_VII.h"
#include "SemaroCore/Histograms/CHistogram_VIII.h"
#include "SemaroCore/SmartAnalyzers/CSmartAnalyzer_Digital_Flash.h"
#include "SemaroCore/SmartAnalyzers/CSmartAnalyzer_Perceptual_Contrast_Brightness.h"
#include "SemaroCore/SmartAnalyzers/CSmartAnalyzer_Perceptual_Level_Dark.h"
#include "SemaroCore/SmartAnalyzers/CSmartAnalyzer_Perceptual_Level_Middle.h"
#include "SemaroCore/SmartAnalyzers/CSmartAnalyzer_Perceptual_Level_Right.h"
#include "Utility/Log.h"

#include <QThread>


namespace {

// The total sent with every named step; it is fixed, not counted from the calls below, so adding
// or removing a named step does not change it. Numbers start at 0: with SaltPepperEnabled clear,
// the last named step is reported as 34 of 34.
constexpr int kReportedTotal = 34;

} // namespace

bool CThreadedCore_Semaro::doRun()
{
    Log(3, "CThreadedCore_Semaro::doRun The core is now creating it's Original plane.");
    Log(1, "Thread (CThreadedCore_Semaro): %p %d", static_cast<void*>(QThread::currentThread()),
        static_cast<int>(reinterpret_cast<intptr_t>(QThread::currentThreadId())));
    // A record used for a final-touch run holds true here, so the flag is set for each run and not
    // taken as given.
    mParams.Final_Touch_Mode_Enabled = false;
    mTotalSteps = kReportedTotal;
    Log(4, "  Starting processing: Totalsteps:%d", mTotalSteps);

    // The step number advances only when a name is reported, so unnamed tasks leave no gap in the
    // count. run() has set mStep back to 0 before this point.
    CPipelineSteps steps(mParams, mInput, mOutput,
                         [this](const char* name) { reportStep(mStep++, mTotalSteps, QString::fromLatin1(name)); });
    // The three histograms of the start are logged around their step.
    auto histogram0 = [&](const char* reportName, const char* before) {
        // The name is reported here and not passed to histogram(), so that the log line falls
        // between the report and the task and the step is counted once.
        steps.report(reportName);
        Log(4, "%s", before);
        steps.histogram<CHistogram0>();
        Log(4, "  finished");
    };
    steps.filter<Sharp_Smart>("Sharp_Smart");
    histogram0("Histogram (00)", "  CHistogram00");
    histogram0("Histogram (0)", "  CHistogram0");
    // Auto_Gamma adds its samples to pHisto_Luma without clearing it, so whatever earlier tasks
    // leave in that array enters the mean it computes.
    steps.filter<Auto_Gamma>("Auto_Gamma");
    histogram0("Histogram (0)", "  CHistogram0");
    steps.filter<CSem_I_Iter>("Semaro (Iteration Phase I)");
    steps.filter<CSem_II_Iter>("Semaro (Iteration Phase II)");
    steps.histogram<CHistogram_Luma_after_Sem>("Histo_I");
    steps.filter<CAuto_Contrast_I>("Auto_Contrast_I");
    steps.filter<Super_SEM_II>("Super_SEM_II");
    steps.filter<Super_SEM>("Smart Blur");
    steps.histogram<CHistogram_IV>();
    // CAuto_Color counts nothing itself: it takes its limits from the channel histograms in the
    // record, and so depends on the histogram tasks that run before it.
    steps.filter<CAuto_Color>("Auto_Color");

    Log(4, "AUTOCONTRAST MODE DETECTED %d", mParams.AutoContrast_Enabled);
    if (mParams.AutoContrast_Enabled)
        Log(4, "AUTOCONTRAST MODE DETECTED");

    steps.filter<CClarity>("Clarity");
    steps.histogram<CHistogram_VII>();
    // Also works from the channel histograms and mean values in the record. When it runs it sets
    // Shift_Level to 1, replacing the value CAuto_Color stored.
    steps.filter<Auto_Contrast>("NEW Auto_Contrast");
    steps.filter<Saturation>("Saturation");
    steps.filter<CBilinear>("Noise");

    // Both comparisons must hold: with m_Dark_Acu at 100, m_Middle_Acu has to be below 50 and
    // m_Light_Acu below 20. The result decides only whether the line is logged.
    if (2 * mParams.m_Middle_Acu < mParams.m_Dark_Acu && 5.0 * mParams.m_Light_Acu < mParams.m_Dark_Acu)
        Log(4, "CMedian_Salt_Pepper determined that the picture is very dark.");
    mParams.Dark_middle = true;

    // The spot filter is asked in every run; it declines by its own test.
    steps.filter<CMedian_Salt_Pepper>(mParams.SaltPepperEnabled ? "Black & White spot" : nullptr);
    steps.filter<CGamma_Simple_Filter>("Gamma");
    steps.filter<CContrast_Simple_Filter>("Contrast");
    steps.filter<CMoire>("Moire");
    steps.filter<CAverage>();
    steps.filter<CTemperature>("Temperature");
    steps.filter<CColor>("Color");
    // Counts again, since the gamma, contrast and colour steps above may have moved the levels.
    steps.histogram<CHistogram_VII>();
    steps.filter<CLevel_Dark_Left>("Dark_Level");
    steps.filter<CLevel_Middle>("Middle_Level");
    steps.filter<CLevel_Light_Right>("Light_Level");
    steps.histogram<CHistogram_VII>();
    steps.analyzer<CSmartAnalyzer_Perceptual_Contrast_Brightness>();
    steps.filter<CContrast_Brightness_Perceptual>(" Contrast_Brightness_Perceptual");
    steps.histogram<CHistogram_VIII>();
    steps.analyzer<CSmartAnalyzer_Digital_Flash>();
    // Tested only now, so that a value the analyzer just before may have put in the record counts.
    // The step has no name, so the numbering is the same whether it runs or not.
    if (mParams.DigitalFlashEnabled)
        steps.filter<CDigital_Flash_Perceptual>();
    steps.histogram<CHistogram_III>("Histogram XI");
    steps.filter<CAuto_Contrast_TEST>("cAuto_Contrast_TEST");
    steps.histogram<CHistogram_III>("Histogram III");
    // All three analyzers run on one count, before any of the level filters they precede. The
    // final-touch pipeline differs: it counts again between them.
    steps.analyzer<CSmartAnalyzer_Perceptual_Level_Dark>();
    steps.analyzer<CSmartAnalyzer_Perceptual_Level_Middle>();
    steps.analyzer<CSmartAnalyzer_Perceptual_Level_Right>();
    steps.filter<CGamma_Perceptual>("Gamma_Perceptual");
    steps.filter<CLevel_Dark_Left_Perceptual>("Level_Dark_Perceptual");
    steps.filter<CLevel_Middle_Perceptual>("Level_Middle_Perceptual");
    steps.filter<CLevel_Light_Right_Perceptual>("Level_Light_Perceptual");
    steps.histogram<CHistogram_III>("Histogram XI");
    steps.filter<CAuto_Contrast_TEST_II>("cAuto_Contrast_TEST II");
    // A new task of the type used near the start, so its gamma is chosen afresh. Its samples are
    // added to what pHisto_Luma holds at this point.
    steps.filter<Auto_Gamma>("Auto_Gamma");
    return true;
}
