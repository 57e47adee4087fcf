// What the tools guarantee about their files beyond a good run: a pipe
// nobody serves never holds them past a signal, an output reaches the disk
// before it takes the old one's place, and output paths that are or need
// folders are handled as users of other tools expect.
#include "CliProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <vector>

namespace {

const QString kCamera = SEMARO_EXAMPLES_DIR "/camera.png";

QStringList Entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QString ReadText(const QString& path)
{
    return QString::fromUtf8(ReadAll(path));
}

bool WaitFor(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 120000)
            return false;
        QThread::msleep(5);
    }
    return true;
}

// The process has its handlers in place and sleeps in poll(): it waits for
// a pipe, the moment a signal must end the wait.
bool WaitsInPoll(qint64 pid)
{
    const QString proc = QString("/proc/%1/").arg(pid);
    const QString status = ReadText(proc + "status");
    const int at = status.indexOf("SigCgt:");
    if (at < 0)
        return false;
    const qulonglong caught = status.mid(at + 7, 24).trimmed().left(16).toULongLong(nullptr, 16);
    if (!(caught & (1ull << (SIGTERM - 1))))
        return false;
    const QString wchan = ReadText(proc + "wchan");
    if (!wchan.isEmpty() && wchan != "0")
        return wchan.contains("poll");
    // Without kernel symbols: the system call it sleeps in (7 is poll on x86-64).
    return ReadText(proc + "syscall").startsWith("7 ");
}

struct SWaitCase
{
    const char* name;
    QString program;
    QStringList args;
    enum Stream { None, StalledInput, StalledOutput } stream;
    int signal;
};

} // namespace

// Each wait of a tool on a pipe (opening it, reading from it, writing into
// it) ends at SIGINT, SIGTERM and SIGHUP as a run does: exit 130, nothing
// written.
TEST(SafeOutputs, ASignalEndsEveryWaitForAPipe)
{
    QTemporaryDir dir;
    const QString in = dir.filePath("in.fifo"), out = dir.filePath("out.png"), stalled = dir.filePath("stalled.fifo");
    for (const QString& fifo : {in, out, stalled})
        ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString result = dir.filePath("result.png");
    const QString semaro = SEMARO_CLI_EXE, host = SEMARO_HOST_EXE, fake = SEMARO_FAKE_MODULE_PATH;
    const std::vector<SWaitCase> cases = {
        {"enhance, a named pipe nobody writes", semaro, {"enhance", "-q", in, result}, SWaitCase::None, SIGTERM},
        {"enhance, a named pipe nobody reads", semaro, {"enhance", "-q", kCamera, out}, SWaitCase::None, SIGINT},
        {"enhance, standard input that sends nothing", semaro, {"enhance", "-q", "-", result},
         SWaitCase::StalledInput, SIGHUP},
        {"enhance, standard output that takes nothing", semaro, {"enhance", "-q", kCamera, "-", "--format", "ppm"},
         SWaitCase::StalledOutput, SIGTERM},
        {"montage, a named pipe nobody writes", semaro, {"montage", result, kCamera, in}, SWaitCase::None, SIGINT},
        {"semaro-host, a named pipe nobody writes", host, {in, result, "--plugin", fake}, SWaitCase::None, SIGHUP},
        {"semaro-host, a named pipe nobody reads", host, {kCamera, out, "--plugin", fake}, SWaitCase::None, SIGTERM},
    };
    const QStringList before = Entries(dir.path());
    for (const SWaitCase& k : cases) {
        SCOPED_TRACE(k.name);
        // The test's end of a stalled stream: a writer that sends nothing,
        // or a reader that takes nothing, held open for the whole run.
        int held = -1;
        QProcess process;
        if (k.stream == SWaitCase::StalledInput) {
            held = open(stalled.toLocal8Bit().constData(), O_RDWR);
            process.setStandardInputFile(stalled);
        } else if (k.stream == SWaitCase::StalledOutput) {
            held = open(stalled.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK);
            process.setStandardOutputFile(stalled);
        }
        ASSERT_EQ(held >= 0, k.stream != SWaitCase::None);
        process.start(k.program, k.args);
        ASSERT_TRUE(process.waitForStarted());
        EXPECT_TRUE(WaitFor([&] { return WaitsInPoll(process.processId()); }));
        kill(pid_t(process.processId()), k.signal);
        EXPECT_TRUE(process.waitForFinished(120000));
        if (held >= 0)
            close(held);
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 130);
        EXPECT_TRUE(process.readAllStandardError().contains("interrupted"));
        EXPECT_EQ(Entries(dir.path()), before); // no output, no temporary file
    }
}

// Seen through strace: the new file is flushed before the rename puts it
// in the output's place, and the folder after it, for every tool and the
// folder run; --no-sync leaves out both.
TEST(SafeOutputs, AnOutputReachesTheDiskBeforeItReplacesTheOldOne)
{
    const QString strace = QStandardPaths::findExecutable("strace");
    if (strace.isEmpty())
        GTEST_SKIP() << "strace is not installed";
    QTemporaryDir dir;
    const QString folder = QFileInfo(dir.path()).canonicalFilePath();
    const QString out = folder + "/out.png", outs = folder + "/outs";
    ASSERT_TRUE(QDir().mkpath(outs));
    struct Case
    {
        const char* name;
        QString program;
        QStringList args;
        QString output;
    };
    const std::vector<Case> cases = {
        {"enhance", SEMARO_CLI_EXE, {"enhance", "-q", kCamera, out}, out},
        {"enhance --output-dir", SEMARO_CLI_EXE, {"enhance", "-q", "-o", outs, kCamera}, outs + "/camera.png"},
        {"montage", SEMARO_CLI_EXE, {"montage", out, kCamera}, out},
        {"semaro-host", SEMARO_HOST_EXE, {kCamera, out, "--plugin", SEMARO_FAKE_MODULE_PATH}, out},
    };
    for (const Case& k : cases)
        for (bool sync : {true, false}) {
            if (!sync && k.program == SEMARO_HOST_EXE)
                continue;
            SCOPED_TRACE(std::string(k.name) + (sync ? "" : " --no-sync"));
            ASSERT_TRUE(WriteAll(k.output, "the old file\n")); // replaced, as the benchmark's are not
            const QString log = dir.filePath("trace");
            QStringList args = k.args;
            if (!sync)
                args.insert(1, "--no-sync");
            // The leak checker cannot work under ptrace.
            const QString asan = "ASAN_OPTIONS=" + qEnvironmentVariable("ASAN_OPTIONS") + ":detect_leaks=0";
            const SToolRun run = RunTool(strace, QStringList{"-f", "-y", "-qq", "-o", log, "-E", asan, "-e",
                                                             "trace=fsync,fdatasync,rename,renameat,renameat2",
                                                             k.program} + args);
            if (run.exitCode != 0 && ReadAll(log).isEmpty())
                GTEST_SKIP() << "strace cannot trace here: " << run.errText();
            ASSERT_EQ(run.exitCode, 0) << run.errText();
            const QString name = QFileInfo(k.output).fileName(), where = QFileInfo(k.output).path();
            int fileFlushed = -1, renamed = -1, folderFlushed = -1, flushes = 0;
            const QStringList lines = ReadText(log).split('\n');
            for (int i = 0; i < lines.size(); ++i) {
                const QString& line = lines[i];
                const bool flush = line.contains("fsync(") || line.contains("fdatasync(");
                flushes += flush;
                if (flush && line.contains("/." + name + ".") && line.contains(" = 0"))
                    fileFlushed = i;
                else if (line.contains("rename") && line.contains("/." + name + ".") && line.contains(" = 0"))
                    renamed = i;
                else if (flush && line.contains("<" + where + ">") && line.contains(" = 0"))
                    folderFlushed = i;
            }
            EXPECT_GE(renamed, 0) << ReadText(log).toStdString();
            if (sync) {
                EXPECT_GE(fileFlushed, 0) << ReadText(log).toStdString();
                EXPECT_LT(fileFlushed, renamed);
                EXPECT_GT(folderFlushed, renamed) << ReadText(log).toStdString();
            } else {
                EXPECT_EQ(flushes, 0) << ReadText(log).toStdString();
            }
            EXPECT_NE(ReadAll(k.output), QByteArray("the old file\n"));
        }
}

TEST(SafeOutputs, AnOutputThatIsADirectorySaysSo)
{
    QTemporaryDir dir;
    for (const QString name : {"folder", "folder.png"}) {
        const QString path = dir.filePath(name);
        ASSERT_TRUE(QDir().mkpath(path));
        const std::vector<std::pair<QString, QStringList>> runs = {
            {SEMARO_CLI_EXE, {"enhance", kCamera, path}},
            {SEMARO_CLI_EXE, {"montage", path, kCamera}},
            {SEMARO_HOST_EXE, {kCamera, path, "--plugin", SEMARO_FAKE_MODULE_PATH}},
        };
        for (const auto& [program, args] : runs) {
            SCOPED_TRACE(args.join(' ').toStdString());
            const SToolRun run = RunTool(program, args);
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_EQ(QString::fromUtf8(run.err), QFileInfo(program).fileName() + ": " + path + ": is a directory\n");
            EXPECT_TRUE(Entries(path).isEmpty());
        }
    }
}

// --output-dir makes a missing folder with its parents, as mkdir -p does:
// mode 0777 less the umask. Only a folder that cannot be made is refused.
TEST(SafeOutputs, AMissingOutputFolderIsMadeWithItsParents)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("new/photos/enhanced");
    const mode_t previous = umask(027);
    const SToolRun run = RunTool(SEMARO_CLI_EXE, {"enhance", "-q", "--output-dir", target, kCamera});
    umask(previous);
    ASSERT_EQ(run.exitCode, 0) << run.errText();
    EXPECT_EQ(Entries(target), QStringList{"camera.png"});
    for (const QString& folder : {dir.filePath("new"), dir.filePath("new/photos"), target}) {
        struct stat info;
        ASSERT_EQ(stat(folder.toLocal8Bit().constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0750u) << folder.toStdString();
    }

    ASSERT_TRUE(WriteAll(dir.filePath("notes.txt"), "a file\n"));
    const QString below = dir.filePath("notes.txt/enhanced");
    const SToolRun refused = RunTool(SEMARO_CLI_EXE, {"enhance", "-q", "--output-dir", below, kCamera});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(QString::fromUtf8(refused.err), "semaro: " + below + ": cannot create the folder: Not a directory\n");
}

// Standard output that is a pipe is written without blocking (so that a
// signal can end the wait for a reader); a reader that takes the bytes as
// it can still gets every one of them.
TEST(SafeOutputs, APipeOnStandardOutputGetsTheWholeImage)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("camera.ppm");
    ASSERT_EQ(RunTool(SEMARO_CLI_EXE, {"enhance", "-q", kCamera, file}).exitCode, 0);
    const SToolRun piped = RunTool(SEMARO_CLI_EXE, {"enhance", "-q", kCamera, "-", "--format", "ppm"});
    ASSERT_EQ(piped.exitCode, 0) << piped.errText();
    EXPECT_GT(piped.out.size(), 1 << 16); // more than a pipe holds
    EXPECT_EQ(piped.out, ReadAll(file));
}
