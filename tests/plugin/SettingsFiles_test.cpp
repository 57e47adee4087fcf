// Settings files that no one wrote with the program: the module (through
// the command-line host) and the command-line tool check them before they
// open them, say what is wrong on one line, and go on with the defaults.
#include "HostProcessEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <vector>

namespace {

struct SRun
{
    int exitCode = -1;
    QString errors;
};

SRun RunWithSettings(const QString& program, const QStringList& args, const QTemporaryDir& dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "SEMARO_BATCH_OFF", "SEMARO_TMP_FILE"})
        env.remove(name);
    env.insert("SEMARO_PLUGIN", SEMARO_MODULE_PATH);
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    AddHostSanitizerOptions(env);
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    SRun run;
    // A generous bound, so that a tool that waits forever fails the test
    // instead of hanging it.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Batch mode on, replaying the Automatic one-click run: read, it runs
// without a window; left alone, the interactive start needs a display.
const QByteArray kBatchOn("[2000]\nGUI\\batchModeEnabled=true\nGUI\\batchMode=0\n");
const char kNeedsDisplay[] = "Semaro needs a display to show its windows.";

QByteArray Noise(int size)
{
    QByteArray bytes(size, '\0');
    uint32_t state = 12345;
    for (char& c : bytes) {
        state = state * 1664525u + 1013904223u;
        c = char(state >> 24);
    }
    return bytes;
}

} // namespace

TEST(SettingsFiles, AFileThatCannotBeUsedIsNamedLeftAloneAndTheDefaultsAreUsed)
{
    struct Case
    {
        const char* name;
        std::function<bool(const QString& file)> make;
        QString problem;
    };
    // Padding that keeps the batch switch but makes the file larger than
    // any real one.
    const QByteArray huge = kBatchOn + "[padding]\n" + QByteArray(1 << 20, 'x').replace(0, 2, "k=") + "\n";
    const std::vector<Case> cases = {
        {"a named pipe", [](const QString& f) { return mkfifo(f.toLocal8Bit().constData(), 0600) == 0; },
         "is a named pipe, not a settings file"},
        {"a directory", [](const QString& f) { return QDir().mkpath(f); }, "is a directory, not a settings file"},
        {"a link to /dev/zero", [](const QString& f) { return QFile::link("/dev/zero", f); },
         "is a device, not a settings file"},
        {"larger than 1 MB", [&](const QString& f) { return WriteBytes(f, huge); },
         "holds 1025 kB, more than settings ever take (1024 kB)"},
        {"random bytes", [](const QString& f) { return WriteBytes(f, kBatchOn + Noise(3000)); },
         "cannot be read as settings (it is not in their KEY=VALUE form)"},
        // Storing a value would open it, and read it since it exists.
        {"a named pipe for its lock", [](const QString& f) {
             return WriteBytes(f, kBatchOn) && mkfifo((f + ".lock").toLocal8Bit().constData(), 0600) == 0;
         }, "has a lock file LOCK that is a named pipe"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QTemporaryDir dir;
        const QString folder = dir.filePath("config/Norvane"), file = folder + "/Semaro.conf";
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(k.make(file));
        const QByteArray before = QFileInfo(file).isFile() ? ReadBytes(file) : QByteArray();
        const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                           QDir::NoDotAndDotDot);
        const QString line = "the settings file " + file + " " + QString(k.problem).replace("LOCK", file + ".lock") +
                             ": it is left alone, and the defaults are used\n";

        const QString output = dir.filePath("out.png");
        const SRun host = RunWithSettings(SEMARO_HOST_EXE, {SEMARO_EXAMPLES_DIR "/camera.png", output}, dir);
        EXPECT_EQ(host.exitCode, 1) << host.errors.toStdString();
        EXPECT_EQ(host.errors.count("Semaro: " + line), 1) << host.errors.toStdString();
        EXPECT_TRUE(host.errors.contains(kNeedsDisplay)) << host.errors.toStdString(); // not the batch run
        EXPECT_FALSE(QFileInfo::exists(output));

        const SRun tool = RunWithSettings(SEMARO_CLI_EXE, {"enhance", "-q", SEMARO_EXAMPLES_DIR "/camera.png", output}, dir);
        EXPECT_EQ(tool.exitCode, 0) << tool.errors.toStdString();
        EXPECT_EQ(tool.errors, "semaro: " + line);
        EXPECT_TRUE(QFileInfo::exists(output));

        // Nothing was written over it or beside it (no lock file either).
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  entries);
        if (!before.isEmpty()) {
            EXPECT_EQ(ReadBytes(file), before);
        }
    }
}

// A real settings file is read, however many presets it holds, and a
// batch value that cannot be used is named rather than ignored.
TEST(SettingsFiles, BatchValuesThatCannotBeUsedAreNamed)
{
    struct Case
    {
        const char* name;
        QByteArray settings;
        QString line;
        int exitCode;
    };
    QByteArray presets = kBatchOn + "[2000]\n";
    for (int i = 0; presets.size() < 500 * 1000; ++i)
        presets += "UserPresets\\12\\preset" + QByteArray::number(i) + "\\sldrContrast=" + QByteArray::number(i % 1000) +
                   "\n";
    const std::vector<Case> cases = {
        {"half a megabyte of presets", presets, QString(), 0},
        {"a switch that is no switch", "[2000]\nGUI\\batchModeEnabled=maybe\nGUI\\batchMode=0\n",
         "2000/GUI/batchModeEnabled = 'maybe' in FILE: is neither true nor false; batch mode is off", 1},
        {"a mode batch mode cannot replay", "[2000]\nGUI\\batchModeEnabled=true\nGUI\\batchMode=99\n",
         "2000/GUI/batchMode = '99' in FILE: is no mode batch mode can replay; the main window opens in its place", 1},
        {"no mode at all", "[2000]\nGUI\\batchModeEnabled=true\nGUI\\batchMode=fast\n",
         "2000/GUI/batchMode = 'fast' in FILE: is no mode batch mode can replay; the main window opens in its place",
         1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QTemporaryDir dir;
        const QString file = dir.filePath("config/Norvane/Semaro.conf");
        ASSERT_TRUE(QDir().mkpath(dir.filePath("config/Norvane")));
        ASSERT_TRUE(WriteBytes(file, k.settings));
        const QString output = dir.filePath("out.png");
        const SRun host = RunWithSettings(SEMARO_HOST_EXE, {SEMARO_EXAMPLES_DIR "/camera.png", output}, dir);
        EXPECT_EQ(host.exitCode, k.exitCode) << host.errors.toStdString();
        EXPECT_EQ(QFileInfo::exists(output), k.exitCode == 0);
        if (k.line.isEmpty()) {
            EXPECT_FALSE(host.errors.contains("Semaro:")) << host.errors.toStdString();
        } else {
            EXPECT_EQ(host.errors.count("Semaro: " + QString(k.line).replace("FILE", file) + "\n"), 1)
                << host.errors.toStdString();
            EXPECT_TRUE(host.errors.contains(kNeedsDisplay)) << host.errors.toStdString();
        }
    }
}
