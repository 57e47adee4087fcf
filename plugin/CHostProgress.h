#pragma once

#include "host/FilterInterface.h"

#include <QObject>

class CThreadedCore;

// Tells the host the progress of every run of one Start call, for a host
// that asked for it (FilterHostRequest::progress): one figure of the
// current driver's steps and the percentage of the step under way. Lives on
// the user-interface thread for the length of the call.
class CHostProgress : public QObject
{
public:
    // What the host is told a run has done out of.
    static constexpr int32_t kTotal = 1000;

    // Nothing is told when proc is null.
    explicit CHostProgress(FilterProgressProc proc);
    ~CHostProgress() override;

private:
    static void onCoreCreated(CThreadedCore* core, void* user);
    void watch(CThreadedCore* core);
    void tell(int percent);

    FilterProgressProc mProc = nullptr;
    int mStep = 0;
    int mSteps = 1;
    int32_t mLastTold = -1;
};
