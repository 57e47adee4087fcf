// Ctrl-C in the terminal of semaro-host while the module's windows are open:
// the windows close as Cancel closes them, nothing is written, and the host
// ends with the interrupted exit code. The real host and module on an X
// server; the widget driver opens the window of each case and reports it.
#include "HostProcessEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace {

constexpr int kTimeoutMs = 90000;

TEST(HostSignal, TheFirstSignalCancelsTheOpenWindowAndNothingIsWritten)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "no X display";
    struct Case
    {
        const char* name;
        const char* script;
        const char* seen; // the driver's line that says the window is up
        int signal;
    };
    const Case cases[] = {
        {"main window", "", "shown CDlgMain:", SIGINT},
        {"processing window", "click CDlgMain/btnAdvanced", "shown CDlgSettings:", SIGTERM},
        {"message box", "click CDlgMain/btnToggleBatchMode", "box Batch Mode Enabled:", SIGINT},
    };
    QTemporaryDir folder;
    const QString input = folder.filePath("photo.png");
    ASSERT_TRUE(QImage(SEMARO_EXAMPLES_DIR "/coffee.png").copy(0, 0, 96, 64).save(input));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name).replace(' ', '-');
        const QString driverLog = folder.filePath(name + ".driver");
        const QString output = folder.filePath(name + ".png");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("QT_QPA_PLATFORM");
        env.remove("SEMARO_BATCH_OFF");
        env.insert("XDG_CONFIG_HOME", folder.filePath("config-" + name));
        env.insert("SEMARO_TMP_FILE", folder.filePath(name + ".log"));
        env.insert("LD_PRELOAD", SEMARO_WIDGET_DRIVER);
        env.insert("SEMARO_DRIVER_SCRIPT", c.script);
        env.insert("SEMARO_DRIVER_LOG", driverLog);
        AddHostSanitizerOptions(env);

        QProcess host;
        host.setProcessEnvironment(env);
        host.start(SEMARO_HOST_EXE, {input, output});
        ASSERT_TRUE(host.waitForStarted());
        auto driverSaw = [&](const char* line) {
            QFile log(driverLog);
            return log.open(QIODevice::ReadOnly) && log.readAll().contains(line);
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return driverSaw(c.seen) || host.state() == QProcess::NotRunning; },
                                    kTimeoutMs));
        ASSERT_EQ(host.state(), QProcess::Running) << host.readAllStandardError().toStdString();
        ASSERT_EQ(kill(pid_t(host.processId()), c.signal), 0);
        if (!host.waitForFinished(kTimeoutMs)) {
            host.kill();
            host.waitForFinished();
            FAIL() << "the host did not end at the signal";
        }
        const std::string errors = host.readAllStandardError().toStdString();
        EXPECT_EQ(host.exitStatus(), QProcess::NormalExit) << errors;
        EXPECT_EQ(host.exitCode(), 130) << errors;
        EXPECT_NE(errors.find("semaro-host: interrupted; " + output.toStdString() + " not written"),
                  std::string::npos)
            << errors;
        EXPECT_FALSE(QFileInfo::exists(output));
    }
}

} // namespace
