#pragma once

#include "params/CUserParamsPhotoshop.h"

#include <QObject>
#include <QSemaphore>
#include <QString>

#include <atomic>

class CARGBPlane;

// Drives one processing run for the user interface. The run executes on the
// calling thread (the user-interface thread) and stays responsive by
// processing pending events at every step report and progress report; the
// rows of each task run on the task scheduler's workers.
class CThreadedCore : public QObject
{
    Q_OBJECT

public:
    CThreadedCore(CARGBPlane* input, CARGBPlane* output, QObject* parent = nullptr);
    ~CThreadedCore() override;

    void setParams(const CUserParamsPhotoshop& params);
    void run();
    void cancel();
    void reportStep(int step, int total, const QString& name);

    Q_INVOKABLE bool lastProcessingDone() const { return mLastProcessingDone; }

    // The driver constructed last and not yet destroyed.
    static CThreadedCore* current();

    // Told of every driver as it is made (on the thread that makes it), for
    // a host that shows the progress of whatever runs; null for none.
    using CreationObserver = void (*)(CThreadedCore* core, void* user);
    static void setCreationObserver(CreationObserver observer, void* user);

    // The run's progress callback: processes pending events on the calling
    // thread, then emits the percentage through the current driver.
    static void progressCallback(int percent);

    const CUserParamsPhotoshop& params() const { return mParams; }
    CUserParamsPhotoshop& params() { return mParams; }
    QSemaphore& stepSemaphore() { return mStepSemaphore; }
    int lastPercent() const { return mLastPercent.load(); }

Q_SIGNALS:
    void stepDone(int Step, int TotalSteps, const QString& NextStepName = QString());
    void percentDone(int Percent);
    void finished();
    void started();
    void terminated();

public Q_SLOTS:
    void emitPercentDone(int percent);

protected:
    // The pipeline.
    virtual bool doRun() = 0;

    QSemaphore mStepSemaphore{0};
    bool mLastProcessingDone = false;
    CARGBPlane* mInput = nullptr;
    CARGBPlane* mOutput = nullptr;
    int mTotalSteps = 0;
    int mStep = 0;
    std::atomic<int> mLastPercent{0};
    CUserParamsPhotoshop mParams;
};
