// The log file lies in a folder every user may write: what another user
// plants at its path must not be written through.
#include "Utility/CLoggerFile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace {

// A file that can't be opened reads as an empty string.
std::string Contents(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces earlier contents. The temporary stream closes at the end of the statement, so the text
// is in the file before a logger opens it.
void Put(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
}

} // namespace

TEST(CLoggerFile, StartsAFilePrivateToItsUser)
{
    QTemporaryDir dir;
    const std::string fresh = dir.filePath("fresh.log").toStdString();
    const std::string old = dir.filePath("old.log").toStdString();
    Put(old, "the last run's lines\n");
    // Readable by everyone, so the logger has to narrow the mode of an existing file; a mode given
    // at creation would not affect this one.
    chmod(old.c_str(), 0644);
    // With no bits masked out, the 0600 checked below has to come from the logger and can't be a
    // gift of the environment.
    const mode_t mask = umask(0); // the widest mask a user could have set
    for (const std::string& path : {fresh, old}) {
        SCOPED_TRACE(path);
        {
            // The inner scope destroys the logger, so the file is closed before it is read back.
            CLoggerFile logger(path);
            ASSERT_TRUE(logger.isOpen()) << logger.openError();
            EXPECT_EQ(logger.openError(), "");
            logger.write("one");
            logger.write("\ttwo");
        }
        // Each write ends in a newline and keeps its leading tab. For the old file this also shows
        // that the last run's lines are gone.
        EXPECT_EQ(Contents(path), "one\n\ttwo\n");
        struct stat info;
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    // The mask belongs to the whole process, so later tests would otherwise create their files
    // with it.
    umask(mask);
}

TEST(CLoggerFile, LeavesAloneWhatIsNotItsUsersOwnLog)
{
    QTemporaryDir dir;
    const std::string victim = dir.filePath("victim").toStdString();
    const std::string log = dir.filePath("semaro.log").toStdString();
    struct Case
    {
        const char* what;
        std::function<bool()> plant; // false: cannot be planted here
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"a symbolic link to another file", [&] { return symlink(victim.c_str(), log.c_str()) == 0; },
         "is a symbolic link"},
        {"a link to nowhere", [&] { return symlink((victim + ".new").c_str(), log.c_str()) == 0; },
         "is a symbolic link"},
        {"a second name of another file", [&] { return link(victim.c_str(), log.c_str()) == 0; },
         "has another name (a hard link)"},
        {"a named pipe nobody reads", [&] { return mkfifo(log.c_str(), 0666) == 0; }, "is not a regular file"},
        {"another user's file",
         [&] {
             // Only the superuser can give a file away.
             Put(log, "theirs\n");
             return chown(log.c_str(), 65534, 65534) == 0;
         },
         "belongs to another user"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Put(victim, "precious\n");
        // Removes the name planted by the previous case. For a symbolic link this deletes the link
        // and not the file it points to.
        unlink(log.c_str());
        if (!k.plant()) {
            std::printf("(%s: cannot be planted by this user; not tried)\n", k.what);
            continue;
        }
        struct stat before;
        // lstat describes the link itself, where stat would follow it and fail for the link to
        // nowhere.
        lstat(log.c_str(), &before);
        {
            // For the pipe, returning at all is part of the check: an ordinary blocking open for
            // writing would wait for a reader that never comes.
            CLoggerFile logger(log);
            EXPECT_FALSE(logger.isOpen());
            EXPECT_EQ(logger.openError(), log + ": " + k.reason);
            // Writing to a logger that did not open must do nothing, neither crash nor reach the
            // planted file.
            logger.write("nothing goes anywhere");
        }
        EXPECT_EQ(Contents(victim), "precious\n");
        // Opening the link to nowhere with permission to create would have made this file.
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(victim + ".new")));
        struct stat after;
        ASSERT_EQ(lstat(log.c_str(), &after), 0);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(after.st_mode, before.st_mode);
    }
}
