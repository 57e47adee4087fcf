/*
 * Runs an analyzer's two steps, PrepareAnalysis and then Analyze, after checking both pointers,
 * and reports failure by exception, never through Apply's result.
 */
#include "SemaroCore/SmartAnalyzers/ISmartAnalyzer.h"

#include "Utility/CARGBPlane.h"
#include "Utility/CBadPtrEx.h"
#include "Utility/Log.h"

namespace {
const char kSrc[] = "SemaroCore/SmartAnalyzers/ISmartAnalyzer";
}

ISmartAnalyzer::ISmartAnalyzer(CUserParams* params, CARGBPlane* input, const char* name)
    : TaskBase(name)
    , mParams(params)
    , mInput(input)
{
    mFirstRow = 0;
    // A null input must not crash here, since RunAnalysis is what reports it; it gives an empty
    // row range.
    mEndRow = static_cast<uint32_t>(input && input->mHeight > 0 ? input->mHeight : 0);
    mVertStep = 1;
}

bool ISmartAnalyzer::Apply()
{
    RunAnalysis();
    return true;
}

void ISmartAnalyzer::RunAnalysis()
{
    if (!mParams) {
        Log(1, "The User Settings object was invalid.");
        throw CBadPtrEx("The User Settings object was invalid.", kSrc, __LINE__);
    }
    if (!mInput) {
        Log(1, "The Input plane was invalid!");
        throw CBadPtrEx("The analyzer has an invalid Input plane.", kSrc, __LINE__);
    }
    // Whatever the steps throw is replaced by one CGenericEx, so callers do not see the original
    // type or message.
    try {
        PrepareAnalysis();
        Analyze();
    } catch (...) {
        Log(1, "An error occured while running a SmartAnalyzer object.");
        throw CGenericEx("An error occured while running a SmartAnalyzer object.", kSrc, __LINE__);
    }
}
