/*
 * Drives one step through a fixed order: prepare, rows in parallel, merge, finish, success hook. A
 * stage that reports false ends the run there, so later stages may rely on the earlier ones having
 * succeeded. Exceptions end in the same false result, and the default hooks simply succeed, so a
 * subclass overrides just what it needs.
 */
#include "SemaroCore/Filters/TaskBase.h"

#include "Utility/Log.h"

#include <QElapsedTimer>
#include <QtGlobal>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>

// Building std::string from a null pointer is undefined, so null becomes an empty name.
TaskBase::TaskBase(const char* name)
    : mName(name ? name : "")
{
}

TaskBase::~TaskBase() = default;

bool TaskBase::Apply()
{
    QElapsedTimer stopwatch;
    try {
        LogEnter(4, "PreApply");
        stopwatch.start();
        if (!PreApply()) {
            LogLeave(4, "Task canceled in PreApply.");
            return false;
        }
        LogLeave(4, "Done in %d ms", static_cast<int>(stopwatch.elapsed()));

        LogEnter(4, "Pre DoApplyParallel");
        stopwatch.restart();
        if (!DoApplyParallel()) {
            LogLeave(4, "Task canceled in DoApplyParallel.");
            return false;
        }
        AfterRows();
        LogLeave(4, "Done in %d ms", static_cast<int>(stopwatch.elapsed()));

        LogEnter(4, "Pre PostApply");
        stopwatch.restart();
        if (!PostApply()) {
            LogLeave(4, "Task canceled in PostApply.");
            return false;
        }
        LogLeave(4, "Done in %d ms", static_cast<int>(stopwatch.elapsed()));

        stopwatch.restart();
        // Still inside the try: a throw here makes Apply return false although PostApply has
        // already finished.
        onSuccess();
        Log(4, "onSuccess finished in %d ms", static_cast<int>(stopwatch.elapsed()));
        return true;
    } catch (...) {
        // The entry of the failure stays on the exception stack.
        LogLeave(1, "Unable to complete filter block.");
        return false;
    }
}

void TaskBase::onSuccess() {}
bool TaskBase::PreApply() { return true; }
bool TaskBase::ApplyRow(unsigned) { return true; }
bool TaskBase::PostApply() { return true; }

bool TaskBase::DoApplyParallel()
{
    Q_ASSERT_X(mVertStep != 0, "TaskBase::DoApplyParallel()", "mVertStep");
    Q_ASSERT_X(mEndRow >= mFirstRow, "TaskBase::DoApplyParallel()", "mEndRow >= mFirstRow");
    // Q_ASSERT_X vanishes in release builds, so this test still prevents a division by zero and an
    // unsigned wrap. An empty range counts as success.
    if (mVertStep == 0 || mEndRow <= mFirstRow)
        return true;
    const uint32_t n = (mEndRow - mFirstRow) / mVertStep;
    const uint32_t step = mVertStep;
    // Grain 1 with simple_partitioner makes each index its own task, so an exception can stop the
    // loop between single rows.
    tbb::parallel_for(
        tbb::blocked_range<uint32_t>(mFirstRow, mFirstRow + n, 1),
        [this, step](const tbb::blocked_range<uint32_t>& range) {
            for (uint32_t i = range.begin(); i != range.end(); ++i)
                ApplyRow(i * step);
        },
        tbb::simple_partitioner());
    return true;
}
