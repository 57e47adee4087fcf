/*
 * Runs one pipeline on the calling thread and reports its progress. run() copies the input plane
 * to the output, hands over to the subclass's doRun() and then reports success or failure.
 * reportStep() emits stepDone, handles pending events and waits on mStepSemaphore, so something
 * must release the semaphore for every report or the run stops there. gCurrentCore lets the static
 * progress callback find the driver to emit through.
 */
#include "Core/CThreadedCore.h"

#include "Utility/CARGBPlane.h"
#include "Utility/CGenericEx.h"
#include "Utility/Log.h"

#include <QCoreApplication>

namespace {
const char kSrc[] = "Core/CThreadedCore";
std::atomic<CThreadedCore*> gCurrentCore{nullptr};
CThreadedCore::CreationObserver gCreationObserver = nullptr;
void* gCreationObserverUser = nullptr;
} // namespace

CThreadedCore::CThreadedCore(CARGBPlane* input, CARGBPlane* output, QObject* parent)
    : QObject(parent)
    , mInput(input)
    , mOutput(output)
{
    gCurrentCore.store(this);
    if (gCreationObserver)
        gCreationObserver(this, gCreationObserverUser);
}

void CThreadedCore::setCreationObserver(CreationObserver observer, void* user)
{
    gCreationObserver = observer;
    gCreationObserverUser = user;
}

CThreadedCore::~CThreadedCore()
{
    // A destroyed driver must not stay current: the progress callback would
    // reach freed memory.
    CThreadedCore* self = this;
    // Clears the pointer only if it still names this driver, so a newer driver stays current.
    gCurrentCore.compare_exchange_strong(self, nullptr);
}

CThreadedCore* CThreadedCore::current()
{
    return gCurrentCore.load();
}

void CThreadedCore::setParams(const CUserParamsPhotoshop& params)
{
    mParams = params;
}

void CThreadedCore::cancel()
{
    mParams.mUserCanceled = true;
    // The extra permit lets a reportStep() that is waiting, or about to wait, get through.
    mStepSemaphore.release();
}

void CThreadedCore::reportStep(int step, int total, const QString& name)
{
    Q_EMIT stepDone(step, total, name);
    // Events come before the wait, so a release made by a handler on this same thread is already
    // counted when acquire() runs.
    QCoreApplication::processEvents();
    mStepSemaphore.acquire();
}

void CThreadedCore::emitPercentDone(int percent)
{
    // Compare and store as one step, so each change is emitted once even
    // when several workers report at the same time.
    int last = mLastPercent.load();
    while (last != percent) {
        // A failed exchange reloads last, so the loop ends without emitting if another thread has
        // just stored the same percent.
        if (mLastPercent.compare_exchange_weak(last, percent)) {
            Q_EMIT percentDone(percent);
            return;
        }
    }
}

void CThreadedCore::progressCallback(int percent)
{
    QCoreApplication::processEvents();
    if (CThreadedCore* core = current())
        core->emitPercentDone(percent);
}

void CThreadedCore::run()
{
    mTotalSteps = 0;
    mStep = 0;
    mParams.mProgressCallback = &CThreadedCore::progressCallback;
    mLastProcessingDone = false;

    reportStep(0, 1, QStringLiteral("Duplicating Input Plane"));
    if (mLastPercent.exchange(0) != 0)
        Q_EMIT percentDone(0);

    bool ok = false;
    try {
        mOutput->copyFrom(*mInput);
        ok = doRun();
    } catch (...) {
        Log(3, "%s %d", kSrc, __LINE__);
        CGenericEx::clearExceptionStack();
        ok = false;
    }

    if (ok) {
        reportStep(1, 1, QStringLiteral("All Done"));
        if (mLastPercent.exchange(100) != 100)
            Q_EMIT percentDone(100);
        mLastProcessingDone = true;
    } else {
        reportStep(0, 1, QStringLiteral("Failed"));
        if (mLastPercent.exchange(0) != 0)
            Q_EMIT percentDone(0);
    }
}
