#pragma once

#include "cli/CEnhancement.h"

#include <string>

// The runs the plug-in's settings file holds: a stored preset of the
// Advanced mode, and what batch mode would replay. Each becomes the records
// the processing window would run, so that the command gives its bits.
class CStoredRuns
{
public:
    // The settings file to read; empty: the plug-in's own. A named file
    // that does not exist is refused.
    static std::string UseSettingsFile(const std::string& path);
    static std::string SettingsFile();

    // Empty text on success, else what is wrong.
    static std::string MakePreset(const std::string& name, CEnhancement::Options& options);
    static std::string MakeBatch(CEnhancement::Options& options);

    // The stored presets by mode, as lines for standard output.
    static std::string Listing();
};
