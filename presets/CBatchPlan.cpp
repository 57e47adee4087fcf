#include "presets/CBatchPlan.h"

#include "params/CModeCatalog.h"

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
