/*
 * Checks the two stored batch-mode values without changing them and returns one message for each
 * that cannot be used; no messages means that both are usable or absent.
 */
#include "presets/CBatchSettingsCheck.h"

#include "presets/CBatchMode.h"
#include "presets/SettingsStore.h"

#include <QSettings>

namespace {

// Must equal the constant in CBatchMode.cpp, which lastBatchMode() answers when no mode is
// recorded.
constexpr int kNoMode = -1;

std::string Named(const QSettings& settings, const QString& key, const QVariant& value, const char* why)
{
    return key.toStdString() + " = '" + value.toString().toStdString() + "' in " +
           settings.fileName().toStdString() + ": " + why;
}

} // namespace

std::vector<std::string> CBatchSettingsCheck::Problems()
{
    std::vector<std::string> problems;
    const QSettings settings;
    const QString enabledKey = SettingsStore::GuiGroup() + QLatin1String(CBatchMode::kEnabledKey);
    const QVariant enabled = settings.value(enabledKey);
    bool on = false;
    if (enabled.isValid() && !SettingsStore::ReadBool(enabled, on))
        problems.push_back(Named(settings, enabledKey, enabled, "is neither true nor false; batch mode is off"));
    const QString modeKey = SettingsStore::GuiGroup() + QLatin1String(CBatchMode::kModeKey);
    const QVariant mode = settings.value(modeKey);
    bool isNumber = false;
    const int number = mode.toInt(&isNumber);
    // 'abc' is reported because it is no number, and a number that is not a replayable mode is
    // reported too, while -1 and a missing key pass.
    if (mode.isValid() && (!isNumber || (number != kNoMode && !CBatchMode::isReplayableMode(number))))
        problems.push_back(Named(settings, modeKey, mode,
                                 "is no mode batch mode can replay; the main window opens in its place"));
    return problems;
}
