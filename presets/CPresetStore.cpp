/*
 * Keeps presets as nested QSettings groups and turns them into CPresetRecord values and back.
 * Saving ends in write, which takes a snapshot of the preset's group, sets the record's keys and
 * calls commit; deletion uses the same snapshot and commit, so that a failed write to disk can be
 * undone in the process as well. Group paths start at modeGroup, whose empty result stands for a
 * mode without a name and makes the callers give up early. chosen layers factory values and the
 * stored preset over what a pane shows.
 */
#include "presets/CPresetStore.h"

#include "params/CModeCatalog.h"
#include "params/CUserParamsPhotoshop.h"
#include "presets/CPresetParams.h"
#include "presets/SettingsStore.h"
#include "Utility/Log.h"
#include "Utility/MessageBox.h"

#include <QList>
#include <QPair>
#include <QSettings>
#include <QVariant>

#include <cmath>
#include <memory>

namespace {

const QString kUserPresets = QStringLiteral("UserPresets");
const QString kSliders = QStringLiteral("Sliders");
const QString kColorPickers = QStringLiteral("ColorPickers");
const QString kCheckBoxes = QStringLiteral("CheckBoxes");
const QString kValue = QStringLiteral("Value");
const QString kEnabled = QStringLiteral("Enabled");
const QString kRed = QStringLiteral("Red");
const QString kGreen = QStringLiteral("Green");
const QString kBlue = QStringLiteral("Blue");
const QString kChecked = QStringLiteral("Checked");

// Stored beside the user's presets in a mode's group, which is why nameProblem refuses it to users
// and presetNames can leave it out.
const QString kBatchPresetName = QStringLiteral("__batchmodesettings__");
// The mode of a name that is no factory preset: Portrait.
constexpr int kUnknownFactoryMode = GUIMode_Portrait;

const std::string kWarningTitle = "Warning";

void warn(const std::string& title, const QString& text)
{
    SMessageBox box;
    box.title = title;
    box.text = text.toStdString();
    box.icon = EMsgIcon::Warning;
    box.buttons = MsgButtonOk;
    ShowMessageBox(box);
}

// A name QSettings keeps as one group: no separator, not empty.
bool isGroupName(const QString& name)
{
    // QSettings reads '/' as a group separator: "a/b" would become a group b inside a, and the
    // list of presets would show only a. Trimming serves the test alone; the name is stored with
    // its spaces.
    return !name.trimmed().isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

void logSkipped(const QString& preset, const QString& kind, const QString& control, const QString& key)
{
    Log(2, "Preset %s: %s/%s/%s is missing or not a number; the control is left as it is.",
        qPrintable(preset), qPrintable(kind), qPrintable(control), qPrintable(key));
}

// Returns a copy without the controls whose names cannot be groups, so that one bad name does not
// stop the others from being stored. An empty name would otherwise put its keys straight into the
// Sliders, ColorPickers or CheckBoxes group.
template <class Map>
Map usableNames(const Map& controls, const char* kind)
{
    Map usable;
    for (auto it = controls.cbegin(); it != controls.cend(); ++it) {
        if (isGroupName(it.key()))
            usable.insert(it.key(), it.value());
        else
            Log(2, "A %s without a usable object name (\"%s\") is not stored in presets.", kind,
                qPrintable(it.key()));
    }
    return usable;
}

using Snapshot = QList<QPair<QString, QVariant>>;

// Everything under the settings' current group.
Snapshot takeSnapshot(QSettings& settings)
{
    // allKeys descends into subgroups and gives keys relative to the current group, such as
    // "Sliders/<name>/Value". They can only be put back with the same group open.
    Snapshot snapshot;
    for (const QString& key : settings.allKeys())
        snapshot.append({key, settings.value(key)});
    return snapshot;
}

// Writes the change to disk. A store that cannot be written keeps the change
// pending in the process (and would show it to every later reader as if it
// were stored): the group is put back as it was.
bool commit(QSettings& settings, const QString& group, const Snapshot& before)
{
    // setValue and remove only change the settings in memory; the status tells of a failed write
    // once sync has tried it.
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return true;
    // The group is a full path, so the caller must have closed its own groups first, or this one
    // would open inside them.
    settings.beginGroup(group);
    // An empty key removes everything in the current group, including keys that the failed change
    // added. With an empty snapshot the group is gone again.
    settings.remove(QString());
    for (const auto& entry : before)
        settings.setValue(entry.first, entry.second);
    settings.endGroup();
    Log(1, "The settings file %s could not be written (status %d).", qPrintable(settings.fileName()),
        int(settings.status()));
    return false;
}

} // namespace

CPresetStore& CPresetStore::instance()
{
    static CPresetStore store;
    return store;
}

void CPresetStore::setSettingsFile(const QString& path)
{
    // Takes effect at the next Open; a QSettings that is already open keeps its file.
    SettingsStore::FileOverride() = path;
}

QString CPresetStore::settingsFile()
{
    return SettingsStore::Open()->fileName();
}

QString CPresetStore::batchPresetName() const
{
    return kBatchPresetName;
}

bool CPresetStore::isFactoryMode(int mode) const
{
    const CModeCatalog::Mode* m = CModeCatalog::ByNumber(mode);
    return m && m->kind == CModeCatalog::EKind::OneClick;
}

bool CPresetStore::isFactoryPreset(const QString& name) const
{
    return CModeCatalog::ByFactoryPreset(name.toStdString()) != nullptr;
}

int CPresetStore::modeOfFactoryPreset(const QString& name) const
{
    if (const CModeCatalog::Mode* m = CModeCatalog::ByFactoryPreset(name.toStdString()))
        return m->number;
    warn("Note:", QStringLiteral("Unknown preset:") + name);
    return kUnknownFactoryMode;
}

QString CPresetStore::factoryPresetNameOfMode(int mode) const
{
    // A mode that passes this test is in the catalogue, so the lookup in the next line cannot give
    // null.
    if (isFactoryMode(mode))
        return QString::fromStdString(CModeCatalog::ByNumber(mode)->factoryPreset);
    warn("Note:", QStringLiteral("Unknown preset:%1").arg(mode));
    return QString(QChar(0xFFFF));
}

QString CPresetStore::modeGroup(int mode) const
{
    const CModeCatalog::Mode* m = CModeCatalog::ByNumber(mode);
    if (!m) {
        // "2000/UserPresets//name" would put the preset where a mode belongs.
        Log(2, "Mode %d has no name: it has no presets.", mode);
        return QString();
    }
    return SettingsStore::Prefix() + QLatin1Char('/') + kUserPresets + QLatin1Char('/') +
           QString::fromStdString(m->name);
}

QString CPresetStore::presetGroup(int mode, const QString& name) const
{
    const QString group = modeGroup(mode);
    // The empty group is passed on as it is; adding the name would make "/name", a path outside
    // any mode.
    return group.isEmpty() ? group : group + QLatin1Char('/') + name;
}

QString CPresetStore::nameProblem(const QString& name, ENameUse use) const
{
    // The first problem found is the one reported. Batch use skips only the last test, because
    // write serves the batch preset as well as the user's.
    if (name.trimmed().isEmpty())
        return QStringLiteral("A preset needs a name.");
    if (!isGroupName(name))
        return QStringLiteral("A preset name cannot contain '/' or '\\'.");
    if (use == ENameUse::User && name == kBatchPresetName)
        return QStringLiteral("The name \"%1\" is kept for batch mode.").arg(name);
    return QString();
}

bool CPresetStore::hasAnyPresets() const
{
    const auto settings = SettingsStore::Open();
    settings->beginGroup(SettingsStore::Prefix() + QLatin1Char('/') + kUserPresets);
    // The batch preset counts here too: a store that holds nothing else still gives true.
    return !settings->childGroups().isEmpty();
}

QStringList CPresetStore::presetNames(int mode, bool hideBatch) const
{
    const QString group = modeGroup(mode);
    // Opening an empty group would stay at the top of the store and list its groups as if they
    // were presets.
    if (group.isEmpty())
        return {};
    const auto settings = SettingsStore::Open();
    settings->beginGroup(group);
    QStringList names = settings->childGroups();
    if (hideBatch)
        names.removeAll(kBatchPresetName);
    return names;
}

bool CPresetStore::presetExists(int mode, const QString& name) const
{
    return presetNames(mode, true).contains(name);
}

bool CPresetStore::save(int mode, const QString& name, const CPresetRecord& record)
{
    const QString problem = nameProblem(name, ENameUse::User);
    if (!problem.isEmpty()) {
        warn(kWarningTitle, problem + QStringLiteral("\nThe preset was not saved."));
        return false;
    }
    return write(mode, name, record);
}

void CPresetStore::savePreset(int mode, const QString& name, const CPresetRecord& record, bool& saved, bool& isNew,
                              bool ask)
{
    // Set before the first return, so that every early exit reports nothing saved and nothing new.
    saved = false;
    isNew = false;
    const QString problem = nameProblem(name, ENameUse::User);
    if (!problem.isEmpty()) {
        warn(kWarningTitle, problem + QStringLiteral("\nThe preset was not saved."));
        return;
    }
    // Tested before the question, so that the user is not asked about overwriting in a mode that
    // cannot hold presets.
    if (modeGroup(mode).isEmpty())
        return;
    // With ask off the store is not searched, so isNew becomes true even if the name is already
    // stored.
    if (ask && presetExists(mode, name)) {
        if (!AskYesNo(kWarningTitle, "This preset already exists. Do you want to overwrite it?"))
            return;
    } else {
        // Set before the write is tried: isNew can be true while saved is false, so a caller has
        // to look at saved first.
        isNew = true;
    }
    saved = write(mode, name, record);
}

bool CPresetStore::write(int mode, const QString& name, const CPresetRecord& record)
{
    const QString group = presetGroup(mode, name);
    // Tested again because writeFactory comes here without a check of its own. This refusal shows
    // no box.
    if (group.isEmpty() || !nameProblem(name, ENameUse::Batch).isEmpty())
        return false;

    const auto store = SettingsStore::Open();
    QSettings& settings = *store;
    settings.beginGroup(group);
    // Must be taken before the first setValue; later it would hold new values, and commit would
    // restore those.
    const Snapshot before = takeSnapshot(settings);
    // Keys of controls the record does not name stay as they are.
    settings.beginGroup(kSliders);
    const auto sliders = usableNames(record.mSliders, "slider");
    for (auto it = sliders.cbegin(); it != sliders.cend(); ++it) {
        settings.beginGroup(it.key());
        settings.setValue(kValue, it->value);
        settings.setValue(kEnabled, it->enabled);
        settings.endGroup();
    }
    settings.endGroup();
    settings.beginGroup(kColorPickers);
    const auto pickers = usableNames(record.mColorPickers, "colour picker");
    for (auto it = pickers.cbegin(); it != pickers.cend(); ++it) {
        settings.beginGroup(it.key());
        settings.setValue(kRed, it->red);
        settings.setValue(kGreen, it->green);
        settings.setValue(kBlue, it->blue);
        settings.endGroup();
    }
    settings.endGroup();
    settings.beginGroup(kCheckBoxes);
    const auto checks = usableNames(record.mCheckBoxes, "check box");
    for (auto it = checks.cbegin(); it != checks.cend(); ++it) {
        settings.beginGroup(it.key());
        settings.setValue(kChecked, it.value());
        settings.endGroup();
    }
    settings.endGroup();
    // Closes the preset's group, which brings the settings back to the top level, where commit
    // expects them.
    settings.endGroup();

    if (commit(settings, group, before))
        return true;
    // The batch preset's internal name is kept out of the message.
    const QString what = name == kBatchPresetName ? QStringLiteral("The batch mode settings were")
                                                  : QStringLiteral("The preset \"%1\" was").arg(name);
    warn(kWarningTitle, what + QStringLiteral(" not saved: the settings file %1 could not be written.")
                                   .arg(settings.fileName()));
    return false;
}

std::optional<CPresetRecord> CPresetStore::load(int mode, const QString& name) const
{
    const QString group = modeGroup(mode);
    if (group.isEmpty())
        return std::nullopt;
    const auto store = SettingsStore::Open();
    QSettings& settings = *store;
    settings.beginGroup(group);
    // childGroups gives direct children only, so an empty name or one with a '/' is never found
    // and the group opened below is always a stored preset.
    if (!settings.childGroups().contains(name))
        return std::nullopt;
    settings.beginGroup(name);

    // Each control is read in full: it is either in the record or left out, never half.
    CPresetRecord record;
    settings.beginGroup(kSliders);
    for (const QString& id : settings.childGroups()) {
        settings.beginGroup(id);
        CPresetRecord::SSlider slider;
        const bool enabledOk = SettingsStore::ReadBool(settings.value(kEnabled), slider.enabled);
        const bool valueOk = SettingsStore::ReadNumber(settings.value(kValue), CPresetRecord::kValueMin,
                                                       CPresetRecord::kValueMax, slider.value);
        // Closed before the values are judged: with continue inside the open group, the next
        // control would be looked up within this one.
        settings.endGroup();
        if (!enabledOk || !valueOk) {
            // When both values are unusable, the log names Enabled.
            logSkipped(name, kSliders, id, enabledOk ? kValue : kEnabled);
            continue;
        }
        record.mSliders.insert(id, slider);
    }
    settings.endGroup();

    settings.beginGroup(kColorPickers);
    for (const QString& id : settings.childGroups()) {
        settings.beginGroup(id);
        double rgb[3] = {};
        const QString* keys[3] = {&kRed, &kGreen, &kBlue};
        const QString* bad = nullptr;
        // Stops at the first unusable component, which is the one the log names.
        for (int c = 0; c < 3 && !bad; ++c) {
            if (!SettingsStore::ReadNumber(settings.value(*keys[c]), 0, CPresetRecord::kComponentMax, rgb[c]))
                bad = keys[c];
        }
        settings.endGroup();
        if (bad) {
            logSkipped(name, kColorPickers, id, *bad);
            continue;
        }
        // The components were held to 0 to 255 before rounding: a stored 300 gives 255, and 127.6
        // gives 128.
        record.mColorPickers.insert(
            id, {int(std::lround(rgb[0])), int(std::lround(rgb[1])), int(std::lround(rgb[2]))});
    }
    settings.endGroup();

    settings.beginGroup(kCheckBoxes);
    for (const QString& id : settings.childGroups()) {
        bool checked = false;
        // Read by its path without opening the control's group, so continue has no group to close.
        if (!SettingsStore::ReadBool(settings.value(id + QLatin1Char('/') + kChecked), checked)) {
            logSkipped(name, kCheckBoxes, id, kChecked);
            continue;
        }
        record.mCheckBoxes.insert(id, checked);
    }
    settings.endGroup();
    // The record can be empty if every control was left out; that differs from no value, which
    // means that the preset is not stored.
    return record;
}

CPresetRecord CPresetStore::chosen(int mode, const QString& name, const CPresetRecord& before) const
{
    CPresetRecord record = before;
    if (const CModeCatalog::Mode* factory = CModeCatalog::ByFactoryPreset(name.toStdString())) {
        // The reset comes first so that a slider the factory values do not name does not keep its
        // old setting: one at 700 and switched on ends in the middle and off. Colour pickers and
        // check boxes are not reset.
        CPresetParams::resetSliders(record);
        // The Final Touch pane has no factory values of its own: its neutral ones.
        record.overlay(mode == GUIMode_FinalTouch ? CPresetParams::start(mode)
                                                  : CPresetParams::factory(factory->number));
    }
    // Applied last, so stored values win over factory ones. For a name that is no factory preset
    // this is the only change, and if nothing is stored the record stays as before.
    if (const std::optional<CPresetRecord> stored = load(mode, name))
        record.overlay(*stored);
    return record;
}

bool CPresetStore::deletePreset(int mode, const QString& name)
{
    const QString problem = nameProblem(name, ENameUse::User);
    if (!problem.isEmpty()) {
        warn(kWarningTitle, problem + QStringLiteral("\nNo preset was deleted."));
        return false;
    }
    const QString group = presetGroup(mode, name);
    if (group.isEmpty())
        return false;
    const auto store = SettingsStore::Open();
    QSettings& settings = *store;
    settings.beginGroup(group);
    const Snapshot before = takeSnapshot(settings);
    // Removes the whole group. For a name that is not stored nothing is removed, and the result is
    // still true if the sync succeeds.
    settings.remove(QString());
    settings.endGroup();
    if (commit(settings, group, before))
        return true;
    warn(kWarningTitle, QStringLiteral("The preset \"%1\" was not deleted: the settings file %2 could not be written.")
                            .arg(name, settings.fileName()));
    return false;
}

bool CPresetStore::writeFactory(const QStringList& names)
{
    for (const QString& name : names) {
        Log(4, "Writing the factory preset %s.", qPrintable(name));
        // Ends at the first failure, so a store that cannot be written brings one box and not one
        // per preset. Presets written before it stay.
        if (!write(GUIMode_Advanced, name, CPresetParams::factory(modeOfFactoryPreset(name))))
            return false;
    }
    return true;
}

bool CPresetStore::ensureFactoryPresets()
{
    const QStringList stored = presetNames(GUIMode_Advanced, true);
    QStringList missing;
    for (const CModeCatalog::Mode& m : CModeCatalog::All()) {
        const QString name = QString::fromStdString(m.factoryPreset);
        // Modes without a factory preset have an empty name in the catalogue and are passed over.
        if (!name.isEmpty() && !stored.contains(name))
            missing.append(name);
    }
    // With nothing missing the list is empty, and the result is true without a write.
    return writeFactory(missing);
}

bool CPresetStore::restoreFactoryPresets()
{
    QStringList all;
    for (const CModeCatalog::Mode& m : CModeCatalog::All())
        if (!m.factoryPreset.empty())
            all.append(QString::fromStdString(m.factoryPreset));
    // Existing presets are written over, but write keeps keys the record does not name. Factory
    // records hold no check boxes, so check box states saved under a factory name stay.
    return writeFactory(all);
}
