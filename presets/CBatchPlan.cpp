/*
 * Turns a recorded mode into the runs that repeat it, and a run into its starting controls.
 * steps() chooses by the mode's catalogue entry and number, and each non-empty plan ends in its
 * only final run; controlsOf() then builds one step's record, each stage working on the one
 * before.
 */
#include "presets/CBatchPlan.h"

#include "params/CModeCatalog.h"
#include "params/CPaneControls.h"
#include "presets/CBatchMode.h"
#include "presets/CPresetParams.h"
#include "presets/CPresetStore.h"

QList<CBatchPlan::SStep> CBatchPlan::steps(int mode)
{
    const CModeCatalog::Mode* m = CModeCatalog::ByNumber(mode);
    if (!m || !m->batchReplayable)
        return {};
    // Factory and Custom runs work in the Advanced mode.
    if (m->kind == CModeCatalog::EKind::OneClick)
        return {{GUIMode_Advanced, EPreset::Named, QString::fromStdString(m->factoryPreset), true}};
    if (mode == GUIMode_Custom)
        return {{GUIMode_Advanced, EPreset::Chosen, QString(), true}};
    // A touch was confirmed on an Advanced result: that result is made
    // again first, from the Advanced controls confirmed with it.
    if (mode == GUIMode_FinalTouch)
        return {{GUIMode_Advanced, EPreset::Batch, QString(), false},
                {GUIMode_FinalTouch, EPreset::Batch, QString(), true}};
    return {{mode, EPreset::Batch, QString(), true}};
}

std::optional<CPresetRecord> CBatchPlan::controlsOf(const SStep& step)
{
    if (step.preset == EPreset::Chosen)
        return std::nullopt;
    const CPresetStore& store = CPresetStore::instance();
    CPresetRecord shown = CPresetParams::start(step.mode);
    QStringList listed = store.presetNames(step.mode, true);
    // Appended last, this entry comes first only when presetNames() returned nothing, so a listed
    // preset wins over it.
    if (step.mode == GUIMode_FinalTouch)
        listed.append(QString::fromLatin1(CPaneControls::kFinalTouchEntry));
    if (!listed.isEmpty())
        shown = store.chosen(step.mode, listed.first(), shown);
    if (step.preset == EPreset::Batch) {
        if (const std::optional<CPresetRecord> batch = CBatchMode::instance().loadBatchPreset(step.mode))
            shown.overlay(*batch);
        return shown;
    }
    // An unknown name gives no record instead of the controls built so far, so the caller can tell
    // a lost preset from one that changes nothing.
    if (!store.presetExists(step.mode, step.name) && !store.isFactoryPreset(step.name))
        return std::nullopt;
    return store.chosen(step.mode, step.name, shown);
}
