#include "Core/CThreadedCore_FinalTouch.h"

#include "Utility/CARGBPlane.h"
#include "Utility/COutOfMemoryEx.h"
#include "Utility/Log.h"

namespace {
const char kSrc[] = "Core/CThreadedCore_FinalTouch";
}

CThreadedCore_FinalTouch::CThreadedCore_FinalTouch(CARGBPlane* input, CARGBPlane* output, QObject* parent)
    : CThreadedCore(input, output, parent)
{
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
    return true;
}
