/*
 * Runs the tone tasks on a private copy of the input that is taken once, in the constructor.
 * doRun() puts that copy back into both planes, then sends them through the plain contrast, colour
 * and level filters, and after that through the perceptual ones, which are preceded by histograms
 * and analyzers. The tasks share the parameter record mParams, so their order is part of the
 * result. Any exception is passed on as CGenericEx, which the base class's run() turns into a
 * failed run.
 */
#include "Core/CThreadedCore_FinalTouch.h"

#include "Core/CPipelineSteps.h"
#include "SemaroCore/Filters/CColor.h"
#include "SemaroCore/Filters/CContrast_Brightness_Perceptual.h"
#include "SemaroCore/Filters/CContrast_Simple_Filter.h"
#include "SemaroCore/Filters/CLevel_Dark_Left.h"
#include "SemaroCore/Filters/CLevel_Dark_Left_Perceptual.h"
#include "SemaroCore/Filters/CLevel_Light_Right.h"
#include "SemaroCore/Filters/CLevel_Light_Right_Perceptual.h"
#include "SemaroCore/Filters/CLevel_Middle.h"
#include "SemaroCore/Filters/CLevel_Middle_Perceptual.h"
#include "SemaroCore/Filters/CSpecial_Contrast_Perceptual.h"
#include "SemaroCore/Histograms/CHistogram0.h"
#include "SemaroCore/Histograms/CHistogram_III.h"
#include "SemaroCore/Histograms/CHistogram_Luma_Final.h"
#include "SemaroCore/Histograms/CHistogram_VII.h"
#include "SemaroCore/SmartAnalyzers/CSmartAnalyzer_Perceptual_Contrast_Brightness.h"
#include "SemaroCore/SmartAnalyzers/CSmartAnalyzer_Perceptual_Level_Dark.h"
#include "SemaroCore/SmartAnalyzers/CSmartAnalyzer_Perceptual_Level_Middle.h"
#include "SemaroCore/SmartAnalyzers/CSmartAnalyzer_Perceptual_Level_Right.h"
#include "Utility/CARGBPlane.h"
#include "Utility/COutOfMemoryEx.h"
#include "Utility/Log.h"

namespace {
const char kSrc[] = "Core/CThreadedCore_FinalTouch";
}

CThreadedCore_FinalTouch::CThreadedCore_FinalTouch(CARGBPlane* input, CARGBPlane* output, QObject* parent)
    : CThreadedCore(input, output, parent)
{
    // Whatever goes wrong in this block, a null input included, reaches the caller as
    // COutOfMemoryEx, because the handler replaces the first exception.
    try {
        if (!input)
            throw CGenericEx("The final-touch driver has no input plane.", kSrc, __LINE__);
        mOriginal = std::make_unique<CARGBPlane>(*input, "Final touch original");
    } catch (...) {
        Log(1, "Unable to create the Original plane from Input plane.");
        throw COutOfMemoryEx("Unable to create the Original plane from Input plane.", kSrc, __LINE__);
    }
}

CThreadedCore_FinalTouch::~CThreadedCore_FinalTouch() = default;

bool CThreadedCore_FinalTouch::doRun()
{
    try {
        Log(3, "The core is now creating it's Original plane.");
        mParams.Final_Touch_Mode_Enabled = true;
        // Every run starts from the same image, so runs never accumulate.
        mInput->copyFrom(*mOriginal);
        mOutput->copyFrom(*mOriginal);

        // With a null reporter no step is announced, so this pipeline never waits on the step
        // semaphore between its tasks; only the base class's own reports at the start and end do.
        CPipelineSteps steps(mParams, mInput, mOutput, nullptr);
        steps.histogram<CHistogram_Luma_Final>();
        steps.filter<CContrast_Simple_Filter>();
        steps.filter<CColor>();
        steps.histogram<CHistogram_VII>();
        steps.filter<CLevel_Dark_Left>();
        steps.filter<CLevel_Middle>();
        steps.filter<CLevel_Light_Right>();
        steps.histogram<CHistogram0>();
        // Placed ahead of the perceptual tasks, so that one reading m_OriginalLuma from here on
        // gets the m_OriginalLuma0 value.
        mParams.m_OriginalLuma = mParams.m_OriginalLuma0;
        steps.analyzer<CSmartAnalyzer_Perceptual_Contrast_Brightness>();
        steps.filter<CSpecial_Contrast_Perceptual>();
        steps.filter<CContrast_Brightness_Perceptual>();
        // Dark, middle and light level each take a round of histogram, analyzer and filter. Keep
        // that order: each analyzer then runs after a count of the image as the previous round
        // left it.
        steps.histogram<CHistogram_III>();
        steps.analyzer<CSmartAnalyzer_Perceptual_Level_Dark>();
        steps.filter<CLevel_Dark_Left_Perceptual>();
        // Fresh histogram tasks, so that each counts only the current image.
        steps.histogram<CHistogram_III>();
        steps.analyzer<CSmartAnalyzer_Perceptual_Level_Middle>();
        steps.filter<CLevel_Middle_Perceptual>();
        steps.histogram<CHistogram_III>();
        steps.analyzer<CSmartAnalyzer_Perceptual_Level_Right>();
        steps.filter<CLevel_Light_Right_Perceptual>();
    } catch (...) {
        LogLeave(1, "Unable to complete the 16th filters block.");
        // Only an exception gets here. The false that a filter or histogram returns is dropped
        // above, and the run still counts as complete.
        throw CGenericEx("Unable to complete the 16th filters block.", kSrc, __LINE__);
    }
    return true;
}
