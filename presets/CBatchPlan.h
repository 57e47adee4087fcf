#pragma once

#include <QList>
#include <QString>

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
};
