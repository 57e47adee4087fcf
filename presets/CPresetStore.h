#pragma once

#include <QString>
#include <QStringList>

class QSettings;
class QWidget;

// Named presets of a pane's controls, one set of names per mode, in the
// settings store under "2000/UserPresets/<mode name>/<preset name>". A preset
// holds what the pane's slider blocks, colour pickers and check boxes show,
// each found among the pane's descendants by its object name:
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
    // The twelve, in the order of their modes.
    static const QStringList& factoryPresetNames();

    // Some preset of some mode is stored.
    bool hasAnyPresets() const;
    // The presets of a mode in the store's order.
    QStringList presetNames(int mode, bool hideBatch) const;
    // Listed by presetNames(mode, true): the batch preset never exists.
    bool presetExists(int mode, const QString& name) const;

    // Writes the pane's controls under the name. An existing preset is
    // overwritten only when ask is off or the user answers Yes; isNew is
    // false only after that Yes. A name the store cannot hold (empty, with a
    // '/' or '\', the batch preset's) and a store that cannot be written are
    // reported in a box and give saved = false.
    void savePreset(QWidget* pane, int mode, const QString& name, bool& saved, bool& isNew, bool ask);
    // Sets the pane's controls from the stored preset, each through its own
    // setter so that every change is signalled. A stored value that is no
    // number is skipped (the control keeps what it shows), a number out of
    // range is held to the control's range; a control the pane lacks is
    // reported and skipped. A name that is not stored does nothing.
    void loadPreset(QWidget* pane, int mode, const QString& name) const;
    // Removes the preset with all it holds; true when it is gone. A name
    // that cannot be a preset is refused with a box (deleting the empty name
    // would remove every preset of the mode), and so is the batch preset.
    bool deletePreset(int mode, const QString& name);

    // Writes the factory presets that are missing from the Advanced mode,
    // each from an Advanced pane reset to its factory values; the others are
    // left alone, so a factory preset the user saved over keeps the user's
    // values. False when the store could not be written (one box says so).
    bool ensureFactoryPresets();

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
    bool write(QWidget* pane, int mode, const QString& name);
};
