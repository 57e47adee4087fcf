#pragma once

#include "Core/CThreadedCore_Semaro.h"

class CARGBPlane;

// One run of the enhancement pipeline on two planes with a given record,
// with nobody at a window: every step report is released at once. The
// command line's enhancement and the plug-in's run of one mode for a host
// are this run, so that they give the same bits.
class CUnattendedRun
{
public:
    CUnattendedRun(CARGBPlane* input, CARGBPlane* output, const CUserParamsPhotoshop& params);

    // For the caller's own connections (progress, cancel) before run().
    CThreadedCore_Semaro& core() { return mCore; }
    // True when the pipeline completed: neither cancelled nor failed.
    bool run();

private:
    CThreadedCore_Semaro mCore;
};
