#pragma once

class QWidget;

// Batch mode: when on, starting the filter replays the last mode with the
// controls of its last confirmed window, without showing a window. Two
// stored values ("2000/GUI/batchModeEnabled", "2000/GUI/batchMode") and the
// batch presets; of its own only a host's request for a replay.
class CBatchMode
{
public:
    // Created on first use.
    static CBatchMode& instance();

    CBatchMode(const CBatchMode&) = delete;
    CBatchMode& operator=(const CBatchMode&) = delete;

    // The stored switch, or true while a host's replay is requested.
    bool isBatchModeEnabled() const;
    void setBatchModeEnabled(bool enabled);
    // A host asks to repeat the last operation (its own "run again"): batch
    // mode counts as on until this is cleared; the stored switch stays.
    void setReplayRequested(bool requested) { mReplayRequested = requested; }
    // -1 until a window has recorded its mode.
    int lastBatchMode() const;
    void setLastBatchMode(int mode);

    // A mode that has a pane to replay: 0 to 13, 15, 17 to 30, 32, 33.
    static bool isReplayableMode(int mode);
    bool hasUsableLastMode() const;

    // Called each time the main window is built: SHIFT held turns batch
    // mode off (with a box saying so), so that a user can always leave it.
    // Where the platform cannot tell (offscreen, Wayland) the environment
    // variable SEMARO_BATCH_OFF counts as SHIFT held; it counts everywhere.
    // True when SHIFT was held.
    bool checkShiftAtStart();
    // SHIFT as the platform reports it, or SEMARO_BATCH_OFF.
    static bool isShiftHeld();

    // The batch preset of a mode: written without asking, read like any
    // preset (nothing happens when none is stored).
    bool saveBatchPreset(QWidget* pane, int mode);
    void loadBatchPreset(QWidget* pane, int mode) const;

private:
    CBatchMode() = default;

    bool mReplayRequested = false;
};
