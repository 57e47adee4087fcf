/*
 * Checks how the log file, the dump folder and a module's path are worked out from environment
 * variables and a code address. Since the environment is shared by the whole process, a helper
 * object changes it for one scope and puts it back afterwards.
 */
#include "platform/PlatformPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>

namespace {

// Sets the given variables (nullopt: unset) for the life of the object.
class Environment
{
public:
    explicit Environment(const std::map<std::string, std::optional<std::string>>& values)
    {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name.c_str());
            // The old value is copied before the variable is changed, because setting it may
            // invalidate the text that getenv returned. Variables that were missing are remembered
            // as such and unset again at the end.
            mSaved[name] = old ? std::optional<std::string>(old) : std::nullopt;
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    ~Environment()
    {
        for (const auto& [name, value] : mSaved)
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> mSaved;
};

} // namespace

TEST(PlatformPaths, LogFileRules)
{
    struct Case {
        // An unset variable and an empty one are separate inputs here, though both make the lookup
        // move on to the next choice.
        std::optional<std::string> explicitFile, tmp, tmpdir;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"/var/log/x/semaro-run.txt", "/ignored", std::nullopt, "/var/log/x/semaro-run.txt"},
        {std::nullopt, "/home/u/tmp", std::nullopt, "/home/u/tmp/semaro.log"},
        {std::nullopt, "/home/u/tmp/", std::nullopt, "/home/u/tmp/semaro.log"},
        {std::nullopt, std::nullopt, "/scratch", "/scratch/semaro.log"},
        {std::nullopt, std::nullopt, std::nullopt, "/tmp/semaro.log"},
        // An empty value must not put the log at the root of the file system.
        {std::nullopt, "", std::nullopt, "/tmp/semaro.log"},
        {"", "/t", std::nullopt, "/t/semaro.log"},
    };
    for (const Case& c : cases) {
        Environment env({{"SEMARO_TMP_FILE", c.explicitFile}, {"TMP", c.tmp}, {"TMPDIR", c.tmpdir}});
        EXPECT_EQ(LogFilePath(), c.expected);
    }
}

TEST(PlatformPaths, DumpFolderFallsBackToTheSystemsTemporaryFolder)
{
    {
        Environment env({{"TEMP", std::optional<std::string>("/data/dumps")}});
        EXPECT_EQ(TempFolderFromEnvironment("TEMP"), "/data/dumps");
    }
    Environment env({{"TEMP", std::nullopt}, {"TMPDIR", std::nullopt}});
    EXPECT_EQ(TempFolderFromEnvironment("TEMP"), "/tmp");
    EXPECT_STREQ(PathSeparator(), "/");
}

TEST(PlatformPaths, ModulePathOfAnAddressInThisExecutable)
{
    // Searches for the name alone, as the folder depends on where the test was built.
    const std::string path = ModulePathOf(reinterpret_cast<const void*>(&LogFilePath));
    EXPECT_NE(path.find("PlatformPaths_test"), std::string::npos) << path;
}
