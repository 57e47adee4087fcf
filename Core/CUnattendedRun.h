#pragma once

#include "Core/CThreadedCore.h"

class CUserParamsPhotoshop;

// One run of a pipeline driver with a given record, with nobody at a
// window: every step report is released at once. The command line's
// enhancement and the plug-in's run of one mode for a host are this run,
// so that they give the same bits.
class CUnattendedRun
{
public:
    CUnattendedRun(CThreadedCore& core, const CUserParamsPhotoshop& params);

    // For the caller's own connections (progress, cancel) before run().
    CThreadedCore& core() { return mCore; }
    // True when the pipeline completed: neither cancelled nor failed.
    bool run();

private:
    CThreadedCore& mCore;
};
