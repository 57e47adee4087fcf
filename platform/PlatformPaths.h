#pragma once

#include <string>

// Stand-ins for what the original platform's runtime offered.

// The platform's directory separator as text.
const char* PathSeparator();

// The folder named by the environment variable, or the system's temporary
// folder (TMPDIR, else /tmp) when it is unset or empty.
std::string TempFolderFromEnvironment(const char* variable);

// The log file: SEMARO_TMP_FILE as it stands when set, else the TMP folder
// (or the system's temporary folder) followed by "semaro.log".
std::string LogFilePath();

// The path of the loaded module (shared object or executable) that contains
// the given address, or an empty text when the loader cannot tell.
std::string ModulePathOf(const void* address);
