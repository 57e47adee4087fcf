/*
 * Drives the batch mode singleton against the process's settings store: the stored switch and last
 * mode, which modes can be replayed, the SHIFT check at start and the hidden preset that carries a
 * pane's values. The singleton and the store are shared by the tests, so the fixture empties the
 * settings before each one. Stored values are checked through separate QSettings objects, which
 * shows what was written and not what the singleton remembers.
 */
#include "presets/CBatchMode.h"
#include "params/CPaneControls.h"
#include "presets/CPresetStore.h"
#include "gui/CShiftKey.h"

#include "HandBuiltPane.h"
#include "LogCapture.h"
#include "MessageBoxRecorder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

constexpr int kAdvanced = GUIMode_Advanced;
const QString kEnabledKey = "2000/GUI/batchModeEnabled";
const QString kModeKey = "2000/GUI/batchMode";

// Holds the variable for one scope. The destructor also runs when an ASSERT leaves the test early,
// so the setting cannot leak into later tests of the process.
class BatchOff
{
public:
    BatchOff() { setenv("SEMARO_BATCH_OFF", "1", 1); }
    ~BatchOff() { unsetenv("SEMARO_BATCH_OFF"); }
};

class BatchModeTest : public ::testing::Test
{
protected:
    void SetUp() override { ClearSettings(); }

    CBatchMode& batch = CBatchMode::instance();
    MessageBoxRecorder boxes;
};

TEST_F(BatchModeTest, StoredValuesDefaultAndAreWrittenAtOnce)
{
    EXPECT_FALSE(batch.isBatchModeEnabled());
    EXPECT_EQ(batch.lastBatchMode(), -1);
    EXPECT_FALSE(batch.hasUsableLastMode());

    batch.setBatchModeEnabled(true);
    batch.setLastBatchMode(15);
    EXPECT_EQ(QSettings().value(kEnabledKey).toBool(), true);
    EXPECT_EQ(QSettings().value(kModeKey).toInt(), 15);
    EXPECT_TRUE(batch.isBatchModeEnabled());
    EXPECT_EQ(batch.lastBatchMode(), 15);
    EXPECT_TRUE(batch.hasUsableLastMode());

    // What a user edited into the file by hand is no switch and no mode.
    QSettings().setValue(kEnabledKey, "maybe");
    QSettings().setValue(kModeKey, "abc");
    // Both keys were changed behind the singleton's back, so a cached true or 15 would fail here.
    // A plain QVariant conversion would fail too: it takes the text "maybe" for true.
    EXPECT_FALSE(batch.isBatchModeEnabled());
    EXPECT_EQ(batch.lastBatchMode(), -1);
}

// Batch mode replays a mode by loading its pane's controls: a mode is
// replayable exactly when it has a pane.
TEST_F(BatchModeTest, OnlyModesWithAPaneCanBeReplayed)
{
    // The range starts below zero so that -1, the answer when no mode is stored, is checked as
    // well.
    for (int mode = -2; mode <= 35; ++mode)
        EXPECT_EQ(CBatchMode::isReplayableMode(mode), CPaneControls::PaneOf(mode) != CPaneControls::EPane::None)
            << mode;
    for (const EGUIMode mode : {GUIMode_Custom, GUIMode_FinalTouch, GUIMode_Temperature, GUIMode_SmartLevels})
        EXPECT_TRUE(CBatchMode::isReplayableMode(mode)) << mode;
    batch.setLastBatchMode(GUIMode_Batch);
    EXPECT_FALSE(batch.hasUsableLastMode());
}

TEST_F(BatchModeTest, ShiftAtStartTurnsBatchModeOffWithOneBoxEachStart)
{
    batch.setBatchModeEnabled(true);
    {
        // Offscreen the platform cannot report SHIFT: only the variable counts.
        LogCapture log;
        EXPECT_FALSE(batch.checkShiftAtStart(CShiftKey::isHeld()));
        EXPECT_TRUE(log.hasLine("SHIFT key state 0"));
        EXPECT_TRUE(boxes.boxes.empty());
        EXPECT_TRUE(batch.isBatchModeEnabled());
    }

    BatchOff held;
    // Nothing in the loop switches batch mode on: the second pass finds it off because the first
    // pass left it so. wasOn only labels the trace, and the order true, false has to stay.
    for (bool wasOn : {true, false}) {
        SCOPED_TRACE(wasOn ? "batch mode on" : "batch mode already off");
        boxes.boxes.clear();
        LogCapture log;
        EXPECT_TRUE(batch.checkShiftAtStart(CShiftKey::isHeld()));
        EXPECT_TRUE(log.hasLine("SHIFT key state 1"));
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].title, "Batch Mode");
        EXPECT_EQ(boxes.boxes[0].text, "Batch mode is now off.");
        EXPECT_EQ(boxes.boxes[0].icon, EMsgIcon::Information);
        EXPECT_EQ(boxes.boxes[0].buttons, MsgButtonOk);
        EXPECT_FALSE(batch.isBatchModeEnabled());
        // Switching off writes an explicit false. A removed key would read as empty text.
        EXPECT_EQ(QSettings().value(kEnabledKey).toString().toStdString(), "false");
    }
}

TEST_F(BatchModeTest, BatchPresetIsHiddenAndWrittenWithoutAsking)
{
    CPresetStore& store = CPresetStore::instance();
    HandBuiltPane pane;
    pane.set(kStateA);
    EXPECT_FALSE(store.hasAnyPresets());
    // With No as the answer, the second save could not replace the first if it asked.
    boxes.answer = MsgButtonNo;
    EXPECT_TRUE(batch.saveBatchPreset(kAdvanced, Take(&pane.pane)));
    pane.set(kStateB);
    EXPECT_TRUE(batch.saveBatchPreset(kAdvanced, Take(&pane.pane)));
    EXPECT_TRUE(boxes.boxes.empty());

    EXPECT_TRUE(store.hasAnyPresets());
    // The flag decides whether the hidden name is listed; presetExists denies it even though it is
    // stored.
    EXPECT_TRUE(store.presetNames(kAdvanced, true).isEmpty());
    EXPECT_EQ(store.presetNames(kAdvanced, false), QStringList{"__batchmodesettings__"});
    EXPECT_FALSE(store.presetExists(kAdvanced, "__batchmodesettings__"));

    pane.set(kStateA);
    LoadInto(&pane.pane, kAdvanced, CPresetStore::instance().batchPresetName());
    EXPECT_EQ(pane.state(), kStateB);
    // No batch preset of a mode: its pane keeps what it shows.
    LoadInto(&pane.pane, 17, CPresetStore::instance().batchPresetName());
    EXPECT_EQ(pane.state(), kStateB);
}

} // namespace
