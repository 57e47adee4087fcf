#include "Core/CUnattendedRun.h"

#include "params/CUserParamsPhotoshop.h"

CUnattendedRun::CUnattendedRun(CThreadedCore& core, const CUserParamsPhotoshop& params)
    : mCore(core)
{
    mCore.setParams(params);
    // The driver waits at every step report until it is released.
    QObject::connect(&mCore, &CThreadedCore::stepDone, &mCore,
                     [this](int, int, const QString&) { mCore.stepSemaphore().release(); }, Qt::DirectConnection);
}

bool CUnattendedRun::run()
{
    Q_EMIT mCore.started();
    mCore.run();
    Q_EMIT mCore.finished();
    return mCore.lastProcessingDone();
}
