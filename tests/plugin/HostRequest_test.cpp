// What a host may ask of the real module beyond the filter interface (see
// FilterHostRequest): one mode's run or the last operation without a
// window, its progress, and its failures handed back instead of shown.
#include "host/CHostSimulator.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <tbb/global_control.h>

#include <cstdlib>
#include <new>
#include <vector>

namespace {

// The module's settings and log are this test's own, fixed before the
// module is loaded: no stored batch mode reaches it.
QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

class ModuleEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        setenv("SEMARO_TMP_FILE", folder().filePath("semaro.log").toLocal8Bit().constData(), 1);
        setenv("XDG_CONFIG_HOME", folder().filePath("config").toLocal8Bit().constData(), 1);
        mScheduler = tbb::task_scheduler_handle(tbb::attach{});
    }
    // The scheduler's workers end before the process does, and with them
    // what the toolkit keeps for each thread that reported progress
    // (otherwise found by the leak checker when they outlive the test).
    void TearDown() override { tbb::finalize(mScheduler, std::nothrow); }

private:
    tbb::task_scheduler_handle mScheduler;
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ModuleEnvironment);

std::vector<int32_t> gProgress;
void RecordProgress(int32_t done, int32_t total)
{
    gProgress.push_back(total == 1000 ? done : -1);
}

CHostDocument Photo()
{
    CHostDocument doc(64, 48, 3, 8);
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                doc.setSample(c, x, y, uint16_t(40 + (x * 2 + y + c * 17) % 120));
    return doc;
}

struct SRun
{
    int16_t result = 0;
    std::string failure;
    CHostDocument document;
    size_t boxes = 0;
    bool uiStepCalled = false;
};

SRun RunModule(FilterHostRequest request)
{
    CHostSimulator host(Photo());
    EXPECT_TRUE(host.load(SEMARO_MODULE_PATH)) << host.loadError();
    SRun run;
    // The windows must not be reached by a run without one.
    host.setUiStep([&run](intptr_t, const SemaroPlaneView&, SemaroPlaneView&, std::string&) {
        run.uiStepCalled = true;
        return int(SemaroUiCancel);
    });
    char failure[512] = "";
    request.failure = failure;
    request.failureSize = sizeof failure;
    host.setHostRequest(&request);
    gProgress.clear();
    run.result = host.runFilter(1 << 30);
    host.setHostRequest(nullptr);
    run.failure = failure;
    run.document = host.document();
    run.boxes = host.messageBoxes().size();
    return run;
}

FilterHostRequest ModeRequest(const char* mode, const char* value = nullptr)
{
    FilterHostRequest request{};
    request.run = filterRunMode;
    request.mode = mode;
    request.value = value;
    request.progress = &RecordProgress;
    return request;
}

} // namespace

TEST(HostRequest, OneModeRunsWithoutAWindowAndTellsItsProgress)
{
    const SRun run = RunModule(ModeRequest("Temperature", "6500"));
    ASSERT_EQ(run.result, 0) << run.failure;
    EXPECT_FALSE(run.uiStepCalled);
    EXPECT_NE(run.document.sampleDifference(Photo()), "");
    ASSERT_FALSE(gProgress.empty());
    EXPECT_EQ(gProgress.back(), 1000);
    for (int32_t done : gProgress)
        EXPECT_TRUE(done >= 0 && done <= 1000) << done;

    // The same mode by its number and the same value: the same record.
    const SRun byNumber = RunModule(ModeRequest("28", "6500"));
    ASSERT_EQ(byNumber.result, 0) << byNumber.failure;
    EXPECT_EQ(byNumber.document.sampleDifference(run.document), "");
    const SRun other = RunModule(ModeRequest("Temperature", "3000"));
    ASSERT_EQ(other.result, 0) << other.failure;
    EXPECT_NE(other.document.sampleDifference(run.document), "");
}

TEST(HostRequest, FailuresComeBackAsTextNotAsBoxesAndTheDocumentStays)
{
    FilterHostRequest unknownKind{};
    unknownKind.run = 7;
    FilterHostRequest lastValues{};
    lastValues.run = filterRunLastValues;
    struct SCase
    {
        const char* name;
        FilterHostRequest request;
        const char* says;
    };
    const SCase cases[] = {
        {"unknown mode", ModeRequest("Nonsense"), "unknown mode 'Nonsense'"},
        {"value out of range", ModeRequest("Temperature", "99999"), "is outside the range of Temperature"},
        {"value of a mode without a slider", ModeRequest("Automatic", "5"), "has no single slider"},
        {"a mode only the window can run", ModeRequest("Custom"), "cannot run"},
        {"nothing confirmed to repeat", lastValues, "Semaro has no confirmed operation to repeat yet"},
        {"a kind of run the module does not know", unknownKind, "does not know"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SRun run = RunModule(c.request);
        EXPECT_NE(run.result, 0);
        EXPECT_NE(run.failure.find(c.says), std::string::npos) << run.failure;
        EXPECT_EQ(run.boxes, 0u);
        EXPECT_FALSE(run.uiStepCalled);
        EXPECT_EQ(run.document.sampleDifference(Photo()), "");
    }
}
