// The presets as values, without a widget: records in and out of the
// store under the keys the plug-in has always written, the factory
// records, what a chosen preset shows and what the records write into a
// run's record, and batch mode's plan.
#include "MessageBoxRecorder.h"

#include "params/CPaneControls.h"
#include "params/CUserParamsPhotoshop.h"
#include "presets/CBatchMode.h"
#include "presets/CBatchPlan.h"
#include "presets/CPresetParams.h"
#include "presets/CPresetStore.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class PresetRecords : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mFile = mDir.filePath("Semaro.conf");
        CPresetStore::setSettingsFile(mFile);
    }
    void TearDown() override { CPresetStore::setSettingsFile(QString()); }

    QSettings file() const { return QSettings(mFile, QSettings::IniFormat); }

    QTemporaryDir mDir;
    QString mFile;
    CPresetStore& store = CPresetStore::instance();
    MessageBoxRecorder boxes;
};

CPresetRecord sample()
{
    CPresetRecord r;
    r.mSliders.insert("sldrSaturation", {812.5, true});
    r.mSliders.insert("sldrNoise", {0, false});
    r.mColorPickers.insert("colrPickAutoColor", {1, 2, 255});
    r.mCheckBoxes.insert("chkBxKeep", true);
    return r;
}

} // namespace

// A record goes into the settings file under the keys of the preset
// format and comes back equal; the named file is the one written.
TEST_F(PresetRecords, RoundTripUnderThePresetKeys)
{
    ASSERT_TRUE(store.save(GUIMode_Advanced, "Mine", sample()));
    const QString g = "2000/UserPresets/Advanced/Mine/";
    EXPECT_EQ(file().value(g + "Sliders/sldrSaturation/Value").toDouble(), 812.5);
    EXPECT_EQ(file().value(g + "Sliders/sldrSaturation/Enabled").toString(), "true");
    EXPECT_EQ(file().value(g + "ColorPickers/colrPickAutoColor/Blue").toInt(), 255);
    EXPECT_EQ(file().value(g + "CheckBoxes/chkBxKeep/Checked").toString(), "true");
    EXPECT_EQ(store.settingsFile(), mFile);
    const std::optional<CPresetRecord> loaded = store.load(GUIMode_Advanced, "Mine");
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(*loaded == sample());
    EXPECT_FALSE(store.load(GUIMode_Advanced, "Other"));
    EXPECT_FALSE(store.load(GUIMode_SmartSharpness, "Mine"));
    EXPECT_TRUE(boxes.boxes.empty());
}

// Choosing a factory name resets every slider and sets the factory
// values, then the stored preset of the name wins; a user preset only
// replaces what it stores.
TEST_F(PresetRecords, ChosenPresetShowsFactoryThenStoredValues)
{
    CPresetRecord before = CPresetParams::start(GUIMode_Advanced);
    before.mSliders["sldrFade"] = {123, true};
    CPresetRecord portrait = CPresetParams::factory(GUIMode_Portrait);
    EXPECT_TRUE(store.chosen(GUIMode_Advanced, "Portrait", before) == portrait);

    CPresetRecord mine;
    mine.mSliders.insert("sldrSaturation", {900, true});
    ASSERT_TRUE(store.save(GUIMode_Advanced, "Portrait", mine));
    portrait.mSliders["sldrSaturation"] = {900, true};
    EXPECT_TRUE(store.chosen(GUIMode_Advanced, "Portrait", before) == portrait);

    ASSERT_TRUE(store.save(GUIMode_Advanced, "Mine", mine));
    CPresetRecord expected = before;
    expected.mSliders["sldrSaturation"] = {900, true};
    EXPECT_TRUE(store.chosen(GUIMode_Advanced, "Mine", before) == expected);
}

// A factory record written into the Advanced mode's record gives the
// one-click mode's own preset values; the Final Touch start writes a
// touch that changes nothing (every control off).
TEST_F(PresetRecords, RecordsWriteTheRunRecordOfTheirPane)
{
    for (const EGUIMode mode : {GUIMode_Automatic, GUIMode_Portrait, GUIMode_AutoContrast, GUIMode_LandscapePro}) {
        SCOPED_TRACE(mode);
        CUserParamsPhotoshop params(GUIMode_Advanced);
        CPresetParams::write(GUIMode_Advanced, CPresetParams::factory(mode), params);
        const CUserParamsPhotoshop preset(mode);
        for (const SPaneSlider& s : CPaneControls::Sliders(GUIMode_Advanced)) {
            if (s.value)
                EXPECT_EQ(params.*s.value, preset.*s.value) << s.objectName;
            EXPECT_EQ(params.*s.flag, preset.*s.flag) << s.objectName;
        }
    }
    CUserParamsPhotoshop touch(GUIMode_FinalTouch);
    CPresetParams::write(GUIMode_FinalTouch, CPresetParams::start(GUIMode_FinalTouch), touch);
    for (const SPaneSlider& s : CPaneControls::Sliders(GUIMode_FinalTouch))
        if (s.flag)
            EXPECT_FALSE(touch.*s.flag) << s.objectName;
    // The single slider writes the mode's own field.
    CPresetRecord temperature;
    temperature.mSliders.insert(CPaneControls::kGenericSlider, {625, true});
    CUserParamsPhotoshop single(GUIMode_Temperature);
    CPresetParams::write(GUIMode_Temperature, temperature, single);
    EXPECT_EQ(single.Temperature_Value, 625);
}

// Batch mode's controls: the pane as built, the batch preset over it; a
// named preset that is neither stored nor a factory one has none.
TEST_F(PresetRecords, BatchPlanControlsComeFromTheStore)
{
    CPresetRecord batch;
    batch.mSliders.insert("sldr1", {800, true});
    ASSERT_TRUE(CBatchMode::instance().saveBatchPreset(GUIMode_Adjustments, batch));
    const std::optional<CPresetRecord> shown =
        CBatchPlan::controlsOf({GUIMode_Adjustments, CBatchPlan::EPreset::Batch, QString(), true});
    ASSERT_TRUE(shown);
    CPresetRecord expected = CPresetParams::start(GUIMode_Adjustments);
    expected.mSliders["sldr1"] = {800, true};
    EXPECT_TRUE(*shown == expected);
    EXPECT_FALSE(CBatchPlan::controlsOf({GUIMode_Advanced, CBatchPlan::EPreset::Named, "Nothing", true}));
    EXPECT_TRUE(CBatchPlan::controlsOf({GUIMode_Advanced, CBatchPlan::EPreset::Named, "Macro", true}));
    EXPECT_FALSE(CBatchPlan::controlsOf({GUIMode_Advanced, CBatchPlan::EPreset::Chosen, QString(), true}));
}

// What batch mode replays, by mode: one-click modes run their factory
// preset in the Advanced mode, Custom asks for a preset, a Final Touch
// first makes its Advanced result again; a mode without a pane has no plan.
TEST(BatchPlan, StepsOfEachKindOfMode)
{
    using P = CBatchPlan::EPreset;
    using Steps = QList<CBatchPlan::SStep>;
    const std::vector<std::pair<int, Steps>> cases = {
        {GUIMode_Portrait, {{GUIMode_Advanced, P::Named, "Portrait", true}}},
        {GUIMode_Custom, {{GUIMode_Advanced, P::Chosen, "", true}}},
        {GUIMode_Advanced, {{GUIMode_Advanced, P::Batch, "", true}}},
        {GUIMode_FinalTouch, {{GUIMode_Advanced, P::Batch, "", false}, {GUIMode_FinalTouch, P::Batch, "", true}}},
        {GUIMode_Temperature, {{GUIMode_Temperature, P::Batch, "", true}}},
        {GUIMode_Adjustments, {{GUIMode_Adjustments, P::Batch, "", true}}},
        {GUIMode_Batch, {}},
        {16, {}},
        {-1, {}},
    };
    for (const auto& [mode, steps] : cases)
        EXPECT_TRUE(CBatchPlan::steps(mode) == steps) << mode;
}
