// From the host's menu to the enhanced image: the real semaro-host and
// module on a small photo, on an X server, the windows worked by the widget
// driver preloaded into the host (or by xdotool alone). The image written
// must equal the command-line tool's run of the same mode bit for bit; every
// other end leaves the document as it was. Each case has a settings folder
// of its own and a time limit.
#include "HostProcessEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace {

// Applies to each wait for a process, not to a whole test: a case that runs the command-line tool
// and the host may take up to two of these.
constexpr int kTimeoutMs = 90000;

// A DISPLAY that is set but empty counts as no display.
bool haveDisplay()
{
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

// The photo of every case: a 160 x 120 crop, so that runs are quick.
const QString& photo()
{
    // Function statics, so the crop is written once per test process and shared by the host runs
    // and the references. The folder comes first because the path is made inside it, and it is
    // removed at exit. The result of save is not looked at here; SetUp finds a failed one when it
    // reads the photo back.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath("photo.png");
        QImage(SEMARO_EXAMPLES_DIR "/coffee.png").copy(200, 150, 160, 120).save(file);
        return file;
    }();
    return path;
}

// Brings both sides of a comparison to one pixel format, so that images stored differently in
// their files can still compare equal. A file that is missing or unreadable gives a null image,
// which the callers test for.
QImage rgb(const QString& file)
{
    return QImage(file).convertToFormat(QImage::Format_RGB888);
}

// What `semaro enhance --mode M` makes of the photo.
QImage reference(const QString& mode)
{
    static QTemporaryDir dir;
    // Keeps each mode's image for the later tests of the process: Automatic is needed by several
    // of them but made once. A failed run returns a null image and is not kept, so the next
    // request tries again.
    static std::map<QString, QImage> made;
    auto found = made.find(mode);
    if (found != made.end())
        return found->second;
    const QString out = dir.filePath(mode + ".png");
    QProcess cli;
    cli.start(SEMARO_CLI_EXE, {"enhance", "--quiet", "--mode", mode, photo(), out});
    if (!cli.waitForFinished(kTimeoutMs) || cli.exitCode() != 0)
        return QImage();
    return made[mode] = rgb(out);
}

struct SRun
{
    int exitCode = -1; // -1: did not end in time
    QStringList log;   // the driver's lines
    QString output;
    QString errors;

    bool logged(const QString& line) const { return log.contains(line); }
    // Matches the start of a line, since the driver writes more after the window's name. The colon
    // ends the name, so that a longer one beginning alike does not match.
    bool shown(const QString& window) const
    {
        for (const QString& line : log)
            if (line.startsWith("shown " + window + ":"))
                return true;
        return false;
    }
};

// Each test gets a new object and with it a new mFolder, so names need to be unique only within
// one test. A start's name leads to its output, log and driver files, and the config name to its
// settings folder.
class EndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!haveDisplay())
            GTEST_SKIP() << "no X display";
        // A null photo means that the example could not be read or the crop not saved; without
        // this check each host run would fail with a less clear message.
        ASSERT_FALSE(rgb(photo()).isNull());
    }

    QString configFolder(const QString& config) const { return mFolder.filePath("config-" + config); }

    QProcessEnvironment environment(const QString& name, const QString& config, bool driver,
                                    const QString& script) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The module chooses its platform as it does for a user.
        env.remove("QT_QPA_PLATFORM");
        env.remove("SEMARO_BATCH_OFF");
        env.insert("XDG_CONFIG_HOME", configFolder(config));
        env.insert("SEMARO_TMP_FILE", mFolder.filePath(name + ".log"));
        // The preload is set in the environment of the child process alone, so the test program
        // itself runs without the driver.
        if (driver) {
            env.insert("LD_PRELOAD", SEMARO_WIDGET_DRIVER);
            env.insert("SEMARO_DRIVER_SCRIPT", script);
            env.insert("SEMARO_DRIVER_LOG", mFolder.filePath(name + ".driver"));
        }
        AddHostSanitizerOptions(env);
        return env;
    }

    // One start of the filter from semaro-host; the driver follows the
    // script. The settings folder is the case's own unless starts share one.
    SRun start(const QString& name, const QString& script, QString config = QString(), bool driver = true)
    {
        // Starts that pass the same config see each other's stored settings, as the batch test
        // needs. Their names must still differ: a repeated name would find the output of the
        // earlier start, and expectUnchanged relies on that file not being there.
        if (config.isEmpty())
            config = name;
        QDir().mkpath(configFolder(config));
        SRun run;
        run.output = mFolder.filePath(name + ".png");
        QProcess host;
        host.setProcessEnvironment(environment(name, config, driver, script));
        host.start(SEMARO_HOST_EXE, {photo(), run.output});
        // A host that could not be started skips the wait, so an override of waitForHost is never
        // called without a running process.
        const bool ended = host.waitForStarted() && waitForHost(host);
        run.errors = QString::fromLocal8Bit(host.readAllStandardError());
        // A crash leaves -1 as well, which neither expectWritten, wanting 0, nor expectUnchanged,
        // wanting 1, accepts.
        if (ended && host.exitStatus() == QProcess::NormalExit)
            run.exitCode = host.exitCode();
        QFile log(mFolder.filePath(name + ".driver"));
        if (log.open(QIODevice::ReadOnly | QIODevice::Text))
            run.log = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
        return run;
    }

    virtual bool waitForHost(QProcess& host)
    {
        if (host.waitForFinished(kTimeoutMs))
            return true;
        // The second wait collects the killed process before the QProcess object is destroyed. The
        // result stays false, so the exit code of a killed host is not taken for a real one.
        host.kill();
        host.waitForFinished();
        return false;
    }

    bool batchStored(const QString& config) const
    {
        // Opens the file by its path, because a default QSettings would look in the test process's
        // own settings folder and not in the one given to the host. A missing file or key reads as
        // false.
        QSettings settings(QDir(configFolder(config)).filePath("Norvane/Semaro.conf"), QSettings::IniFormat);
        return settings.value("2000/GUI/batchModeEnabled").toBool();
    }

    QTemporaryDir mFolder;
};

std::string describe(const SRun& run)
{
    return ("exit " + QString::number(run.exitCode) + "\n" + run.log.join('\n') + "\n" + run.errors).toStdString();
}

// The ASSERT lines leave this helper alone; the calling test goes on after a failure. The exit
// code comes first, so that a failed host is reported with its log and not as a difference between
// images.
void expectWritten(const SRun& run, const QString& mode)
{
    ASSERT_EQ(run.exitCode, 0) << describe(run);
    const QImage expected = reference(mode);
    ASSERT_FALSE(expected.isNull()) << "no reference for " << mode.toStdString();
    EXPECT_TRUE(rgb(run.output) == expected) << mode.toStdString() << " differs\n" << describe(run);
}

void expectUnchanged(const SRun& run)
{
    EXPECT_EQ(run.exitCode, 1) << describe(run);
    EXPECT_FALSE(QFileInfo::exists(run.output));
}

TEST_F(EndToEndTest, OneClickButtonsWriteTheirMode)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {"btnAutomatic", "Automatic"},   {"btnAutoContrast", "AutoContrast"},     {"btnAutoLevels", "AutoLevels"},
        {"btnAutoColor", "AutoColor"},   {"btnAutoSaturation", "AutoSaturation"},
    };
    for (const auto& [button, mode] : cases) {
        SCOPED_TRACE(mode.toStdString());
        // The mode also serves as the name of the start, so each button begins with empty settings
        // and cannot profit from the one before.
        const SRun run = start(mode, "click CDlgMain/" + button);
        expectWritten(run, mode);
        EXPECT_TRUE(run.shown("CDlgMain"));
    }
}

TEST_F(EndToEndTest, CustomRunsEachFactoryPreset)
{
    for (const QString preset : {"Automatic", "AutomaticPro", "AutoContrast", "AutoLevels", "AutoColor",
                                 "AutoSaturation", "Portrait", "PortraitPro", "Macro", "MacroPro", "Landscape",
                                 "LandscapePro"}) {
        SCOPED_TRACE(preset.toStdString());
        // The preset's name is used twice: Portrait is chosen in the list box and is also the mode
        // the command-line tool runs for the reference.
        const SRun run = start("Custom-" + preset, "click CDlgMain/btnCustomPresets\n"
                                                   "choose CDlgCustomPreset/lstBxPreset " + preset + "\n"
                                                   "click CDlgCustomPreset/btnOK");
        expectWritten(run, preset);
    }
}

TEST_F(EndToEndTest, AllFiltersTemperatureConfirmedWithOk)
{
    const SRun run = start("Temperature", "click CDlgMain/btnIndivFilters\n"
                                          "menu Temperature\n"
                                          "click CDlgSettings/btnOK");
    expectWritten(run, "Temperature");
    EXPECT_TRUE(run.shown("CDlgSettings"));
}

TEST_F(EndToEndTest, CancelEscapeAndStopLeaveTheDocument)
{
    struct Case
    {
        const char* name;
        QString script;
        // Exit code 1 and a missing output would also result if the click never took place, so the
        // driver's "done" line has to prove that it did.
        QString mustBeDone; // a step the case relies on
    };
    const std::vector<Case> cases = {
        {"cancel", "click CDlgMain/btnAdvanced\nclick CDlgSettings/btnCancel\nkey CDlgMain Escape",
         "done click CDlgSettings/btnCancel"},
        {"escape", "key CDlgMain Escape", "done key CDlgMain Escape"},
        {"stop", "click CDlgMain/btnAutomatic\nclick CDlgSettings/btnStopProcessing\nkey CDlgMain Escape",
         "done click CDlgSettings/btnStopProcessing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SRun run = start(c.name, c.script);
        expectUnchanged(run);
        EXPECT_TRUE(run.logged(c.mustBeDone)) << describe(run);
        EXPECT_TRUE(run.logged("done key CDlgMain Escape")) << describe(run);
    }
}

// SHIFT held on the X server's keyboard; let go whatever the outcome.
struct SShiftHeld
{
    bool down() { return QProcess::execute("xdotool", {"keydown", "shift"}) == 0; }
    ~SShiftHeld() { QProcess::execute("xdotool", {"keyup", "shift"}); }
};

TEST_F(EndToEndTest, BatchModeRepeatsWithoutAWindowUntilShiftTurnsItOff)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "xdotool is not installed";

    const QString config = "batch";
    // The three starts share one settings folder, and the flag stored by this one decides how the
    // next behaves. The box must be answered before the driver can click the next button.
    const SRun first =
        start("batch-on", "click CDlgMain/btnToggleBatchMode\nbox ok\nclick CDlgMain/btnAutomatic", config);
    expectWritten(first, "Automatic");
    EXPECT_TRUE(first.logged(
        "box Batch Mode Enabled: Batch mode is now enabled! Next time when you start Semaro, Semaro will process the "
        "image with the last operation you performed with Semaro.<br><br>To disable batch mode, hold <b>SHIFT</b> "
        "pressed when selecting Semaro from Plug-ins menu. [rich] parent=CDlgMain"))
        << describe(first);
    EXPECT_TRUE(batchStored(config));

    // With an empty script nobody would close a window. If one opened, the host would be killed at
    // the time limit and the exit code would be -1.
    const SRun second = start("batch-run", "", config);
    ASSERT_EQ(second.exitCode, 0) << describe(second);
    EXPECT_FALSE(second.shown("CDlgMain")) << describe(second);
    EXPECT_TRUE(rgb(second.output) == rgb(first.output));

    // Declared before the key goes down, so its destructor releases SHIFT even when an ASSERT
    // below leaves the test. The key must be held before the host starts and stay down while it
    // does.
    SShiftHeld shift;
    ASSERT_TRUE(shift.down());
    const SRun third = start("batch-off", "box ok\nkey CDlgMain Escape", config);
    expectUnchanged(third);
    EXPECT_TRUE(third.logged("box Batch Mode: Batch mode is now off. [plain] parent=CDlgMain")) << describe(third);
    EXPECT_TRUE(third.shown("CDlgMain")) << describe(third);
    EXPECT_FALSE(batchStored(config));
}

// No driver: the window found by its title on the X server, Space pressed.
class PlainXdotoolTest : public EndToEndTest
{
protected:
    bool waitForHost(QProcess& host) override
    {
        QProcess search;
        // With --sync the search waits until a match appears, so it may begin before the window is
        // up. The anchors demand the whole title, so "Semaro 2 Settings" would not match.
        search.start("xdotool", {"search", "--sync", "--name", "^Semaro 2$"});
        if (search.waitForFinished(kTimeoutMs)) {
            // The search prints one window id per line; the first is taken.
            const QString window = QString::fromLatin1(search.readAllStandardOutput()).split('\n').value(0).trimmed();
            // The key press goes to whichever window has the focus, so the focus must be set, and
            // waited for, first.
            QProcess::execute("xdotool", {"windowfocus", "--sync", window});
            QProcess::execute("xdotool", {"key", "space"});
        }
        // Also reached when the search timed out; the host then gets a full limit of its own, 180
        // seconds in all, before it is killed.
        return EndToEndTest::waitForHost(host);
    }
};

TEST_F(PlainXdotoolTest, SpaceOnTheWindowTitledSemaro2RunsAutomatic)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    // The empty config falls back to the start's name, and the false leaves out the driver, so
    // run.log stays empty and the image is the evidence.
    expectWritten(start("xdotool", "", QString(), false), "Automatic");
}

} // namespace
