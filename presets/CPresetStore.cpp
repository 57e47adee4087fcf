#include "presets/CPresetStore.h"

#include "gui/CColorPicker.h"
#include "gui/CSemaroSliderBlockImpl.h"
#include "gui/CWgtPaneAdvancedImpl.h"
#include "params/CUserParamsPhotoshop.h"
#include "presets/SettingsStore.h"
#include "Utility/Log.h"
#include "Utility/MessageBox.h"

#include <QCheckBox>
#include <QColor>
#include <QList>
#include <QPair>
#include <QSettings>
#include <QVariant>
#include <QWidget>

#include <cmath>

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

const QString kBatchPresetName = QStringLiteral("__batchmodesettings__");
// The mode of a name that is no factory preset: Portrait.
constexpr int kUnknownFactoryMode = GUIMode_Portrait;
constexpr int kComponentMax = 255;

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
    return !name.trimmed().isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

void logSkipped(const QString& preset, const QString& kind, const QString& control, const QString& key)
{
    Log(2, "Preset %s: %s/%s/%s is missing or not a number; the control is left as it is.",
        qPrintable(preset), qPrintable(kind), qPrintable(control), qPrintable(key));
}

using Snapshot = QList<QPair<QString, QVariant>>;

// Everything under the settings' current group.
Snapshot takeSnapshot(QSettings& settings)
{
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
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return true;
    settings.beginGroup(group);
    settings.remove(QString());
    for (const auto& entry : before)
        settings.setValue(entry.first, entry.second);
    settings.endGroup();
    Log(1, "The settings file %s could not be written (status %d).", qPrintable(settings.fileName()),
        int(settings.status()));
    return false;
}

template <class Control>
QList<Control*> storableControls(QWidget* pane, const char* kind)
{
    QList<Control*> controls;
    for (Control* control : pane->template findChildren<Control*>()) {
        if (isGroupName(control->objectName()))
            controls.append(control);
        else
            Log(2, "A %s without a usable object name (\"%s\") is not stored in presets.", kind,
                qPrintable(control->objectName()));
    }
    return controls;
}

} // namespace

CPresetStore& CPresetStore::instance()
{
    static CPresetStore store;
    return store;
}

QString CPresetStore::batchPresetName() const
{
    return kBatchPresetName;
}

const QStringList& CPresetStore::factoryPresetNames()
{
    // Index = mode.
    static const QStringList names = {
        QStringLiteral("Automatic"),  QStringLiteral("AutomaticPro"), QStringLiteral("AutoContrast"),
        QStringLiteral("AutoLevels"), QStringLiteral("AutoColor"),    QStringLiteral("AutoSaturation"),
        QStringLiteral("Portrait"),   QStringLiteral("PortraitPro"),  QStringLiteral("Macro"),
        QStringLiteral("MacroPro"),   QStringLiteral("Landscape"),    QStringLiteral("LandscapePro"),
    };
    return names;
}

bool CPresetStore::isFactoryMode(int mode) const
{
    return mode >= 0 && mode < factoryPresetNames().size();
}

bool CPresetStore::isFactoryPreset(const QString& name) const
{
    return factoryPresetNames().contains(name);
}

int CPresetStore::modeOfFactoryPreset(const QString& name) const
{
    const int mode = factoryPresetNames().indexOf(name);
    if (mode >= 0)
        return mode;
    warn("Note:", QStringLiteral("Unknown preset:") + name);
    return kUnknownFactoryMode;
}

QString CPresetStore::factoryPresetNameOfMode(int mode) const
{
    if (isFactoryMode(mode))
        return factoryPresetNames().at(mode);
    warn("Note:", QStringLiteral("Unknown preset:%1").arg(mode));
    return QString(QChar(0xFFFF));
}

QString CPresetStore::modeGroup(int mode) const
{
    const QString modeName = QString::fromStdString(CUserParamsPhotoshop::getModeAsString(mode));
    if (modeName.isEmpty()) {
        // "2000/UserPresets//name" would put the preset where a mode belongs.
        Log(2, "Mode %d has no name: it has no presets.", mode);
        return QString();
    }
    return SettingsStore::Prefix() + QLatin1Char('/') + kUserPresets + QLatin1Char('/') + modeName;
}

QString CPresetStore::presetGroup(int mode, const QString& name) const
{
    const QString group = modeGroup(mode);
    return group.isEmpty() ? group : group + QLatin1Char('/') + name;
}

QString CPresetStore::nameProblem(const QString& name, ENameUse use) const
{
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
    QSettings settings;
    settings.beginGroup(SettingsStore::Prefix() + QLatin1Char('/') + kUserPresets);
    return !settings.childGroups().isEmpty();
}

QStringList CPresetStore::presetNames(int mode, bool hideBatch) const
{
    const QString group = modeGroup(mode);
    if (group.isEmpty())
        return {};
    QSettings settings;
    settings.beginGroup(group);
    QStringList names = settings.childGroups();
    if (hideBatch)
        names.removeAll(kBatchPresetName);
    return names;
}

bool CPresetStore::presetExists(int mode, const QString& name) const
{
    return presetNames(mode, true).contains(name);
}

void CPresetStore::savePreset(QWidget* pane, int mode, const QString& name, bool& saved, bool& isNew, bool ask)
{
    saved = false;
    isNew = false;
    const QString problem = nameProblem(name, ENameUse::User);
    if (!problem.isEmpty()) {
        warn(kWarningTitle, problem + QStringLiteral("\nThe preset was not saved."));
        return;
    }
    if (!pane || modeGroup(mode).isEmpty())
        return;
    if (ask && presetExists(mode, name)) {
        if (!AskYesNo(kWarningTitle, "This preset already exists. Do you want to overwrite it?"))
            return;
    } else {
        isNew = true;
    }
    saved = write(pane, mode, name);
}

bool CPresetStore::write(QWidget* pane, int mode, const QString& name)
{
    const QString group = presetGroup(mode, name);
    if (!pane || group.isEmpty() || !nameProblem(name, ENameUse::Batch).isEmpty())
        return false;

    QSettings settings;
    settings.beginGroup(group);
    const Snapshot before = takeSnapshot(settings);
    // Keys of controls the pane no longer has stay as they are.
    settings.beginGroup(kSliders);
    for (CSemaroSliderBlockImpl* block : storableControls<CSemaroSliderBlockImpl>(pane, "slider")) {
        settings.beginGroup(block->objectName());
        settings.setValue(kValue, block->value());
        settings.setValue(kEnabled, block->isBlockEnabled());
        settings.endGroup();
    }
    settings.endGroup();
    settings.beginGroup(kColorPickers);
    for (CColorPicker* picker : storableControls<CColorPicker>(pane, "colour picker")) {
        settings.beginGroup(picker->objectName());
        settings.setValue(kRed, picker->red());
        settings.setValue(kGreen, picker->green());
        settings.setValue(kBlue, picker->blue());
        settings.endGroup();
    }
    settings.endGroup();
    settings.beginGroup(kCheckBoxes);
    for (QCheckBox* check : storableControls<QCheckBox>(pane, "check box")) {
        settings.beginGroup(check->objectName());
        settings.setValue(kChecked, check->isChecked());
        settings.endGroup();
    }
    settings.endGroup();
    settings.endGroup();

    if (commit(settings, group, before))
        return true;
    const QString what = name == kBatchPresetName ? QStringLiteral("The batch mode settings were")
                                                  : QStringLiteral("The preset \"%1\" was").arg(name);
    warn(kWarningTitle, what + QStringLiteral(" not saved: the settings file %1 could not be written.")
                                   .arg(settings.fileName()));
    return false;
}

void CPresetStore::loadPreset(QWidget* pane, int mode, const QString& name) const
{
    const QString group = modeGroup(mode);
    if (!pane || group.isEmpty())
        return;
    QSettings settings;
    settings.beginGroup(group);
    if (!settings.childGroups().contains(name))
        return;
    settings.beginGroup(name);

    // Each control is read in full before it is set: a control is either
    // loaded or left as it is, never half.
    settings.beginGroup(kSliders);
    for (const QString& id : settings.childGroups()) {
        auto* block = pane->findChild<CSemaroSliderBlockImpl*>(id);
        if (!block) {
            ShowDebugWarning("Debug Warning", (id + QStringLiteral(", the slider can not be found.")).toStdString());
            continue;
        }
        settings.beginGroup(id);
        bool enabled = false;
        double value = 0;
        const bool enabledOk = SettingsStore::ReadBool(settings.value(kEnabled), enabled);
        const bool valueOk = SettingsStore::ReadNumber(settings.value(kValue), CSemaroSliderBlockImpl::kMinimum,
                                                       CSemaroSliderBlockImpl::kMaximum, value);
        settings.endGroup();
        if (!enabledOk || !valueOk) {
            logSkipped(name, kSliders, id, enabledOk ? kValue : kEnabled);
            continue;
        }
        block->setEnabled(enabled);
        block->setValue(value);
    }
    settings.endGroup();

    settings.beginGroup(kColorPickers);
    for (const QString& id : settings.childGroups()) {
        auto* picker = pane->findChild<CColorPicker*>(id);
        if (!picker) {
            Log(2, "The color picker for preset (%s) can not be found.", qPrintable(id));
            continue;
        }
        settings.beginGroup(id);
        double rgb[3] = {};
        const QString* keys[3] = {&kRed, &kGreen, &kBlue};
        const QString* bad = nullptr;
        for (int c = 0; c < 3 && !bad; ++c) {
            if (!SettingsStore::ReadNumber(settings.value(*keys[c]), 0, kComponentMax, rgb[c]))
                bad = keys[c];
        }
        settings.endGroup();
        if (bad) {
            logSkipped(name, kColorPickers, id, *bad);
            continue;
        }
        picker->setColor(QColor(int(std::lround(rgb[0])), int(std::lround(rgb[1])), int(std::lround(rgb[2]))));
    }
    settings.endGroup();

    settings.beginGroup(kCheckBoxes);
    for (const QString& id : settings.childGroups()) {
        auto* check = pane->findChild<QCheckBox*>(id);
        if (!check) {
            ShowDebugWarning("Debug Warning",
                             (id + QStringLiteral(", the checkbox for this preset can not be found.")).toStdString());
            continue;
        }
        bool checked = false;
        if (!SettingsStore::ReadBool(settings.value(id + QLatin1Char('/') + kChecked), checked)) {
            logSkipped(name, kCheckBoxes, id, kChecked);
            continue;
        }
        check->setChecked(checked);
    }
    settings.endGroup();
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
    QSettings settings;
    settings.beginGroup(group);
    const Snapshot before = takeSnapshot(settings);
    settings.remove(QString());
    settings.endGroup();
    if (commit(settings, group, before))
        return true;
    warn(kWarningTitle, QStringLiteral("The preset \"%1\" was not deleted: the settings file %2 could not be written.")
                            .arg(name, settings.fileName()));
    return false;
}

bool CPresetStore::ensureFactoryPresets()
{
    const QStringList stored = presetNames(GUIMode_Advanced, true);
    QStringList missing;
    for (const QString& name : factoryPresetNames()) {
        if (!stored.contains(name))
            missing.append(name);
    }
    if (missing.isEmpty())
        return true;
    CWgtPaneAdvancedImpl pane(nullptr);
    for (const QString& name : missing) {
        Log(4, "Writing the factory preset %s.", qPrintable(name));
        pane.resetToFactory(name);
        if (!write(&pane, GUIMode_Advanced, name))
            return false;
    }
    return true;
}
