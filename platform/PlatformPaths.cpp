/*
 * Finds folders and files from the process's environment and the dynamic loader. For the folders,
 * an unset variable and an empty one count the same, and the log path builds on the temporary
 * folder chosen here.
 */
#include "platform/PlatformPaths.h"

#include <dlfcn.h>

#include <cstdlib>

namespace {

std::string nonEmptyEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string systemTempFolder()
{
    std::string tmp = nonEmptyEnv("TMPDIR");
    return tmp.empty() ? std::string("/tmp") : tmp;
}

} // namespace

const char* PathSeparator()
{
    return "/";
}

std::string TempFolderFromEnvironment(const char* variable)
{
    std::string folder = nonEmptyEnv(variable);
    // An empty value would put files at the root of the file system.
    if (folder.empty())
        folder = systemTempFolder();
    // Stops at one character so that the root stays "/"; "/var/tmp//" becomes "/var/tmp".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::string LogFilePath()
{
    if (const char* explicitPath = std::getenv("SEMARO_TMP_FILE"))
        if (*explicitPath)
            return explicitPath;
    std::string folder = TempFolderFromEnvironment("TMP");
    // A TMP of "/" survives the stripping and would give "//semaro.log"; the system's folder is
    // taken instead.
    if (folder == "/")
        folder = systemTempFolder();
    return folder + PathSeparator() + "semaro.log";
}

std::string ModulePathOf(const void* address)
{
    Dl_info info;
    if (dladdr(address, &info) && info.dli_fname)
        return info.dli_fname;
    return std::string();
}
