#pragma once

#include "presets/CPresetRecord.h"

#include <optional>

// Batch mode: when on, starting the filter replays the last mode with the
// controls of its last confirmed window, without showing a window. Two
// stored values ("2000/GUI/batchModeEnabled", "2000/GUI/batchMode") and the
// batch presets; of its own only a host's request for a replay.
class CBatchMode
{
public:
    // The two stored values, under SettingsStore::GuiGroup().
    static constexpr const char* kEnabledKey = "batchModeEnabled";
    static constexpr const char* kModeKey = "batchMode";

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

    // A mode the catalogue says batch mode can replay.
    static bool isReplayableMode(int mode);
    bool hasUsableLastMode() const;

    // Called each time the main window is built, with whether SHIFT is
    // held (see CShiftKey): SHIFT held turns batch mode off (with a box
    // saying so), so that a user can always leave it. Returns shiftHeld.
    bool checkShiftAtStart(bool shiftHeld);

    // The batch preset of a mode: written without asking, read like any
    // preset (nothing happens when none is stored).
    bool saveBatchPreset(int mode, const CPresetRecord& record);
    std::optional<CPresetRecord> loadBatchPreset(int mode) const;

private:
    CBatchMode() = default;

    bool mReplayRequested = false;
};
