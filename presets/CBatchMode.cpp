#include "presets/CBatchMode.h"

#include "params/EGUIMode.h"
#include "presets/CPresetStore.h"
#include "presets/SettingsStore.h"
#include "Utility/Log.h"
#include "Utility/MessageBox.h"

#include <QGuiApplication>
#include <QSettings>
#include <QStringList>

namespace {

const QString kEnabledKey = QStringLiteral("batchModeEnabled");
const QString kModeKey = QStringLiteral("batchMode");
constexpr int kNoMode = -1;
const char kBatchOffVariable[] = "SEMARO_BATCH_OFF";

// Platforms whose keyboard query sees a key held before the program had a
// window. Wayland tells a client only while it has focus; offscreen and
// minimal have no keyboard.
bool platformReportsShift()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    static const QStringList reporting = {QStringLiteral("xcb"), QStringLiteral("windows"),
                                          QStringLiteral("cocoa")};
    return reporting.contains(QGuiApplication::platformName());
}

} // namespace

CBatchMode& CBatchMode::instance()
{
    static CBatchMode batch;
    return batch;
}

bool CBatchMode::isBatchModeEnabled() const
{
    if (mReplayRequested)
        return true;
    bool enabled = false;
    return SettingsStore::ReadBool(QSettings().value(SettingsStore::GuiGroup() + kEnabledKey), enabled) && enabled;
}

void CBatchMode::setBatchModeEnabled(bool enabled)
{
    QSettings().setValue(SettingsStore::GuiGroup() + kEnabledKey, enabled);
}

int CBatchMode::lastBatchMode() const
{
    bool ok = false;
    const int mode = QSettings().value(SettingsStore::GuiGroup() + kModeKey).toInt(&ok);
    return ok ? mode : kNoMode;
}

void CBatchMode::setLastBatchMode(int mode)
{
    QSettings().setValue(SettingsStore::GuiGroup() + kModeKey, mode);
}

bool CBatchMode::isReplayableMode(int mode)
{
    return (mode >= GUIMode_Automatic && mode <= GUIMode_Custom) || mode == GUIMode_FinalTouch
           || IsSingleFilterMode(mode) || mode == GUIMode_SmartLevels || mode == GUIMode_Adjustments;
}

bool CBatchMode::hasUsableLastMode() const
{
    return isReplayableMode(lastBatchMode());
}

bool CBatchMode::isShiftHeld()
{
    if (qEnvironmentVariableIsSet(kBatchOffVariable)) {
        Log(4, "%s is set: it counts as SHIFT held.", kBatchOffVariable);
        return true;
    }
    if (!platformReportsShift()) {
        Log(4, "The platform cannot report SHIFT; %s turns batch mode off.", kBatchOffVariable);
        return false;
    }
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

bool CBatchMode::checkShiftAtStart()
{
    const bool held = isShiftHeld();
    Log(4, "SHIFT key state %d", held ? 1 : 0);
    if (!held)
        return false;
    SMessageBox box;
    box.title = "Batch Mode";
    box.text = "Batch mode is now off.";
    box.icon = EMsgIcon::Information;
    box.buttons = MsgButtonOk;
    ShowMessageBox(box);
    setBatchModeEnabled(false);
    return true;
}

bool CBatchMode::saveBatchPreset(QWidget* pane, int mode)
{
    CPresetStore& store = CPresetStore::instance();
    return store.write(pane, mode, store.batchPresetName());
}

void CBatchMode::loadBatchPreset(QWidget* pane, int mode) const
{
    CPresetStore& store = CPresetStore::instance();
    store.loadPreset(pane, mode, store.batchPresetName());
}
