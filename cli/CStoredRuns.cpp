/*
 * Turns a stored preset or the last batch operation into the parameter records of an enhancement
 * run, and lists what is stored. MakePreset and MakeBatch both express their work as CBatchPlan
 * steps and hand them to makeRuns, which fills the options. The choice of settings file is shared
 * state held by CPresetStore, so UseSettingsFile has to come before the calls that read from it.
 * Problems come back as text, and an empty string means success.
 */
#include "cli/CStoredRuns.h"

#include "platform/CSettingsFileGuard.h"

#include "params/CModeCatalog.h"
#include "presets/CBatchMode.h"
#include "presets/CBatchPlan.h"
#include "presets/CPresetParams.h"
#include "presets/CPresetStore.h"

#include <QFileInfo>

namespace {

std::string quoted(const QString& text)
{
    return "\"" + text.toStdString() + "\"";
}

// A mode that the catalog does not know is shown by its number.
std::string modeName(int mode)
{
    const CModeCatalog::Mode* m = CModeCatalog::ByNumber(mode);
    return m ? m->name : std::to_string(mode);
}

// The records of the plan's runs; the last may be a touch of the first's result.
std::string makeRuns(const QList<CBatchPlan::SStep>& steps, CEnhancement::Options& options)
{
    // The first step fills params whatever its mode; a later one is accepted only as a Final
    // Touch. The options may already hold the first record when a later step is refused, so they
    // must not be run after an error.
    bool first = true;
    for (const CBatchPlan::SStep& step : steps) {
        const std::optional<CPresetRecord> controls = CBatchPlan::controlsOf(step);
        if (!controls)
            return "the run of mode " + quoted(QString::fromStdString(modeName(step.mode))) +
                   " needs the plug-in's window";
        CUserParamsPhotoshop params(step.mode);
        CPresetParams::write(step.mode, *controls, params);
        if (first)
            options.params = params;
        else if (step.mode == GUIMode_FinalTouch)
            options.finalTouch = params;
        else
            return "a run of " + modeName(step.mode) + " after another cannot be replayed";
        first = false;
    }
    return std::string();
}

} // namespace

std::string CStoredRuns::UseSettingsFile(const std::string& path)
{
    // The checks come before the store is told of the file, so a refused path leaves the earlier
    // choice in place. An empty path skips them.
    const QString file = QString::fromStdString(path);
    if (!path.empty() && !QFileInfo(file).isFile())
        return "cannot read the settings file " + path + ": " +
               (QFileInfo::exists(file) ? "it is not a file" : "no such file");
    // A file named by the user gets the checks the plug-in's own file gets.
    if (!path.empty()) {
        const std::string problem = CSettingsFileGuard::ProblemOf(path);
        if (!problem.empty())
            return "the settings file " + path + " " + problem;
    }
    CPresetStore::setSettingsFile(file);
    return std::string();
}

std::string CStoredRuns::SettingsFile()
{
    return CPresetStore::settingsFile().toStdString();
}

std::string CStoredRuns::MakePreset(const std::string& name, CEnhancement::Options& options)
{
    const QString preset = QString::fromStdString(name);
    CPresetStore& store = CPresetStore::instance();
    // A factory preset is accepted even when the settings file does not hold it.
    if (!store.presetExists(GUIMode_Advanced, preset) && !store.isFactoryPreset(preset))
        return "no preset " + quoted(preset) + " of the Advanced mode in " + SettingsFile() +
               " (see 'semaro presets')";
    return makeRuns({{GUIMode_Advanced, CBatchPlan::EPreset::Named, preset, true}}, options);
}

std::string CStoredRuns::MakeBatch(CEnhancement::Options& options)
{
    const int mode = CBatchMode::instance().lastBatchMode();
    const QList<CBatchPlan::SStep> steps = CBatchPlan::steps(mode);
    // Tested before the empty plan, so that a custom preset gets its own message.
    if (mode == GUIMode_Custom)
        return "batch mode would ask for a custom preset in the plug-in's window (" + SettingsFile() + ")";
    if (steps.isEmpty())
        return "batch mode has no operation to repeat in " + SettingsFile() +
               (mode < 0 ? std::string(" (no processing window was confirmed yet)")
                         : " (its last mode, " + std::to_string(mode) + ", cannot be replayed)");
    return makeRuns(steps, options);
}

std::string CStoredRuns::Listing()
{
    const CPresetStore& store = CPresetStore::instance();
    std::string out = "Presets in " + SettingsFile() + ":\n";
    bool any = false;
    for (const CModeCatalog::Mode& m : CModeCatalog::All()) {
        QStringList names = store.presetNames(m.number, false);
        // The factory presets run whether or not the window has stored them yet.
        if (m.number == GUIMode_Advanced)
            for (const CModeCatalog::Mode& other : CModeCatalog::All()) {
                // Adds the factory preset names of the whole catalog under the Advanced mode; the
                // contains test keeps a stored one from being listed twice.
                const QString factory = QString::fromStdString(other.factoryPreset);
                if (!factory.isEmpty() && !names.contains(factory))
                    names.append(factory);
            }
        if (names.isEmpty())
            continue;
        any = true;
        out += m.name + "\n";
        for (const QString& name : names) {
            out += "  " + name.toStdString();
            if (name == store.batchPresetName())
                out += "  (batch mode's settings)";
            else if (m.number == GUIMode_Advanced && store.isFactoryPreset(name))
                out += "  (factory)";
            out += "\n";
        }
    }
    if (!any)
        out += "  none\n";
    const int last = CBatchMode::instance().lastBatchMode();
    // A negative mode means that nothing was confirmed yet, and the line is left out.
    if (last >= 0)
        out += "Batch mode repeats: " + modeName(last) + (CBatchMode::instance().isBatchModeEnabled() ? " (on)\n" : " (off)\n");
    return out;
}
