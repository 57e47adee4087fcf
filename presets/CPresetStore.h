#pragma once

#include "presets/CPresetRecord.h"

#include <QString>
#include <QStringList>

#include <optional>

class QSettings;

// Named presets of a pane's controls, one set of names per mode, in the
// settings store under "2000/UserPresets/<mode name>/<preset name>". A preset
// is a record of what the pane's slider blocks, colour pickers and check
// boxes show, each under its object name:
//   .../Sliders/<name>/Value, .../Sliders/<name>/Enabled
//   .../ColorPickers/<name>/Red, Green, Blue
//   .../CheckBoxes/<name>/Checked
//
// One process-wide object without state: every operation opens the store
// afresh, so that whatever another window wrote is seen.
class CPresetStore
{
public:
    static CPresetStore& instance();

    CPresetStore(const CPresetStore&) = delete;
    CPresetStore& operator=(const CPresetStore&) = delete;

    // The preset that batch mode replays; hidden from the lists and written
    // only by CBatchMode.
    QString batchPresetName() const;

    // The modes that one click runs: 0 to 11.
    bool isFactoryMode(int mode) const;
    // One of the twelve factory names, exactly.
    bool isFactoryPreset(const QString& name) const;
    // Any other name: a "Note:" box, and 6 (Portrait).
    int modeOfFactoryPreset(const QString& name) const;
    // Any other mode: a "Note:" box, and a text holding only U+FFFF, which
    // no preset is named.
    QString factoryPresetNameOfMode(int mode) const;

    // Some preset of some mode is stored.
    bool hasAnyPresets() const;
    // The presets of a mode in the store's order.
    QStringList presetNames(int mode, bool hideBatch) const;
    // Listed by presetNames(mode, true): the batch preset never exists.
    bool presetExists(int mode, const QString& name) const;

    // Writes the record under the name, replacing what the record names and
    // keeping keys of other controls. A name the store cannot hold (empty,
    // with a '/' or '\', the batch preset's) and a store that cannot be
    // written are reported in a box and give false.
    bool save(int mode, const QString& name, const CPresetRecord& record);
    // As save, but an existing preset is overwritten only when ask is off or
    // the user answers Yes; isNew is false only after that Yes.
    void savePreset(int mode, const QString& name, const CPresetRecord& record, bool& saved, bool& isNew, bool ask);
    // The stored preset; none when the name is not stored. A stored value
    // that is no number leaves its control out (the pane keeps what it
    // shows), a number out of range is held to the range.
    std::optional<CPresetRecord> load(int mode, const QString& name) const;
    // What a pane showing before shows once the preset is chosen in the
    // presets list: a factory name first resets every slider and sets the
    // factory values, then the stored preset of the name is applied.
    CPresetRecord chosen(int mode, const QString& name, const CPresetRecord& before) const;
    // Removes the preset with all it holds; true when it is gone. A name
    // that cannot be a preset is refused with a box (deleting the empty name
    // would remove every preset of the mode), and so is the batch preset.
    bool deletePreset(int mode, const QString& name);

    // Writes the factory presets that are missing from the Advanced mode,
    // from their factory records; the others are left alone, so a factory
    // preset the user saved over keeps the user's values. False when the
    // store could not be written (one box says so).
    bool ensureFactoryPresets();
    // Writes all twelve again from their factory records.
    bool restoreFactoryPresets();

    // The settings file every later operation reads and writes (the batch
    // switches too); empty: the program's own (the default settings store).
    static void setSettingsFile(const QString& path);
    static QString settingsFile();

private:
    friend class CBatchMode;

    enum class ENameUse { User, Batch };

    CPresetStore() = default;

    // Why the name cannot be used, or empty when it can.
    QString nameProblem(const QString& name, ENameUse use) const;
    // The preset's group, or empty for a mode without a name.
    QString presetGroup(int mode, const QString& name) const;
    QString modeGroup(int mode) const;
    // Writes without asking; a store that cannot be written is reported.
    bool write(int mode, const QString& name, const CPresetRecord& record);
    bool writeFactory(const QStringList& names);
};
