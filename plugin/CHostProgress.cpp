#include "plugin/CHostProgress.h"

#include "Core/CThreadedCore.h"

#include <algorithm>

CHostProgress::CHostProgress(FilterProgressProc proc) : mProc(proc)
{
    if (mProc)
        CThreadedCore::setCreationObserver(&CHostProgress::onCoreCreated, this);
}

CHostProgress::~CHostProgress()
{
    if (mProc)
        CThreadedCore::setCreationObserver(nullptr, nullptr);
}

void CHostProgress::onCoreCreated(CThreadedCore* core, void* user)
{
    static_cast<CHostProgress*>(user)->watch(core);
}

void CHostProgress::watch(CThreadedCore* core)
{
    // Step reports come on this thread; percentages may come from the
    // workers and are then queued to it, where the host may be called.
    connect(core, &CThreadedCore::stepDone, this, [this](int step, int total, const QString&) {
        mStep = step;
        mSteps = std::max(1, total);
        tell(0);
    });
    connect(core, &CThreadedCore::percentDone, this, [this](int percent) { tell(percent); });
}

void CHostProgress::tell(int percent)
{
    const int64_t done = (int64_t(mStep) * 100 + std::clamp(percent, 0, 100)) * kTotal / (int64_t(mSteps) * 100);
    const int32_t told = static_cast<int32_t>(std::clamp<int64_t>(done, 0, kTotal));
    if (told == mLastTold)
        return;
    mLastTold = told;
    mProc(told, kTotal);
}
