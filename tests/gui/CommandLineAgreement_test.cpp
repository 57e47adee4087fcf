// The command line runs what the windows run: a mode's record as its
// window runs it when confirmed as it opens, a stored preset as the
// Advanced window runs it, and batch mode's replay, Final Touch included,
// all compared with the window's own result.
#include "PlaneFixture.h"
#include "ProcessingWindowFixture.h"

#include "gui/CDlgSettingsImpl.h"
#include "gui/CSemaroSliderBlockImpl.h"
#include "gui/CWgtPaneAdvancedImpl.h"
#include "gui/CWgtPaneFinalTouchImpl.h"
#include "params/CModeCatalog.h"
#include "presets/CBatchMode.h"
#include "presets/CBatchPlan.h"
#include "presets/CPresetParams.h"
#include "presets/CPresetStore.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

CSemaroSliderBlockImpl* slider(QWidget* pane, const char* name)
{
    return pane->findChild<CSemaroSliderBlockImpl*>(QString::fromLatin1(name));
}

// The record of the batch plan's runs as the command line makes them.
std::vector<CUserParamsPhotoshop> planRecords(int mode)
{
    std::vector<CUserParamsPhotoshop> records;
    for (const CBatchPlan::SStep& step : CBatchPlan::steps(mode)) {
        const std::optional<CPresetRecord> controls = CBatchPlan::controlsOf(step);
        if (!controls)
            return {};
        CUserParamsPhotoshop params(step.mode);
        CPresetParams::write(step.mode, *controls, params);
        records.push_back(params);
    }
    return records;
}

class CommandLineAgreement : public ::testing::Test
{
protected:
    void SetUp() override { ClearSettings(); }
    SPhoto photo;
    CBoxAnswers boxes;
};

} // namespace

// Confirmed as they open, the windows of several controls give the bits of
// the command line's record of their mode (not a copy of the photo).
TEST_F(CommandLineAgreement, ModesConfirmedAsTheyOpenRunTheCommandLinesRecord)
{
    for (const EGUIMode mode : {GUIMode_Advanced, GUIMode_Adjustments, GUIMode_SmartLevels, GUIMode_AddIllumination}) {
        const std::string name = CModeCatalog::ByNumber(mode)->name;
        SCOPED_TRACE(name);
        ClearSettings();
        SPhoto run;
        CUserParamsPhotoshop params;
        ASSERT_EQ(CModeCatalog::MakeParams(name, nullptr, params), "");
        const auto reference = SemaroReference(*run.original, params);
        EXPECT_NE(PlaneDifference(*reference, *run.original), "");
        CDlgSettingsImpl w(mode, run.in.get(), run.out.get());
        RunInteractive(w, [&] { w.btnOK->click(); });
        ASSERT_TRUE(w.finalRun());
        EXPECT_EQ(PlaneDifference(*run.out, *reference), "");
    }
}

// A preset saved in the window and confirmed on the photo: the command
// line's record of that stored preset gives the same bits.
TEST_F(CommandLineAgreement, StoredPresetRunsAsTheWindowRanIt)
{
    CDlgSettingsImpl::setPresetNameAsker([](QWidget*, const QString&, QString& name) {
        name = "Warm";
        return true;
    });
    CDlgSettingsImpl w(GUIMode_Advanced, photo.in.get(), photo.out.get());
    RunInteractive(w, [&] {
        slider(w.pane(), "sldrSaturation")->setValue(900);
        slider(w.pane(), "sldrTemperature")->setEnabled(true);
        slider(w.pane(), "sldrTemperature")->setValue(700);
        w.btnSavePreset->click();
        w.btnOK->click();
    });
    CDlgSettingsImpl::setPresetNameAsker({});
    ASSERT_TRUE(w.finalRun());
    const std::optional<CPresetRecord> controls =
        CBatchPlan::controlsOf({GUIMode_Advanced, CBatchPlan::EPreset::Named, "Warm", true});
    ASSERT_TRUE(controls);
    CUserParamsPhotoshop params(GUIMode_Advanced);
    CPresetParams::write(GUIMode_Advanced, *controls, params);
    EXPECT_EQ(PlaneDifference(*photo.out, *SemaroReference(*photo.original, params)), "");
    EXPECT_FALSE(CBatchPlan::controlsOf({GUIMode_Advanced, CBatchPlan::EPreset::Named, "Cold", true}));
}

// A Final Touch confirmed in the window: the batch plan's records, the
// Advanced run and then the touch on its result, give the window's bits.
TEST_F(CommandLineAgreement, BatchReplayOfAConfirmedFinalTouchGivesTheWindowsBits)
{
    CDlgSettingsImpl w(GUIMode_Advanced, photo.in.get(), photo.out.get());
    RunInteractive(w, [&] {
        slider(w.pane(), "sldrSaturation")->setValue(900);
        w.btnRefresh->click();
        auto* advanced = qobject_cast<CWgtPaneAdvancedImpl*>(w.pane());
        ASSERT_TRUE(QTest::qWaitFor([&] { return advanced->btnFinalTouch->isEnabled(); }));
        advanced->btnFinalTouch->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.mode() == GUIMode_FinalTouch; }));
        slider(w.pane(), "sldrAbsBrightness")->setEnabled(true);
        slider(w.pane(), "sldrAbsBrightness")->setValue(640);
        w.btnOK->click();
    });
    ASSERT_TRUE(w.finalRun());
    ASSERT_EQ(CBatchMode::instance().lastBatchMode(), GUIMode_FinalTouch);
    const std::vector<CUserParamsPhotoshop> records = planRecords(GUIMode_FinalTouch);
    ASSERT_EQ(records.size(), 2u);
    const auto advanced = SemaroReference(*photo.original, records[0]);
    EXPECT_EQ(PlaneDifference(*photo.out, *FinalTouchReference(*advanced, records[1])), "");
}
