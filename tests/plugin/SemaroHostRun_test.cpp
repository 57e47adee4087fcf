// The command-line host with the real module, as a user runs it.
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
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
    env.insert("SEMARO_TMP_FILE", dir.filePath("semaro.log"));
    env.insert("SEMARO_PLUGIN", SEMARO_MODULE_PATH);
    return env;
}

} // namespace

TEST(SemaroHostRun, WritesTheAcceptedImage)
{
    QTemporaryDir dir;
    QProcessEnvironment env = environment(dir);
    env.remove("DISPLAY");
    const QString output = dir.filePath("out.png");
    ASSERT_EQ(runHost({SEMARO_EXAMPLES_DIR "/chelsea.png", output}, env), 0);
    const QImage in(SEMARO_EXAMPLES_DIR "/chelsea.png"), out(output);
    ASSERT_FALSE(out.isNull());
    // Until a window lets the user change it, the image comes back as it was.
    EXPECT_EQ(out.convertToFormat(QImage::Format_RGB888), in.convertToFormat(QImage::Format_RGB888));
}

TEST(SemaroHostRun, ADisplayThatCannotBeOpenedFallsBackToHeadless)
{
    QTemporaryDir dir;
    QProcessEnvironment env = environment(dir);
    env.insert("DISPLAY", ":97");  // no server there
    QString errors;
    EXPECT_EQ(runHost({SEMARO_EXAMPLES_DIR "/camera.png", dir.filePath("out.tif"), "--select", "10,20,100,50"}, env,
                      &errors),
              0)
        << errors.toStdString();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("out.tif")));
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
    ASSERT_EQ(runHost({SEMARO_EXAMPLES_DIR "/camera.png", dir.filePath("out.png")}, env, &errors), 0)
        << errors.toStdString();
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("keep me\n"));
    EXPECT_TRUE(errors.contains("no log: " + dir.filePath("semaro.log") + ": is a symbolic link")) << errors.toStdString();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("out.png")));
}
