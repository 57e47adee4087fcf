#pragma once

#include <cstdint>
#include <optional>

// The processing window's run rules, without a widget: when a request
// starts a run, when a run is cancelled and started again, when the
// previews are up to date, when OK accepts, and how each run ended. The
// window tells it what happened and does what it answers; the driver is
// never entered twice and cancelled at most once per run.
//
// A run counts as completed only when the driver finished it and nobody
// stopped or superseded it; only a completed run whose values did not
// change meanwhile brings the previews up to date or ends a final run by
// accepting the window.
class CRunState
{
public:
    // What a request to process (Refresh, Return, the timer, OK) does.
    enum class ERequest {
        Start,              // run now (the window's processing loop)
        CancelAndRestart,   // cancel the run under way; one more run follows it
        Restart,            // the run under way is already cancelled; one more follows
        Accept,             // the previews show a completed final run: accept
        Nothing,            // up to date, or the window has ended
    };

    // How a run ended.
    enum class EEnd {
        Completed,    // the previews are up to date with it
        Outdated,     // completed, but the controls changed meanwhile: shown, and run again
        Superseded,   // cancelled for a newer request or a mode change
        Stopped,      // cancelled by Stop or by the end of the window
        Failed,       // the driver failed: no confirmation
    };

    // A control, preset or mode changed. True when the run under way must
    // be cancelled now: it is superseded when its result would be run again
    // at once anyway (auto-refresh on, or a final run pending).
    bool change(bool autoRefresh);
    // A change is on its way (a key held for a disabled pane): the same rule,
    // without counting the change yet.
    bool changeComing(bool autoRefresh);

    ERequest request();
    // Stop: no confirmation, no restart, no pending mode. True when the run
    // under way must be cancelled.
    bool stop();
    // The window ended (accepted or not): no more runs. True when the run
    // under way must be cancelled.
    bool end();
    // A mode change asked during a run waits for it to return. True when
    // the run under way must be cancelled.
    bool deferMode(int mode);

    void runStarted();
    // driverCompleted: the driver's last run went to its end.
    EEnd runFinished(bool driverCompleted);
    // After a run: whether the processing loop starts the next one.
    bool runAgain() const;
    // The mode change that waited for the runs to return, once.
    std::optional<int> takePendingMode();
    // A new driver: nothing it ran so far.
    void newDriver();

    bool running() const { return mRunning; }
    bool previewUpToDate() const { return mPreviewUpToDate; }
    bool finalRun() const { return mFinalRun; }
    bool ended() const { return mEnded; }
    bool lastRunCompleted() const { return mLastRunCompleted; }
    bool cancelRequested() const { return mCancel != ECancel::None; }
    // Whether OK accepts at once, or runs first.
    bool okAcceptsNow() const { return mPreviewUpToDate && mLastRunCompleted; }
    // Whether a step report shows the picture: a cancelled run changes it
    // no more.
    bool showsSteps() const { return mRunning && mCancel == ECancel::None; }
    // OK (true), or a run without interaction that is not the last one
    // (false): whether the next completed run accepts the window.
    void setFinalRun(bool final) { mFinalRun = final; }

private:
    enum class ECancel { None, Superseded, Stopped };
    bool cancelOnce(ECancel why);
    void markStale();

    bool mRunning = false;
    ECancel mCancel = ECancel::None;
    bool mRestart = false;
    bool mPreviewUpToDate = false;
    bool mLastRunCompleted = false;
    bool mFinalRun = false;
    bool mEnded = false;
    // Every change counts; a run is up to date only while the count is the
    // one it took its values at.
    uint64_t mChanges = 0;
    uint64_t mRunChanges = 0;
    std::optional<int> mPendingMode;
};
