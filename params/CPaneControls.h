#pragma once

#include "params/CDisplayConversions.h"
#include "params/CModeCatalog.h"
#include "params/CSliderParams.h"

#include <vector>

class CUserParamsPhotoshop;

// A slider block of a pane, by its object name (the name presets store it
// under), with the fields of the record it writes before a run.
struct SPaneSlider
{
    const char* objectName;
    const char* label;
    float CSliderParams::*value; // null: the block writes no value of its own
    bool CSliderParams::*flag;   // null: the block writes no switch
    EDisplayConversion conversion;
    int colorScheme;
    double start; // internal value the pane starts with
};

// A colour picker of a pane and the fields it writes (null: none).
struct SPanePicker
{
    const char* objectName;
    const char* block; // the slider block it shows with
    float CSliderParams::*red;
    float CSliderParams::*green;
    float CSliderParams::*blue;
};

// What each pane holds and writes, without its widgets: the panes build
// themselves from these tables, and the preset records turn into run
// records through them, so that a window and the command line run the same
// record from the same controls.
class CPaneControls
{
public:
    using EPane = CModeCatalog::EPane;

    // Scheme 5 with amber in place of orange (the Final Touch middle of all channels).
    static constexpr int kScheme5Amber = 105;
    // Where a block stands before a mode or preset sets it: the neutral middle.
    static constexpr double kStartValue = 500;
    // The single-filter pane's block; it writes the mode's single slider.
    static constexpr const char* kGenericSlider = "sldrGeneric";
    static constexpr const char* kGenericPicker = "colrPickGeneric";
    // The Final Touch pane's own entry of the presets list, which gives it its starting values.
    static constexpr const char* kFinalTouchEntry = "Automatic";

    // Of the pane a mode is worked in (the Advanced pane's for the modes run
    // through presets); the single-filter and three-slider panes' depend on
    // the mode. Empty for a mode without a pane.
    static const std::vector<SPaneSlider>& Sliders(int mode);
    static const std::vector<SPanePicker>& Pickers(int mode);
    static EPane PaneOf(int mode);

    // The Advanced controls' fields as the factory preset of that mode sets
    // them, written into params (which keeps everything else).
    static void WriteFactoryFields(int factoryMode, CUserParamsPhotoshop& params);
    // The record the mode's window runs when it is confirmed as it opens:
    // its preset record with the pane's starting controls written in. The
    // Advanced window opens on the Automatic preset.
    static void WriteStartFields(int mode, CUserParamsPhotoshop& params);
};
