// The processing window's runs: what a run shows, requests that arrive
// while a run is under way, how the window ends, and auto-refresh. Every
// output is compared with a run of the same driver made without the window.
#include "PlaneFixture.h"
#include "ProcessingWindowFixture.h"

#include "Core/CThreadedCore.h"
#include "Utility/CGenericEx.h"
#include "gui/CDlgSettingsImpl.h"
#include "gui/CSemaroSliderBlockImpl.h"
#include "gui/IWgtPane.h"
#include "presets/CBatchMode.h"
#include "presets/CPresetStore.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A step in the middle of the enhancement pipeline.
constexpr int kMidStep = 3;

bool isMidStep(int step, int total)
{
    return total > 1 && step == kMidStep;
}

class ProcessingWindow : public ::testing::Test
{
protected:
    void SetUp() override { ClearSettings(); }

    CSemaroSliderBlockImpl* slider(CDlgSettingsImpl& w, const char* name)
    {
        return w.pane()->findChild<CSemaroSliderBlockImpl*>(QString::fromLatin1(name));
    }

    bool batchPresetStored(int mode)
    {
        return CPresetStore::instance().presetNames(mode, false).contains(
            CPresetStore::instance().batchPresetName());
    }

    SPhoto photo;
};

} // namespace

// A run shows Stop and locks the pane while it goes; its result is the
// driver's own for the pane's record; Refresh with nothing changed since
// starts nothing.
TEST_F(ProcessingWindow, RunShowsStopLocksThePaneAndGivesTheDriversResult)
{
    const auto reference = SemaroReference(*photo.original, AdvancedRecord("Automatic"));
    const auto typed = SemaroReference(*photo.original, AdvancedRecord("Automatic", [](QWidget& pane) {
        pane.findChild<CSemaroSliderBlockImpl*>("sldrSaturation")->setVirtualValue(7.5);
    }));
    CDlgSettingsImpl w(GUIMode_Advanced, photo.in.get(), photo.out.get());
    CRunWatch watch(w);
    bool stopShown = false;
    bool paneLocked = false;
    watch.onStep = [&](CThreadedCore&, int step, int total) {
        if (isMidStep(step, total)) {
            stopShown = w.btnStopProcessing->isVisible() && !w.btnRefresh->isVisible();
            paneLocked = !w.pane()->isEnabled() && !w.chkBxAutoRefresh->isEnabled();
        }
    };
    RunInteractive(w, [&] {
        EXPECT_EQ(w.lstBxPreset->currentText(), "Automatic");
        w.btnRefresh->click();
        EXPECT_EQ(watch.finished, 1);
        EXPECT_TRUE(w.previewUpToDate());
        EXPECT_FALSE(w.btnStopProcessing->isVisible());
        EXPECT_TRUE(w.btnRefresh->isVisible());
        EXPECT_TRUE(w.pane()->isEnabled());
        EXPECT_EQ(PlaneDifference(*photo.out, *reference), "");
        w.btnRefresh->click();
        QTest::keyClick(&w, Qt::Key_Return);
        EXPECT_EQ(watch.started, 1);

        // Return in a value box takes the typed value and processes it.
        auto* box = slider(w, "sldrSaturation")->findChild<QLineEdit*>("txtValue");
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, "7.5");
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(watch.started, 2);
        EXPECT_EQ(PlaneDifference(*photo.out, *typed), "");

        // Every slider off at once: the previews are stale again.
        w.btnTurnAllOff->click();
        EXPECT_FALSE(w.previewUpToDate());
        for (auto* block : w.pane()->findChildren<CSemaroSliderBlockImpl*>())
            EXPECT_FALSE(block->isBlockEnabled()) << block->objectName().toStdString();
    });
    EXPECT_TRUE(stopShown);
    EXPECT_TRUE(paneLocked);
    EXPECT_FALSE(w.finalRun());
}

// The step handler lets the driver go on exactly once per report, and
// shows the step.
TEST_F(ProcessingWindow, StepReportReleasesTheDriverOnce)
{
    CDlgSettingsImpl w(GUIMode_Advanced, photo.in.get(), photo.out.get());
    w.changeMode(GUIMode_Advanced);
    ASSERT_NE(w.core(), nullptr);
    const int before = w.core()->stepSemaphore().available();
    w.onMy_thrdCore_stepDone(4, 9, "Some step");
    EXPECT_EQ(w.core()->stepSemaphore().available(), before + 1);
    EXPECT_EQ(w.prgBrCoreStatus->step(), 4);
    EXPECT_EQ(w.prgBrCoreStatus->totalSteps(), 9);
}

// A failure inside a handler never crosses the event loop: the window ends
// and runDialog raises it for the main window.
TEST_F(ProcessingWindow, FailureInAHandlerEndsTheWindowAndIsRaisedByRunDialog)
{
    CDlgSettingsImpl w(GUIMode_Advanced, photo.in.get(), photo.out.get());
    bool raised = false;
    try {
        RunInteractive(w, [&] {
            SetMessageBoxHandler([](const SMessageBox&, void*) -> int { throw CGenericEx("No box today.", "test", 1); },
                                 nullptr);
            // Refused with a box: the box fails.
            w.btnDeletePreset->click();
            SetMessageBoxHandler(nullptr, nullptr);
            EXPECT_FALSE(w.isVisible());
        });
    } catch (const CGenericEx& e) {
        raised = true;
        EXPECT_EQ(e.message(), "No box today.");
    }
    SetMessageBoxHandler(nullptr, nullptr);
    CGenericEx::clearExceptionStack();
    EXPECT_TRUE(raised);
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_FALSE(w.finalRun());
}

namespace {

struct SRequest
{
    const char* name;
    // Starts the first run.
    std::function<void(CDlgSettingsImpl&)> start;
    // During the first run.
    std::function<void(CDlgSettingsImpl&)> act;
    // The preset whose record the second run must have used.
    const char* finalPreset;
    bool accepts;
};

void selectPreset(CDlgSettingsImpl& w, const char* name)
{
    w.lstBxPreset->setCurrentIndex(w.lstBxPreset->findText(QString::fromLatin1(name)));
}

} // namespace

// Requests during a run: the run is cancelled once, and one more run starts
// after it has returned, never inside it; the first neither accepts nor
// counts as up to date, and the second has the values as they are then.
TEST_F(ProcessingWindow, RequestDuringARunGivesExactlyOneMoreRunAfterIt)
{
    const auto refresh = [](CDlgSettingsImpl& w) { w.on_btnRefresh_clicked(); };
    const std::vector<SRequest> requests = {
        {"Return", refresh, [](CDlgSettingsImpl& w) { QTest::keyClick(&w, Qt::Key_Return); }, "Automatic", false},
        {"Enter", refresh, [](CDlgSettingsImpl& w) { QTest::keyClick(&w, Qt::Key_Enter); }, "Automatic", false},
        {"Refresh", refresh, [](CDlgSettingsImpl& w) { w.on_btnRefresh_clicked(); }, "Automatic", false},
        {"OK", refresh, [](CDlgSettingsImpl& w) { w.btnOK->click(); }, "Automatic", true},
        {"the timer",
         [](CDlgSettingsImpl& w) {
             w.setAutoRefreshInterval(0);
             w.chkBxAutoRefresh->click();
         },
         // The change restarts the timer, whose expiry arrives while the run
         // processes events.
         [](CDlgSettingsImpl& w) { selectPreset(w, "Portrait"); },
         "Portrait", false},
        {"a preset selection", refresh, [](CDlgSettingsImpl& w) { selectPreset(w, "Portrait"); }, "Portrait", false},
    };
    for (const SRequest& request : requests) {
        SCOPED_TRACE(request.name);
        ClearSettings();
        SPhoto run;
        const auto reference = SemaroReference(*run.original, AdvancedRecord(request.finalPreset));
        CDlgSettingsImpl w(GUIMode_Advanced, run.in.get(), run.out.get());
        CRunWatch watch(w);
        bool acted = false;
        watch.onStep = [&](CThreadedCore&, int step, int total) {
            if (!acted && isMidStep(step, total)) {
                acted = true;
                request.act(w);
            }
        };
        RunInteractive(w, [&] {
            request.start(w);
            EXPECT_TRUE(QTest::qWaitFor([&] { return watch.finished == 2; }));
            // Nothing more is pending.
            QCoreApplication::processEvents();
            EXPECT_EQ(watch.started, 2);
            EXPECT_EQ(watch.maxDepth, 1);
            ASSERT_EQ(watch.ends.size(), 2u);
            EXPECT_FALSE(watch.ends[0].upToDate);
            EXPECT_TRUE(watch.ends[0].windowVisible);
            EXPECT_TRUE(watch.ends[1].upToDate);
            EXPECT_EQ(watch.ends[1].windowVisible, !request.accepts);
            EXPECT_EQ(PlaneDifference(*run.out, *reference), "");
            EXPECT_EQ(w.isVisible(), !request.accepts);
        });
        EXPECT_EQ(w.finalRun(), request.accepts);
        EXPECT_EQ(w.result(), request.accepts ? QDialog::Accepted : QDialog::Rejected);
    }
}

// A control changed while a run goes on is kept: the run's result is not
// taken as up to date, and the next run has the new value.
TEST_F(ProcessingWindow, ChangeDuringARunIsProcessedByTheNextRun)
{
    const auto reference = SemaroReference(*photo.original, AdvancedRecord("Automatic", [](QWidget& pane) {
        pane.findChild<CSemaroSliderBlockImpl*>("sldrSaturation")->setValue(800);
    }));
    CDlgSettingsImpl w(GUIMode_Advanced, photo.in.get(), photo.out.get());
    CRunWatch watch(w);
    watch.onStep = [&](CThreadedCore&, int step, int total) {
        if (watch.started == 1 && isMidStep(step, total))
            slider(w, "sldrSaturation")->setValue(800);
    };
    RunInteractive(w, [&] {
        w.btnRefresh->click();
        EXPECT_EQ(watch.started, 2);
        EXPECT_EQ(watch.maxDepth, 1);
        ASSERT_EQ(watch.ends.size(), 2u);
        EXPECT_TRUE(watch.ends[0].completed);
        EXPECT_FALSE(watch.ends[0].upToDate);
        EXPECT_TRUE(w.previewUpToDate());
        EXPECT_EQ(PlaneDifference(*photo.out, *reference), "");
    });
}

// With auto-refresh on, a run whose values changed would be run again at
// once: the change cancels it on the spot, and the next run has the newest
// value.
TEST_F(ProcessingWindow, ChangeDuringARunWithAutoRefreshOnSupersedesIt)
{
    const auto reference = SemaroReference(*photo.original, AdvancedRecord("Automatic", [](QWidget& pane) {
        pane.findChild<CSemaroSliderBlockImpl*>("sldrSaturation")->setValue(800);
    }));
    CDlgSettingsImpl w(GUIMode_Advanced, photo.in.get(), photo.out.get());
    CRunWatch watch(w);
    bool changed = false;
    bool cancelledAtTheNextStep = false;
    watch.onStep = [&](CThreadedCore& core, int step, int total) {
        if (watch.started != 2 || total <= 1)
            return;
        if (changed && step == kMidStep + 1)
            cancelledAtTheNextStep = core.params().mUserCanceled;
        if (!changed && isMidStep(step, total)) {
            changed = true;
            slider(w, "sldrSaturation")->setValue(800);
        }
    };
    // The timer itself never runs out during the run: the change alone
    // must cancel it.
    w.setAutoRefreshInterval(600000);
    RunInteractive(w, [&] {
        w.btnRefresh->click();
        ASSERT_EQ(watch.finished, 1);
        w.chkBxAutoRefresh->click();
        slider(w, "sldrSaturation")->setValue(500);
        w.on_btnRefresh_clicked();
        ASSERT_TRUE(QTest::qWaitFor([&] { return watch.finished == 3 && !w.isProcessing(); }));
        QCoreApplication::processEvents();
        EXPECT_TRUE(cancelledAtTheNextStep);
        EXPECT_EQ(watch.started, 3);
        EXPECT_EQ(watch.maxDepth, 1);
        EXPECT_FALSE(watch.ends[1].upToDate);
        EXPECT_TRUE(watch.ends[2].upToDate);
        EXPECT_EQ(PlaneDifference(*photo.out, *reference), "");
    });
}

// Stop during the final run: no confirmation, the window stays open, and
// the stopped result is not reused: the next OK processes again, then
// accepts. Accepting saves the batch preset and records the mode.
TEST_F(ProcessingWindow, StopDuringTheFinalRunKeepsTheWindowOpenAndOkProcessesAgain)
{
    const auto reference = SemaroReference(*photo.original, AdvancedRecord("Automatic"));
    CDlgSettingsImpl w(GUIMode_Advanced, photo.in.get(), photo.out.get());
    CRunWatch watch(w);
    watch.onStep = [&](CThreadedCore&, int step, int total) {
        if (watch.started == 1 && isMidStep(step, total))
            w.btnStopProcessing->click();
    };
    RunInteractive(w, [&] {
        w.btnOK->click();
        EXPECT_EQ(watch.finished, 1);
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(w.btnOK->isEnabled());
        EXPECT_FALSE(w.previewUpToDate());
        EXPECT_FALSE(batchPresetStored(GUIMode_Advanced));
        w.btnOK->click();
        EXPECT_EQ(watch.started, 2);
        EXPECT_FALSE(w.isVisible());
    });
    EXPECT_TRUE(w.finalRun());
    EXPECT_EQ(PlaneDifference(*photo.out, *reference), "");
    EXPECT_TRUE(batchPresetStored(GUIMode_Advanced));
    EXPECT_EQ(CBatchMode::instance().lastBatchMode(), GUIMode_Advanced);
}

// OK when the last run completed with the current values accepts at once.
TEST_F(ProcessingWindow, OkAfterAnUpToDateRunAcceptsWithoutProcessing)
{
    CDlgSettingsImpl w(GUIMode_Advanced, photo.in.get(), photo.out.get());
    CRunWatch watch(w);
    RunInteractive(w, [&] {
        w.btnRefresh->click();
        w.btnOK->click();
    });
    EXPECT_EQ(watch.started, 1);
    EXPECT_TRUE(w.finalRun());
}

// Cancel, Escape and closing the window during the final run: rejected, and
// the run finishing afterwards neither accepts nor writes a batch preset.
TEST_F(ProcessingWindow, EndingTheWindowDuringTheFinalRunRejectsIt)
{
    const std::vector<std::pair<const char*, std::function<void(CDlgSettingsImpl&)>>> ends = {
        {"Cancel", [](CDlgSettingsImpl& w) { w.btnCancel->click(); }},
        {"Escape", [](CDlgSettingsImpl& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
        {"closing", [](CDlgSettingsImpl& w) { w.close(); }},
    };
    for (const auto& end : ends) {
        SCOPED_TRACE(end.first);
        ClearSettings();
        SPhoto run;
        CDlgSettingsImpl w(GUIMode_Advanced, run.in.get(), run.out.get());
        CRunWatch watch(w);
        watch.onStep = [&](CThreadedCore&, int step, int total) {
            if (watch.started == 1 && isMidStep(step, total) && w.isVisible())
                end.second(w);
        };
        RunInteractive(w, [&] { w.btnOK->click(); });
        EXPECT_EQ(watch.started, 1);
        EXPECT_EQ(w.result(), QDialog::Rejected);
        EXPECT_FALSE(w.finalRun());
        EXPECT_FALSE(batchPresetStored(GUIMode_Advanced));
        EXPECT_EQ(CBatchMode::instance().lastBatchMode(), -1);
    }
}

// Auto-refresh: a series of changes processes once, after the last one;
// unchecked, changes start nothing.
TEST_F(ProcessingWindow, AutoRefreshRunsOnceAfterTheLastChange)
{
    const auto reference = SemaroReference(*photo.original, AdvancedRecord("Automatic", [](QWidget& pane) {
        pane.findChild<CSemaroSliderBlockImpl*>("sldrSaturation")->setValue(800);
    }));
    CDlgSettingsImpl w(GUIMode_Advanced, photo.in.get(), photo.out.get());
    CRunWatch watch(w);
    w.setAutoRefreshInterval(50);
    RunInteractive(w, [&] {
        for (int value : {300, 400, 500})
            slider(w, "sldrSaturation")->setValue(value);
        QCoreApplication::processEvents();
        EXPECT_FALSE(w.autoRefreshPending());
        EXPECT_EQ(watch.started, 0);

        w.chkBxAutoRefresh->click();
        EXPECT_FALSE(w.btnRefresh->isVisible());
        EXPECT_TRUE(QTest::qWaitFor([&] { return watch.finished == 1; }));
        for (int value : {600, 700, 800}) {
            slider(w, "sldrSaturation")->setValue(value);
            EXPECT_TRUE(w.autoRefreshPending());
        }
        EXPECT_EQ(watch.started, 1);
        EXPECT_TRUE(QTest::qWaitFor([&] { return watch.finished == 2; }));
        QCoreApplication::processEvents();
        EXPECT_FALSE(w.autoRefreshPending());
        EXPECT_EQ(watch.started, 2);
        EXPECT_EQ(PlaneDifference(*photo.out, *reference), "");
        EXPECT_TRUE(w.previewUpToDate());
    });
}
