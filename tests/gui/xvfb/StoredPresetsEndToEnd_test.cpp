// Presets and batch mode from the window to the command line: the real
// semaro-host and module worked by the widget driver on an X server save a
// preset or confirm a Final Touch, and `semaro enhance --preset` or
// `--batch` on the same settings file must give the window's bits. The
// factory presets cannot be saved over, and Restore brings them back.
#include "HostProcessEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Milliseconds, applied to each wait for a child process to finish rather than to a whole test.
constexpr int kTimeoutMs = 90000;

// Brings both sides of a comparison to the same pixel layout, so that a difference in the files'
// stored format or alpha channel does not count, only the colours.
QImage rgb(const QString& file)
{
    return QImage(file).convertToFormat(QImage::Format_RGB888);
}

// Each test gets its own temporary folder with photo, settings and outputs. host() runs the window
// and leaves its settings there; cli() then reads the same file, so the order of the calls
// matters.
class StoredPresetsEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        // An empty DISPLAY counts as none. Skipping in SetUp also keeps the test body from
        // running.
        if (!display || !*display)
            GTEST_SKIP() << "no X display";
        mPhoto = mFolder.filePath("photo.png");
        // A crop of 160 by 120 pixels from (200, 150); host() and cli() both read this one file,
        // so their outputs can be compared bit for bit.
        ASSERT_TRUE(QImage(SEMARO_EXAMPLES_DIR "/coffee.png").copy(200, 150, 160, 120).save(mPhoto));
        QDir().mkpath(config());
    }

    QString config() const { return mFolder.filePath("config"); }
    // Must name the file the host itself uses: host() hands over config() as XDG_CONFIG_HOME,
    // while cli() passes this full path.
    QString settingsFile() const { return QDir(config()).filePath("Norvane/Semaro.conf"); }

    // One start of the filter, worked by the driver; the exit code, or -1.
    int host(const QString& name, const QString& script, QString& output)
    {
        output = mFolder.filePath(name + ".png");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // An inherited platform choice, such as offscreen, would keep the host's windows off the X
        // server.
        env.remove("QT_QPA_PLATFORM");
        env.remove("SEMARO_BATCH_OFF");
        env.insert("XDG_CONFIG_HOME", config());
        env.insert("SEMARO_TMP_FILE", mFolder.filePath(name + ".log"));
        // The dynamic linker loads the driver into the host process, where it reads the script and
        // writes its log through the two variables below.
        env.insert("LD_PRELOAD", SEMARO_WIDGET_DRIVER);
        env.insert("SEMARO_DRIVER_SCRIPT", script);
        env.insert("SEMARO_DRIVER_LOG", mFolder.filePath(name + ".driver"));
        AddHostSanitizerOptions(env);
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(SEMARO_HOST_EXE, {mPhoto, output});
        if (!process.waitForStarted() || !process.waitForFinished(kTimeoutMs)) {
            // A hung host is ended and reaped before the QProcess goes out of scope. mDriverLog
            // then still holds the text of the run before.
            process.kill();
            process.waitForFinished();
            return -1;
        }
        // Read whatever the exit code was, so that said() can explain a failed run.
        QFile log(mFolder.filePath(name + ".driver"));
        if (log.open(QIODevice::ReadOnly | QIODevice::Text))
            mDriverLog = QString::fromUtf8(log.readAll());
        // An exit code means something only after a normal exit; a crash becomes -1 and cannot
        // match an expected 0 or 1.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // `semaro ARGS... photo OUT` on the case's settings file; the exit code.
    int cli(const QStringList& args, const QString& output)
    {
        QProcess process;
        // The options go before the two file names: {"--preset", "Warm"} gives enhance --quiet
        // --settings FILE --preset Warm PHOTO OUT.
        process.start(SEMARO_CLI_EXE, QStringList{"enhance", "--quiet", "--settings", settingsFile()} + args +
                                          QStringList{mPhoto, output});
        if (!process.waitForFinished(kTimeoutMs))
            return -1;
        mCliErrors = QString::fromLocal8Bit(process.readAllStandardError());
        return process.exitCode();
    }

    // Joins the last logs read from both programs, for the message of a failed check.
    std::string said() const { return (mDriverLog + "\n" + mCliErrors).toStdString(); }

    QTemporaryDir mFolder;
    QString mPhoto;
    QString mDriverLog;
    QString mCliErrors;
};

TEST_F(StoredPresetsEndToEnd, PresetSavedInTheWindowRunsFromTheCommandLine)
{
    QString window;
    // The adjacent literals join into one script, one command per line. The input line answers the
    // question for a name that the save button brings up.
    ASSERT_EQ(host("save", "click CDlgMain/btnAdvanced\n"
                           "type CDlgSettings/sldrSaturation 9\n"
                           "dclick CDlgSettings/sldrSemaro3\n"
                           "click CDlgSettings/btnSavePreset\n"
                           "input Warm\n"
                           "click CDlgSettings/btnOK",
                   window),
              0)
        << said();
    const QString command = mFolder.filePath("command.png");
    // Runs after the host has exited, so the preset is read from the file and not from a live
    // window.
    ASSERT_EQ(cli({"--preset", "Warm"}, command), 0) << said();
    EXPECT_TRUE(rgb(command) == rgb(window));
    // Not the factory preset it started from.
    const QString automatic = mFolder.filePath("automatic.png");
    // Guards the comparison above: if the edits made no difference to the picture, it would also
    // pass with the wrong preset.
    ASSERT_EQ(cli({"--preset", "Automatic"}, automatic), 0) << said();
    EXPECT_FALSE(rgb(automatic) == rgb(window));

    // An unknown name must fail with code 2, say which name and which file, and leave no output
    // behind.
    EXPECT_EQ(cli({"--preset", "Cold"}, mFolder.filePath("cold.png")), 2);
    EXPECT_TRUE(mCliErrors.contains("no preset \"Cold\" of the Advanced mode in " + settingsFile())) << said();
    EXPECT_FALSE(QFileInfo::exists(mFolder.filePath("cold.png")));
}

TEST_F(StoredPresetsEndToEnd, BatchAfterAConfirmedFinalTouchGivesTheWindowsBits)
{
    QString window;
    ASSERT_EQ(host("touch", "click CDlgMain/btnAdvanced\n"
                            "type CDlgSettings/sldrSaturation 9\n"
                            "click CDlgSettings/btnRefresh\n"
                            "click CDlgSettings/btnFinalTouch\n"
                            "dclick CDlgSettings/sldrPercBrightness\n"
                            "type CDlgSettings/sldrPercBrightness 40\n"
                            "click CDlgSettings/btnOK",
                   window),
              0)
        << said();
    // The exit code alone does not show that the script was worked to its last line; the driver's
    // log does.
    ASSERT_TRUE(mDriverLog.contains("done click CDlgSettings/btnOK")) << said();
    const QString command = mFolder.filePath("command.png");
    // No preset is named here, so the values must come from what the confirmed window stored.
    ASSERT_EQ(cli({"--batch"}, command), 0) << said();
    EXPECT_TRUE(rgb(command) == rgb(window));

    // The plug-in's own batch run agrees.
    QSettings(settingsFile(), QSettings::IniFormat).setValue("2000/GUI/batchModeEnabled", true);
    QString replay;
    // The script is empty, so no widget is worked. The temporary QSettings above has written its
    // flag on destruction, before this process starts.
    ASSERT_EQ(host("replay", "", replay), 0) << said();
    EXPECT_TRUE(rgb(replay) == rgb(window));
}

TEST_F(StoredPresetsEndToEnd, FactoryNamesAreRefusedAndRestoreBringsAutomaticBack)
{
    // Saved over by an older version.
    {
        QString first;
        // A cancelled first start, hence exit code 1. It is enough to put the factory presets into
        // the settings file, as the check below confirms.
        ASSERT_EQ(host("first", "click CDlgMain/btnAdvanced\nclick CDlgSettings/btnCancel\nkey CDlgMain Escape", first), 1)
            << said();
        QSettings settings(settingsFile(), QSettings::IniFormat);
        ASSERT_TRUE(settings.contains("2000/UserPresets/Advanced/Automatic/Sliders/sldrSaturation/Value"));
        // A value planted to be recognised later: it must survive the refused save and be gone
        // after the restore. The end of the block writes it to disk.
        settings.setValue("2000/UserPresets/Advanced/Automatic/Sliders/sldrSaturation/Value", 999);
    }
    const QString reference = mFolder.filePath("reference.png");
    QProcess automatic;
    // Started without --settings, so the planted 999 is not handed to the run that makes the
    // reference.
    automatic.start(SEMARO_CLI_EXE, {"enhance", "--quiet", "--mode", "Automatic", mPhoto, reference});
    ASSERT_TRUE(automatic.waitForFinished(kTimeoutMs));
    ASSERT_EQ(automatic.exitCode(), 0);

    QString refused;
    // The first name is refused with a warning, which "box ok" closes; the name is then asked for
    // again and the second one is taken. Leaving by Cancel and Escape gives exit code 1.
    EXPECT_EQ(host("refused", "click CDlgMain/btnAdvanced\n"
                              "click CDlgSettings/btnSavePreset\n"
                              "input Automatic\n"
                              "box ok\n"
                              "input Automatic 2\n"
                              "click CDlgSettings/btnCancel\n"
                              "key CDlgMain Escape",
                   refused),
              1)
        << said();
    // The doubled backslash matches a backslash and an n in the log, where the message's line
    // break is written out in two characters.
    EXPECT_TRUE(mDriverLog.contains("box Warning: \"Automatic\" is one of the factory presets, which the one-click "
                                    "modes run: it cannot be saved over.\\nChoose another name, for example "
                                    "\"Automatic 2\". [plain]"))
        << said();
    // Still 999, so neither opening the window nor the refused save has touched the stored preset.
    EXPECT_EQ(QSettings(settingsFile(), QSettings::IniFormat)
                  .value("2000/UserPresets/Advanced/Automatic/Sliders/sldrSaturation/Value")
                  .toDouble(),
              999);
    // The preset saved under the second name stays although the window was cancelled afterwards.
    EXPECT_TRUE(QSettings(settingsFile(), QSettings::IniFormat)
                    .contains("2000/UserPresets/Advanced/Automatic 2/Sliders/sldrSaturation/Value"));

    QString restored;
    // The window opens on the preset it ended with: Automatic again.
    QSettings(settingsFile(), QSettings::IniFormat).setValue("2000/GUI/CDlgSettingsImpl/selectedPreset", "Automatic");
    // Restoring is an entry in the preset list and asks first; "box yes" confirms it before OK
    // runs the filter.
    ASSERT_EQ(host("restored", "click CDlgMain/btnAdvanced\n"
                               "choose CDlgSettings/lstBxPreset Restore factory presets\n"
                               "box yes\n"
                               "click CDlgSettings/btnOK",
                   restored),
              0)
        << said();
    // Equality with the untouched reference shows that the 999 no longer takes part.
    EXPECT_TRUE(rgb(restored) == rgb(reference)) << said();
    QString oneClick;
    // A new process that never opens the settings window, so nothing the previous window held in
    // memory can account for the match.
    ASSERT_EQ(host("one-click", "click CDlgMain/btnAutomatic", oneClick), 0) << said();
    EXPECT_TRUE(rgb(oneClick) == rgb(reference));
}

} // namespace
