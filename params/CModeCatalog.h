#pragma once

#include "params/CUserParamsPhotoshop.h"

#include <string>
#include <vector>

// The modes: their numbers, names and what a run of each needs. The
// command line and the hosts read them here.
class CModeCatalog
{
public:
    struct Mode
    {
        int number;
        std::string name;          // the user interface's name of the mode
        std::string factoryPreset; // the preset name of a one-click mode, else empty
        bool runnable;             // whether `semaro enhance` can run it
        std::string whyNot;        // for a mode it cannot run
    };

    static const std::vector<Mode>& All();

    // A factory preset name, a mode name (either case, blanks optional) or a
    // mode number. Null when nothing matches.
    static const Mode* Find(const std::string& text);

    // The record a one-click run of the mode uses; for a single-filter mode
    // with a value, its slider set from that value in displayed units.
    // Empty text on success, else what is wrong.
    static std::string MakeParams(const std::string& modeText, const std::string* value,
                                  CUserParamsPhotoshop& params);

    // A range bound or value as the listing shows it.
    static std::string FormatValue(double v);
};
