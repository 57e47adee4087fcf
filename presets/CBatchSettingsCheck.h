#pragma once

#include <string>
#include <vector>

// The stored batch values, checked once at start. Batch mode reads a
// switch that is no switch as off and a mode it cannot replay as none, and
// then starts as if it were off; the user is told which value was the
// cause, so that it can be mended.
class CBatchSettingsCheck
{
public:
    // One line for each stored value that is there but unusable, naming
    // the key, the value and the settings file.
    static std::vector<std::string> Problems();
};
