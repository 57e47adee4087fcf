/*
 * Answers whether a start should replay the last operation, with which mode and from which
 * controls. The switch and the mode are read from the settings store on each query and the
 * controls from the preset store, so the object holds no copies that could go stale.
 */
#include "presets/CBatchMode.h"

#include "params/CModeCatalog.h"
#include "presets/CPresetStore.h"
#include "presets/SettingsStore.h"
#include "Utility/Log.h"
#include "Utility/MessageBox.h"

#include <QSettings>

namespace {

constexpr int kNoMode = -1;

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
    // Both parts must hold: ReadBool says whether the stored value could be read, enabled what it
    // says, so an unreadable value counts as off.
    return SettingsStore::ReadBool(SettingsStore::Open()->value(SettingsStore::GuiGroup() + kEnabledKey), enabled) && enabled;
}

void CBatchMode::setBatchModeEnabled(bool enabled)
{
    SettingsStore::Open()->setValue(SettingsStore::GuiGroup() + kEnabledKey, enabled);
}

int CBatchMode::lastBatchMode() const
{
    // A missing key gives an invalid QVariant, whose toInt() fails just as it does for 'abc', so
    // both answer -1 and not toInt()'s fallback of 0.
    bool ok = false;
    const int mode = SettingsStore::Open()->value(SettingsStore::GuiGroup() + kModeKey).toInt(&ok);
    return ok ? mode : kNoMode;
}

void CBatchMode::setLastBatchMode(int mode)
{
    SettingsStore::Open()->setValue(SettingsStore::GuiGroup() + kModeKey, mode);
}

bool CBatchMode::isReplayableMode(int mode)
{
    const CModeCatalog::Mode* m = CModeCatalog::ByNumber(mode);
    return m && m->batchReplayable;
}

bool CBatchMode::hasUsableLastMode() const
{
    return isReplayableMode(lastBatchMode());
}

bool CBatchMode::checkShiftAtStart(bool held)
{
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

bool CBatchMode::saveBatchPreset(int mode, const CPresetRecord& record)
{
    CPresetStore& store = CPresetStore::instance();
    return store.write(mode, store.batchPresetName(), record);
}

std::optional<CPresetRecord> CBatchMode::loadBatchPreset(int mode) const
{
    CPresetStore& store = CPresetStore::instance();
    return store.load(mode, store.batchPresetName());
}
