// The command-line host with the real module, as a user runs it.
#include "HostProcessEnvironment.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

int runHost(const QStringList& args, const QProcessEnvironment& env, QString* errors = nullptr)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(SEMARO_HOST_EXE, args);
    if (!process.waitForFinished(120000))
        return -1;
    if (errors)
        *errors = QString::fromUtf8(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
}

QProcessEnvironment environment(const QTemporaryDir& dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("SEMARO_BATCH_OFF");
    env.insert("SEMARO_TMP_FILE", dir.filePath("semaro.log"));
    env.insert("SEMARO_PLUGIN", SEMARO_MODULE_PATH);
    // A settings store of the case's own: batch mode off.
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    AddHostSanitizerOptions(env);
    return env;
}

const char kNeedsDisplay[] = "Semaro needs a display to show its windows.";

} // namespace

TEST(SemaroHostRun, WithoutADesktopTheWindowCannotOpenAndNothingIsWritten)
{
    QTemporaryDir dir;
    const QString output = dir.filePath("out.png");
    QString errors;
    EXPECT_EQ(runHost({SEMARO_EXAMPLES_DIR "/chelsea.png", output}, environment(dir), &errors), 1);
    EXPECT_TRUE(errors.contains(QStringLiteral("warning box \"Norvane Semaro\":\n    ") + kNeedsDisplay))
        << errors.toStdString();
    EXPECT_FALSE(QFileInfo::exists(output));
}

TEST(SemaroHostRun, ADisplayThatCannotBeOpenedEndsTheSameWayWithoutWaiting)
{
    QTemporaryDir dir;
    QProcessEnvironment env = environment(dir);
    env.insert("DISPLAY", ":97"); // no server there
    QString errors;
    EXPECT_EQ(runHost({SEMARO_EXAMPLES_DIR "/camera.png", dir.filePath("out.tif"), "--select", "10,20,100,50"}, env,
                      &errors),
              1)
        << errors.toStdString();
    // The host took the display for a desktop; the module could not show
    // its box and says so on the terminal.
    EXPECT_TRUE(errors.contains(kNeedsDisplay)) << errors.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("out.tif")));
}

TEST(SemaroHostRun, BatchModeRunsWithoutADesktop)
{
    QTemporaryDir dir;
    {
        // The last operation a user confirmed: an Automatic one-click run.
        QSettings settings(dir.filePath("config/Norvane/Semaro.conf"), QSettings::IniFormat);
        settings.setValue("2000/GUI/batchModeEnabled", true);
        settings.setValue("2000/GUI/batchMode", 0);
    }
    const QString output = dir.filePath("out.png");
    QString errors;
    ASSERT_EQ(runHost({SEMARO_EXAMPLES_DIR "/chelsea.png", output}, environment(dir), &errors), 0)
        << errors.toStdString();
    const QString reference = dir.filePath("reference.png");
    const QStringList enhance = {"enhance", "--quiet", "--mode", "Automatic", SEMARO_EXAMPLES_DIR "/chelsea.png",
                                 reference};
    ASSERT_EQ(QProcess::execute(SEMARO_CLI_EXE, enhance), 0);
    EXPECT_TRUE(QImage(output).convertToFormat(QImage::Format_RGB888)
                == QImage(reference).convertToFormat(QImage::Format_RGB888));
}

TEST(SemaroHostRun, ABatchReplayThatNeedsAWindowFailsWithoutADesktop)
{
    // Custom would ask for its preset, -1 and 14 have nothing to replay:
    // each needs the main window, whatever the settings file says.
    for (const QVariant& mode : {QVariant(13), QVariant(14), QVariant(-1), QVariant("Custom")}) {
        SCOPED_TRACE(mode.toString().toStdString());
        QTemporaryDir dir;
        {
            QSettings settings(dir.filePath("config/Norvane/Semaro.conf"), QSettings::IniFormat);
            settings.setValue("2000/GUI/batchModeEnabled", true);
            settings.setValue("2000/GUI/batchMode", mode);
        }
        const QString output = dir.filePath("out.png");
        QString errors;
        EXPECT_EQ(runHost({SEMARO_EXAMPLES_DIR "/chelsea.png", output}, environment(dir), &errors), 1)
            << errors.toStdString();
        EXPECT_TRUE(errors.contains(kNeedsDisplay)) << errors.toStdString();
        EXPECT_FALSE(QFileInfo::exists(output));
    }
}

TEST(SemaroHostRun, ALinkPlantedAtTheLogPathIsNotFollowed)
{
    // The default log lies in the shared temporary folder, where another
    // user may have put a link to a file of ours before the run.
    QTemporaryDir dir;
    const QString victim = dir.filePath("precious.txt");
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep me\n");
    }
    ASSERT_TRUE(QFile::link(victim, dir.filePath("semaro.log")));
    QProcessEnvironment env = environment(dir);
    env.remove("SEMARO_TMP_FILE");
    env.insert("TMP", dir.path());
    env.remove("DISPLAY");
    QString errors;
    // Without a desktop the run itself ends at the missing display.
    ASSERT_EQ(runHost({SEMARO_EXAMPLES_DIR "/camera.png", dir.filePath("out.png")}, env, &errors), 1)
        << errors.toStdString();
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("keep me\n"));
    EXPECT_TRUE(errors.contains("no log: " + dir.filePath("semaro.log") + ": is a symbolic link")) << errors.toStdString();
    EXPECT_TRUE(errors.contains(kNeedsDisplay)) << errors.toStdString();
}
