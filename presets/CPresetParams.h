#pragma once

#include "presets/CPresetRecord.h"

#include <QString>

class CUserParams;

// Between the records of a pane's controls and the record of a run, for
// every pane, without widgets: what a pane writes before a run from the
// controls it shows, the controls as a factory preset sets them, and the
// controls a pane starts with. The panes and the command line use the same
// functions, so that both run the same record.
class CPresetParams
{
public:
    // What the pane of the mode writes into params when its controls show
    // the record; controls the record lacks write nothing. params is the
    // mode's own record (CUserParamsPhotoshop of the mode) as a run starts.
    static void write(int mode, const CPresetRecord& record, CUserParams& params);

    // The Advanced controls as the factory preset of a one-click mode sets
    // them: every slider block switched off at the middle, then the mode's
    // preset values.
    static CPresetRecord factory(int factoryMode);

    // The controls of the mode's pane as the pane is built, before any
    // preset is applied. Colour pickers that start at no set colour are left out.
    static CPresetRecord start(int mode);

    // Every slider block of the record switched off at the middle, as a
    // pane is reset before a factory preset.
    static void resetSliders(CPresetRecord& record);
};
