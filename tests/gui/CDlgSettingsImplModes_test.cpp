// The processing window across modes: the Final Touch round trip, and the
// runs without interaction (one-click, Custom, batch), each compared with
// runs of the real drivers made without the window.
#include "PlaneFixture.h"
#include "ProcessingWindowFixture.h"

#include "Core/CThreadedCore_FinalTouch.h"
#include "gui/CDlgCustomPresetImpl.h"
#include "gui/CDlgSettingsImpl.h"
#include "gui/CSemaroSliderBlockImpl.h"
#include "gui/CWgtPane3SlidersImpl.h"
#include "gui/CWgtPaneAdvancedImpl.h"
#include "gui/CWgtPaneFinalTouchImpl.h"
#include "presets/CBatchMode.h"
#include "presets/CPresetStore.h"

#include <QApplication>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

constexpr int kMidStep = 3;
const char kSelectedPresetKey[] = "2000/GUI/CDlgSettingsImpl/selectedPreset";

CSemaroSliderBlockImpl* slider(QWidget* pane, const char* name)
{
    return pane->findChild<CSemaroSliderBlockImpl*>(QString::fromLatin1(name));
}

void brighten(QWidget& pane)
{
    slider(&pane, "sldrAbsBrightness")->setEnabled(true);
    slider(&pane, "sldrAbsBrightness")->setValue(620);
}

void saturate(QWidget& pane)
{
    slider(&pane, "sldrSaturation")->setValue(800);
}

CUserParamsPhotoshop finalTouchRecord(const std::function<void(QWidget&)>& change)
{
    CWgtPaneFinalTouchImpl pane(nullptr);
    pane.resetToFactory("Automatic");
    if (change)
        change(pane);
    CUserParamsPhotoshop params(GUIMode_FinalTouch);
    pane.applyGUIParams(params);
    return params;
}

bool batchPresetStored(int mode)
{
    CPresetStore& store = CPresetStore::instance();
    return store.presetNames(mode, false).contains(store.batchPresetName());
}

class ProcessingWindowModes : public ::testing::Test
{
protected:
    void SetUp() override { ClearSettings(); }
    SPhoto photo;
};

} // namespace

// Final Touch works on the Advanced result, a neutral touch gives it back
// unchanged, a touch is the final-touch driver's own; going back restores
// the Advanced preset, the values the user had and auto-refresh, whatever
// "selectedPreset" holds. Accepting in Final Touch keeps, for batch mode,
// the touch and the Advanced controls it was made on.
TEST_F(ProcessingWindowModes, FinalTouchRoundTrip)
{
    QSettings().setValue(kSelectedPresetKey, "Macro");
    const auto advanced = SemaroReference(*photo.original, AdvancedRecord("Portrait", saturate));
    const auto touched = FinalTouchReference(*advanced, finalTouchRecord(brighten));
    CDlgSettingsImpl w(GUIMode_Advanced, photo.in.get(), photo.out.get());
    CRunWatch watch(w);
    w.setAutoRefreshInterval(0);
    RunInteractive(w, [&] {
        EXPECT_EQ(w.lstBxPreset->currentText(), "Macro");
        w.lstBxPreset->setCurrentIndex(w.lstBxPreset->findText("Portrait"));
        saturate(*w.pane());
        w.btnRefresh->click();
        ASSERT_EQ(PlaneDifference(*photo.out, *advanced), "");

        auto* advancedPane = qobject_cast<CWgtPaneAdvancedImpl*>(w.pane());
        ASSERT_TRUE(advancedPane->btnFinalTouch->isEnabled());
        advancedPane->btnFinalTouch->click();
        ASSERT_EQ(w.mode(), GUIMode_FinalTouch);
        EXPECT_FALSE(w.frmPresets->isVisible());
        EXPECT_TRUE(w.chkBxAutoRefresh->isChecked());
        auto* core = qobject_cast<CThreadedCore_FinalTouch*>(w.core());
        ASSERT_NE(core, nullptr);
        EXPECT_EQ(PlaneDifference(core->original(), *advanced), "");
        // Auto-refresh runs the neutral touch.
        ASSERT_TRUE(QTest::qWaitFor([&] { return watch.finished == 2; }));
        EXPECT_EQ(PlaneDifference(*photo.out, *advanced), "");

        brighten(*w.pane());
        ASSERT_TRUE(QTest::qWaitFor([&] { return watch.finished == 3; }));
        EXPECT_EQ(PlaneDifference(*photo.out, *touched), "");

        qobject_cast<CWgtPaneFinalTouchImpl*>(w.pane())->btnBack->click();
        ASSERT_EQ(w.mode(), GUIMode_Advanced);
        QCoreApplication::processEvents();
        // The unsaved change is back, and marked.
        EXPECT_EQ(w.lstBxPreset->currentText(), "Portrait *");
        EXPECT_EQ(slider(w.pane(), "sldrSaturation")->value(), 800);
        EXPECT_FALSE(w.chkBxAutoRefresh->isChecked());
        EXPECT_TRUE(w.frmPresets->isVisible());

        // Into Final Touch again, and confirm there.
        w.btnRefresh->click();
        qobject_cast<CWgtPaneAdvancedImpl*>(w.pane())->btnFinalTouch->click();
        brighten(*w.pane());
        w.btnOK->click();
    });
    EXPECT_TRUE(w.finalRun());
    EXPECT_EQ(PlaneDifference(*photo.out, *touched), "");
    EXPECT_EQ(CBatchMode::instance().lastBatchMode(), GUIMode_FinalTouch);
    EXPECT_TRUE(batchPresetStored(GUIMode_FinalTouch));
    EXPECT_TRUE(batchPresetStored(GUIMode_Advanced));
    // The window ended in Final Touch: Advanced opens next with its preset.
    EXPECT_EQ(QSettings().value(kSelectedPresetKey).toString(), "Portrait");
}

// Final Touch needs a completed result: a stopped run leaves it disabled.
TEST_F(ProcessingWindowModes, FinalTouchStaysDisabledAfterAStoppedRun)
{
    CDlgSettingsImpl w(GUIMode_Advanced, photo.in.get(), photo.out.get());
    CRunWatch watch(w);
    watch.onStep = [&](CThreadedCore&, int step, int total) {
        if (watch.started == 1 && total > 1 && step == kMidStep)
            w.btnStopProcessing->click();
    };
    RunInteractive(w, [&] {
        auto* pane = qobject_cast<CWgtPaneAdvancedImpl*>(w.pane());
        w.btnRefresh->click();
        EXPECT_FALSE(pane->btnFinalTouch->isEnabled());
        EXPECT_FALSE(w.previewUpToDate());
        w.btnRefresh->click();
        EXPECT_TRUE(pane->btnFinalTouch->isEnabled());
    });
    EXPECT_EQ(watch.started, 2);
}

// A one-click mode runs its factory preset once, without interaction and
// without the stored "selectedPreset", and is accepted.
TEST_F(ProcessingWindowModes, OneClickModeRunsItsFactoryPresetAndAccepts)
{
    QSettings().setValue(kSelectedPresetKey, "Macro");
    const auto reference = SemaroReference(*photo.original, AdvancedRecord("Portrait"));
    CDlgSettingsImpl w(GUIMode_Portrait, photo.in.get(), photo.out.get());
    CRunWatch watch(w);
    bool reduced = false;
    watch.onStep = [&](CThreadedCore&, int step, int total) {
        if (total > 1 && step == kMidStep)
            reduced = w.btnStopProcessing->isVisible() && !w.frmCentralContainer->isVisible()
                      && !w.frmPresets->isVisible() && !w.btnOK->isVisible() && !w.chkBxAutoRefresh->isVisible();
    };
    w.runDialog();
    EXPECT_TRUE(reduced);
    EXPECT_EQ(w.dualPreview(), nullptr);
    EXPECT_EQ(w.windowTitle(), "Applying custom advanced filter: Portrait");
    EXPECT_EQ(watch.started, 1);
    EXPECT_TRUE(w.finalRun());
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(PlaneDifference(*photo.out, *reference), "");
    EXPECT_EQ(CBatchMode::instance().lastBatchMode(), GUIMode_Advanced);
}

// Stopping a run without interaction: not confirmed, nothing recorded for
// batch mode.
TEST_F(ProcessingWindowModes, StoppedOneClickRunIsNotConfirmed)
{
    CDlgSettingsImpl w(GUIMode_Landscape, photo.in.get(), photo.out.get());
    CRunWatch watch(w);
    watch.onStep = [&](CThreadedCore&, int step, int total) {
        if (total > 1 && step == kMidStep)
            w.btnStopProcessing->click();
    };
    w.runDialog();
    EXPECT_EQ(watch.started, 1);
    EXPECT_FALSE(w.finalRun());
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(batchPresetStored(GUIMode_Advanced));
    EXPECT_EQ(CBatchMode::instance().lastBatchMode(), -1);
}

// Custom: the chooser's preset is run once.
TEST_F(ProcessingWindowModes, CustomRunsTheChosenPreset)
{
    {
        CWgtPaneAdvancedImpl pane(nullptr);
        pane.resetToFactory("Macro");
        saturate(pane);
        bool saved = false;
        bool isNew = false;
        CPresetStore::instance().savePreset(GUIMode_Advanced, "Mine", pane.take(), saved, isNew, true);
        ASSERT_TRUE(saved);
    }
    const auto reference = SemaroReference(*photo.original, AdvancedRecord("Mine"));
    CDlgSettingsImpl w(GUIMode_Custom, photo.in.get(), photo.out.get());
    bool answered = false;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(QTest::qWaitFor([] { return qobject_cast<CDlgCustomPresetImpl*>(QApplication::activeModalWidget()); }));
        auto* chooser = qobject_cast<CDlgCustomPresetImpl*>(QApplication::activeModalWidget());
        chooser->lstBxPreset->setCurrentIndex(chooser->lstBxPreset->findText("Mine"));
        chooser->btnOK->click();
        answered = true;
    });
    w.runDialog();
    EXPECT_TRUE(answered);
    EXPECT_TRUE(w.finalRun());
    EXPECT_EQ(w.windowTitle(), "Applying custom advanced filter: Mine");
    EXPECT_EQ(PlaneDifference(*photo.out, *reference), "");
}

// Custom with the chooser cancelled processes nothing.
TEST_F(ProcessingWindowModes, CustomWithTheChooserCancelledProcessesNothing)
{
    CDlgSettingsImpl w(GUIMode_Custom, photo.in.get(), photo.out.get());
    CRunWatch watch(w);
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(QTest::qWaitFor([] { return qobject_cast<CDlgCustomPresetImpl*>(QApplication::activeModalWidget()); }));
        qobject_cast<CDlgCustomPresetImpl*>(QApplication::activeModalWidget())->btnCancel->click();
    });
    w.runDialog();
    EXPECT_EQ(watch.started, 0);
    EXPECT_FALSE(w.finalRun());
    EXPECT_EQ(PlaneDifference(*photo.out, *photo.original), "");
}

// Batch mode replays the last mode with its batch preset, whatever
// "selectedPreset" holds; a Final Touch replays the touch on the Advanced
// result it was confirmed with.
TEST_F(ProcessingWindowModes, BatchReplaysTheLastModeWithItsBatchPreset)
{
    for (int lastMode : {GUIMode_Advanced, GUIMode_FinalTouch, GUIMode_Adjustments}) {
        SCOPED_TRACE(lastMode);
        ClearSettings();
        SPhoto run;
        CBatchMode& batch = CBatchMode::instance();
        QSettings().setValue(kSelectedPresetKey, "Macro");
        std::unique_ptr<CARGBPlane> reference;
        {
            CWgtPaneAdvancedImpl advanced(nullptr);
            advanced.resetToFactory("Landscape");
            saturate(advanced);
            ASSERT_TRUE(batch.saveBatchPreset(GUIMode_Advanced, advanced.take()));
            const auto advancedResult = SemaroReference(*run.original, AdvancedRecord("Landscape", saturate));
            if (lastMode == GUIMode_Advanced)
                reference = std::make_unique<CARGBPlane>(*advancedResult, "reference");
            if (lastMode == GUIMode_FinalTouch) {
                CWgtPaneFinalTouchImpl touch(nullptr);
                touch.resetToFactory("Automatic");
                brighten(touch);
                ASSERT_TRUE(batch.saveBatchPreset(GUIMode_FinalTouch, touch.take()));
                reference = FinalTouchReference(*advancedResult, finalTouchRecord(brighten));
            }
            if (lastMode == GUIMode_Adjustments) {
                CWgtPane3SlidersImpl adjustments(nullptr, GUIMode_Adjustments);
                slider(&adjustments, "sldr1")->setValue(700);
                ASSERT_TRUE(batch.saveBatchPreset(GUIMode_Adjustments, adjustments.take()));
                CUserParamsPhotoshop params(GUIMode_Adjustments);
                adjustments.applyGUIParams(params);
                reference = SemaroReference(*run.original, params);
            }
        }
        batch.setLastBatchMode(lastMode);
        batch.setBatchModeEnabled(true);

        CDlgSettingsImpl w(GUIMode_Batch, run.in.get(), run.out.get());
        // The progress window names what it replays at every step a user sees.
        QStringList titlesAtSteps;
        CRunWatch watch(w);
        watch.onStep = [&](CThreadedCore&, int, int) { titlesAtSteps << w.windowTitle(); };
        w.runDialog();
        const QString title = "Batch Mode: " + QString::fromStdString(CUserParamsPhotoshop::getModeAsString(lastMode));
        EXPECT_FALSE(titlesAtSteps.isEmpty());
        EXPECT_EQ(titlesAtSteps.filter(title).size(), titlesAtSteps.size()) << titlesAtSteps.join(", ").toStdString();
        EXPECT_EQ(w.mode(), lastMode);
        EXPECT_EQ(w.dualPreview(), nullptr);
        EXPECT_TRUE(w.finalRun());
        EXPECT_EQ(PlaneDifference(*run.out, *reference), "");
        EXPECT_EQ(batch.lastBatchMode(), lastMode);
    }
}

// A recorded Custom mode would ask for its preset: a replay never opens the
// chooser, runs nothing and confirms nothing.
TEST_F(ProcessingWindowModes, BatchNeverAsksForACustomPreset)
{
    CBatchMode& batch = CBatchMode::instance();
    batch.setBatchModeEnabled(true);
    batch.setLastBatchMode(GUIMode_Custom);
    CDlgSettingsImpl w(GUIMode_Batch, photo.in.get(), photo.out.get());
    CRunWatch watch(w);
    bool asked = false;
    // Should a chooser open after all, it is cancelled so that the case ends.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            asked = true;
            modal->close();
        }
    });
    closer.start(10);
    w.runDialog();
    EXPECT_FALSE(asked);
    EXPECT_EQ(watch.started, 0);
    EXPECT_FALSE(w.finalRun());
    EXPECT_EQ(batch.lastBatchMode(), GUIMode_Custom);
}

// Batch mode with nothing to replay: nothing runs and nothing is confirmed.
TEST_F(ProcessingWindowModes, BatchWithoutALastModeIsNotConfirmed)
{
    CBatchMode::instance().setBatchModeEnabled(true);
    CDlgSettingsImpl w(GUIMode_Batch, photo.in.get(), photo.out.get());
    CRunWatch watch(w);
    w.runDialog();
    EXPECT_EQ(watch.started, 0);
    EXPECT_FALSE(w.finalRun());
}
