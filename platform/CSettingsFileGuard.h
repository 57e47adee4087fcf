#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The settings files of the application (its organisation and name set
// before) are checked before QSettings opens them: QSettings opens
// whatever the path names (a named pipe waits there for a writer, forever)
// and parses all of it (a file of megabytes takes seconds and hundreds of
// megabytes). A file that is not a regular file, is larger than any real
// one, cannot be read or does not parse is left alone: the settings of
// this process then start from the defaults and stay in memory, so that
// such a file is never written over either.
class CSettingsFileGuard
{
public:
    // A real settings file holds a few kilobytes.
    static constexpr int64_t kMaxBytes = int64_t(1) << 20;

    // One line for each file left alone, naming it and why; empty when
    // every file may be read. Call it before anything reads the settings.
    static std::vector<std::string> Check();
    // Why one settings file (a file named by the user, say) may not be
    // opened, or an empty text; a missing file may be.
    static std::string ProblemOf(const std::string& file);
};
