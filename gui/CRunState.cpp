/*
 * Decides when a processing run starts, is cancelled, is repeated or counts as current, using
 * flags alone. Calls made during a run set the flags and tell the caller whether to cancel now.
 * runStarted resets them for the new run, runFinished turns them into an outcome, and runAgain and
 * takePendingMode then say what follows.
 */
#include "gui/CRunState.h"

void CRunState::markStale()
{
    mPreviewUpToDate = false;
}

bool CRunState::cancelOnce(ECancel why)
{
    if (!mRunning)
        return false;
    // Once per run: each cancel also releases the driver's step semaphore.
    // A run already superseded and then stopped ends as stopped.
    const bool first = mCancel == ECancel::None;
    if (first || why == ECancel::Stopped)
        mCancel = why;
    return first;
}

bool CRunState::change(bool autoRefresh)
{
    ++mChanges;
    markStale();
    return changeComing(autoRefresh);
}

bool CRunState::changeComing(bool autoRefresh)
{
    if (!mRunning || mEnded || mPendingMode || !(autoRefresh || mFinalRun))
        return false;
    mRestart = true;
    return cancelOnce(ECancel::Superseded);
}

CRunState::ERequest CRunState::request()
{
    if (mRunning) {
        markStale();
        mRestart = true;
        return cancelOnce(ECancel::Superseded) ? ERequest::CancelAndRestart : ERequest::Restart;
    }
    if (mEnded)
        return ERequest::Nothing;
    // Current previews need no new run, so the request accepts only when a final run was asked
    // for.
    if (okAcceptsNow())
        return mFinalRun ? ERequest::Accept : ERequest::Nothing;
    return ERequest::Start;
}

bool CRunState::stop()
{
    mFinalRun = false;
    mRestart = false;
    mPendingMode.reset();
    return cancelOnce(ECancel::Stopped);
}

bool CRunState::end()
{
    mEnded = true;
    mRestart = false;
    return cancelOnce(ECancel::Stopped);
}

bool CRunState::deferMode(int mode)
{
    mPendingMode = mode;
    mRestart = false;
    return cancelOnce(ECancel::Superseded);
}

void CRunState::runStarted()
{
    mRunning = true;
    mCancel = ECancel::None;
    mRestart = false;
    mLastRunCompleted = false;
    // If the count is 5 here and a change makes it 6 during the run, runFinished reports Outdated.
    mRunChanges = mChanges;
    markStale();
}

CRunState::EEnd CRunState::runFinished(bool driverCompleted)
{
    mRunning = false;
    const ECancel cancel = mCancel;
    mCancel = ECancel::None;
    // A cancel outranks the driver's result: even a run that reached its end leaves
    // mLastRunCompleted false, as runStarted set it.
    if (cancel != ECancel::None)
        return cancel == ECancel::Stopped ? EEnd::Stopped : EEnd::Superseded;
    if (!driverCompleted) {
        mFinalRun = false;
        return EEnd::Failed;
    }
    mLastRunCompleted = true;
    if (mChanges != mRunChanges) {
        // The result is not the controls': run again with theirs.
        if (!mEnded)
            mRestart = true;
        return EEnd::Outdated;
    }
    mPreviewUpToDate = true;
    return EEnd::Completed;
}

bool CRunState::runAgain() const
{
    // A waiting mode holds the restart back until takePendingMode has cleared it.
    return mRestart && !mEnded && !mPendingMode && !mRunning;
}

std::optional<int> CRunState::takePendingMode()
{
    std::optional<int> mode = mPendingMode;
    mPendingMode.reset();
    // Once the window has ended, the waiting mode is dropped.
    return mEnded ? std::nullopt : mode;
}

void CRunState::newDriver()
{
    mLastRunCompleted = false;
}
