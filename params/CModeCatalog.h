#pragma once

#include "params/CUserParamsPhotoshop.h"

#include <string>
#include <vector>

// Every mode, once: its number and name, how it runs, its factory preset,
// the pane it is worked in, its icon and help page, and whether batch mode
// can replay it. The command line, the windows, the preset store and batch
// mode read it here; nothing else lists modes.
class CModeCatalog
{
public:
    enum class EKind {
        OneClick,     // a factory preset, run at once
        SingleFilter, // one slider of one filter
        Pane,         // a window of several controls, which starts from set values
        WindowOnly,   // needs the plug-in's window (a chooser, the last run, an earlier result)
    };

    enum class EPane { None, Advanced, Generic, ThreeSliders, FinalTouch };

    struct Mode
    {
        int number;
        std::string name;          // the user interface's name of the mode
        EKind kind;
        std::string factoryPreset; // the preset name of a one-click mode, else empty
        EPane pane;                // the pane the processing window shows for it
        std::string icon;          // its entry in the main window's filter menu, else empty
        std::string presetIcon;    // the preset list's icon of its factory preset, else empty
        std::string helpPage;      // the manual's page of its window, else empty
        bool batchReplayable;      // batch mode can repeat it
        int menuGroup;             // group of the filter menu (1, 2, ...), 0 when not in it
        bool runnable;             // whether `semaro enhance` can run it
        std::string whyNot;        // for a mode it cannot run
    };

    // In number order.
    static const std::vector<Mode>& All();
    // Null for a number without a mode (16, 31, ...).
    static const Mode* ByNumber(int number);
    // The mode whose factory preset is named so, exactly; null for any other name.
    static const Mode* ByFactoryPreset(const std::string& name);
    // The filter menu in its order: its modes, a group after another.
    static std::vector<const Mode*> MenuEntries();

    // A factory preset name, a mode name (either case, blanks optional) or a
    // mode number. Null when nothing matches.
    static const Mode* Find(const std::string& text);

    // The record a run of the mode uses: a one-click mode's preset, a
    // single-filter mode's (its slider set from value, in displayed units,
    // when given), and for a mode with a window of several controls the
    // record its window runs when confirmed as it opens. Empty text on
    // success, else what is wrong.
    static std::string MakeParams(const std::string& modeText, const std::string* value,
                                  CUserParamsPhotoshop& params);

    // A range bound or value as the listing shows it.
    static std::string FormatValue(double v);
};
