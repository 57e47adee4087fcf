#pragma once

#include "presets/CPresetRecord.h"

#include <QList>
#include <QString>

#include <optional>

// The runs that replay a recorded mode, in order: what batch mode does for
// it, and what a one-click start of a factory or the Custom mode does.
class CBatchPlan
{
public:
    enum class EPreset {
        Named,  // the preset named in the step
        Chosen, // one the user chooses in the custom-preset dialog
        Batch,  // the batch preset of the step's mode
    };

    struct SStep
    {
        int mode;       // the mode the window works in for this run
        EPreset preset;
        QString name;   // for Named
        bool finalRun;  // the run's completion confirms the window; an
                        // earlier step only makes the result the next works on
        bool operator==(const SStep& o) const
        {
            return mode == o.mode && preset == o.preset && name == o.name && finalRun == o.finalRun;
        }
    };

    // Empty for a mode that cannot be replayed.
    static QList<SStep> steps(int mode);

    // The controls the processing window shows for the step's run, read
    // from the settings store: its pane as built, the first entry of its
    // presets list applied, then the step's preset (a batch preset that is
    // not stored changes nothing). None for a named preset that is neither
    // stored nor a factory one, and for a chosen one.
    static std::optional<CPresetRecord> controlsOf(const SStep& step);
};
