/*
 * Checks the driver that runs a filter pipeline and reports its progress. A small core with two
 * brightening steps stands in for a real pipeline, and a receiver plays the window: the driver
 * emits a step, then waits on its semaphore until the receiver releases it or the run is
 * cancelled. Percentages take another path, as they may come from worker threads and reach the
 * test's thread through its event queue. A test that connects no releasing receiver must therefore
 * not call run() on its own thread. The exception stack is shared between tests and is emptied
 * before each one.
 */
#include "LogCapture.h"
#include "PlaneFixture.h"

#include "Core/CThreadedCore.h"
#include "Core/CThreadedCore_FinalTouch.h"
#include "SemaroCore/Filters/IFilter.h"
#include "Utility/CGenericEx.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

const char kSrc[] = "tests/CThreadedCore";

// Brightens every value by one; enough rows to report many percentages.
class CBrighten : public IFilter
{
public:
    CBrighten(CUserParams* p, CARGBPlane* in, CARGBPlane* out) : IFilter(p, in, out, "CBrighten") {}
    bool ApplyRow(unsigned y) override
    {
        // Comes before any write, so a row refused because of a cancel leaves the output as it
        // was; the cancel test relies on this when it expects red to stay 10.
        BeginRow(y, kSrc, 1);
        const size_t row = static_cast<size_t>(mInput->mWidth) * y;
        for (int x = 0; x < mInput->mWidth; ++x)
            mOutput->mRed[row + x] = static_cast<uint8_t>(mInput->mRed[row + x] + 1);
        return true;
    }
};

// A small pipeline: two reported filter steps, optionally a failure between
// them (as an analyzer failure would raise).
class CTestCore : public CThreadedCore
{
public:
    using CThreadedCore::CThreadedCore;
    // Makes doRun() throw after the first filter, so "Second" is never reported.
    bool mRaise = false;
    std::function<void()> mBetweenSteps;

protected:
    bool doRun() override
    {
        mTotalSteps = 2;
        // The step is counted up after its use, so the two reports read 0 of 2 and 1 of 2.
        reportStep(mStep++, mTotalSteps, "First");
        CBrighten(&mParams, mInput, mOutput).Apply();
        if (mBetweenSteps)
            mBetweenSteps();
        if (mRaise)
            throw CGenericEx("analysis failed", kSrc, 2);
        reportStep(mStep++, mTotalSteps, "Second");
        CBrighten(&mParams, mInput, mOutput).Apply();
        return true;
    }
};

struct Step
{
    int step, total;
    QString name;
    bool operator==(const Step& o) const { return step == o.step && total == o.total && name == o.name; }
};

// Lets GoogleTest print a readable step such as "1/2 Second" when a comparison fails, instead of
// raw bytes.
std::ostream& operator<<(std::ostream& os, const Step& s)
{
    return os << s.step << "/" << s.total << " " << s.name.toStdString();
}

// The window's side of the handshake: records and releases once per report.
struct Receiver
{
    // Both lambdas hold this, so the receiver must stay where it is for as long as the core
    // reports.
    explicit Receiver(CThreadedCore& core) : core(core)
    {
        // Connected without a context object, so the slot runs directly in the thread that emits.
        // The release is thus given before the driver begins to wait, and the semaphore keeps it.
        QObject::connect(&core, &CThreadedCore::stepDone, [this](int s, int t, const QString& n) {
            steps.push_back({s, t, n});
            if (release)
                this->core.stepSemaphore().release();
        });
        // With a context object, a percentage emitted on a worker thread is queued to the test's
        // thread. It arrives only when that thread processes events.
        QObject::connect(&core, &CThreadedCore::percentDone, &context, [this](int p) {
            percents.push_back(p);
            onUiThread = onUiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        });
    }
    CThreadedCore& core;
    QObject context;  // lives on the test's (user-interface) thread
    // Switched off by a test that answers the reports itself; the steps are still recorded.
    bool release = true;
    // Once one percentage arrives on a wrong thread this stays false.
    bool onUiThread = true;
    std::vector<Step> steps;
    std::vector<int> percents;
};

class Driver : public ::testing::Test
{
protected:
    void SetUp() override { CGenericEx::clearExceptionStack(); }
    std::unique_ptr<CARGBPlane> input = MakeFlatPlane(64, 400, {10, 20, 30});
    CARGBPlane output{64, 400, "output"};
};

} // namespace

TEST_F(Driver, SuccessfulRunReportsFromDuplicatingToAllDone)
{
    CTestCore core(input.get(), &output);
    Receiver receiver(core);
    core.run();
    QCoreApplication::processEvents();  // queued percentages from the workers
    EXPECT_EQ(receiver.steps, (std::vector<Step>{{0, 1, "Duplicating Input Plane"}, {0, 2, "First"},
                                                 {1, 2, "Second"}, {1, 1, "All Done"}}));
    EXPECT_TRUE(core.lastProcessingDone());
    ASSERT_FALSE(receiver.percents.empty());
    EXPECT_EQ(receiver.percents.back(), 100);
    EXPECT_TRUE(receiver.onUiThread);
    // Red goes from 10 to 11 to 12, so the second filter must have started from the first one's
    // result. Both reading the starting image would give 11.
    EXPECT_EQ(PixelAt(output, 0, 0).r, 12);
    // The record keeps what the driver put in it.
    EXPECT_EQ(core.params().mProgressCallback, &CThreadedCore::progressCallback);
}

TEST_F(Driver, FailedRunReportsFailedAndEmptiesTheExceptionStack)
{
    CTestCore core(input.get(), &output);
    core.mRaise = true;
    Receiver receiver(core);
    LogCapture log(3);
    core.run();
    QCoreApplication::processEvents();
    // A failure replaces "All Done" by a report of its own, with step 0 of 1.
    EXPECT_EQ(receiver.steps.back(), (Step{0, 1, "Failed"}));
    EXPECT_FALSE(core.lastProcessingDone());
    EXPECT_EQ(CGenericEx::stackSize(), 0);
    EXPECT_EQ(core.lastPercent(), 0);
    EXPECT_TRUE(log.contains("Core/CThreadedCore "));
}

TEST_F(Driver, PercentIsEmittedOncePerChange)
{
    CTestCore core(input.get(), &output);
    int emitted = 0;
    QObject::connect(&core, &CThreadedCore::percentDone, [&](int) { ++emitted; });
    core.emitPercentDone(40);
    core.emitPercentDone(40);
    core.emitPercentDone(41);
    // 40 and 41 are emitted; the repeated 40 is not.
    EXPECT_EQ(emitted, 2);
}

TEST_F(Driver, ConcurrentPercentReportsEmitEachChangeOnce)
{
    CTestCore core(input.get(), &output);
    std::atomic<int> emitted{0};
    // The direct connection counts in the emitting thread, so no event loop is needed, but the
    // counter has to be atomic.
    QObject::connect(&core, &CThreadedCore::percentDone, &core, [&](int) { ++emitted; }, Qt::DirectConnection);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&core] {
            for (int i = 0; i < 1000; ++i)
                core.emitPercentDone(7);
        });
    for (auto& t : threads)
        t.join();
    // 8 threads send the same value 1000 times each. Comparing and storing the last percentage
    // must be one step, or two threads could both see a change and emit twice.
    EXPECT_EQ(emitted.load(), 1);
}

TEST_F(Driver, CancelWhileWaitingAtAStepLetsTheRunGoOnWithFailingTasks)
{
    CTestCore core(input.get(), &output);
    Receiver receiver(core);
    // The receiver only records here; the slot below answers each report, and a second release
    // would hide whether cancel() ends the wait.
    receiver.release = false;
    // The receiver cancels instead of releasing when the first step comes.
    QObject::connect(&core, &CThreadedCore::stepDone, [&](int, int, const QString& name) {
        if (name == "First")
            core.cancel();
        else
            core.stepSemaphore().release();
    });
    LogCapture log(1);
    core.run();
    EXPECT_EQ(receiver.steps.back(), (Step{1, 1, "All Done"}));
    // One line for each of the two filters: the run is not cut short, its tasks fail one by one.
    EXPECT_EQ(log.count("<- Unable to complete filter block."), 2);
    EXPECT_EQ(PixelAt(output, 0, 0).r, 10);  // both filters failed at their first row
}

// Each report after the first comes only once the one before was released:
// the receiver notes at every report how many releases it has had, and
// that is always one less than the reports so far.
TEST_F(Driver, AReceiverThatDoesNotReleaseBlocksTheNextReport)
{
    CTestCore core(input.get(), &output);
    std::mutex lock;
    std::condition_variable reported;
    std::vector<int> releasedAtReport;
    std::atomic<int> released{0};
    QObject::connect(
        &core, &CThreadedCore::stepDone, &core,
        [&](int, int, const QString&) {
            const std::lock_guard<std::mutex> guard(lock);
            releasedAtReport.push_back(released.load());
            reported.notify_all();
        },
        Qt::DirectConnection);
    // Run on another thread so this one can release it report by report.
    std::thread runner([&] { core.run(); });
    const auto waitForReports = [&](size_t n) {
        std::unique_lock<std::mutex> guard(lock);
        // The predicate also covers a report that came before the wait began. The limit of 60
        // seconds turns a lost report into a failed test instead of a hang.
        return reported.wait_for(guard, std::chrono::seconds(60), [&] { return releasedAtReport.size() >= n; });
    };
    // "Duplicating Input Plane", "First", "Second", "All Done".
    for (size_t report = 1; report <= 4; ++report) {
        EXPECT_TRUE(waitForReports(report)) << "report " << report << " never came";
        // Counted before the semaphore is released. The other way round, the runner could make its
        // next report while the old count still stood.
        ++released;
        core.stepSemaphore().release();
    }
    runner.join();
    // Read without the lock, which is fine once the runner has been joined.
    EXPECT_EQ(releasedAtReport, (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(Driver, NewestDriverIsCurrentUntilDestroyed)
{
    auto first = std::make_unique<CTestCore>(input.get(), &output);
    auto second = std::make_unique<CTestCore>(input.get(), &output);
    EXPECT_EQ(CThreadedCore::current(), second.get());
    second.reset();
    // Destroying the newest driver leaves no current one; the older driver does not take its place
    // again.
    EXPECT_EQ(CThreadedCore::current(), nullptr);
    EXPECT_STREQ(first->metaObject()->className(), "CThreadedCore") << "subclass without Q_OBJECT reports its base";
}

TEST_F(Driver, FinalTouchDriverKeepsACopyOfTheStartingImage)
{
    CThreadedCore_FinalTouch core(input.get(), &output);
    // Changing the input after construction shows that original() is a separate copy and not a
    // view of the input plane.
    input->mRed[0] = 99;
    EXPECT_EQ(core.original().mRed[0], 10);
    EXPECT_STREQ(core.metaObject()->className(), "CThreadedCore_FinalTouch");
}
