// GIMP runs the bridge with Semaro's windows on an X server, worked with
// the keyboard through xdotool: headless GIMP with a display (the
// plug-in's own windows only), then the whole GIMP interface once. Each
// start has a profile of its own and a time limit; every wait is for a
// condition, with a generous deadline.
#include "GimpSession.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr int kWaitMs = 120000;
const char kMainWindowTitle[] = "^Semaro 2$";

bool HaveDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY");
}

bool HaveXdotool()
{
    return !QStandardPaths::findExecutable("xdotool").isEmpty();
}

// Whether xdotool did it; its output goes to output when given.
bool Xdotool(const QStringList& args, QString* output = nullptr)
{
    QProcess xdotool;
    xdotool.start("xdotool", args);
    if (!xdotool.waitForFinished(30000) || xdotool.exitStatus() != QProcess::NormalExit || xdotool.exitCode() != 0)
        return false;
    if (output)
        *output = QString::fromLocal8Bit(xdotool.readAllStandardOutput()).trimmed();
    return true;
}

// Polls a condition until it holds, or the deadline (or the end of gimp)
// comes first.
bool WaitFor(const std::function<bool()>& condition, QProcess* gimp = nullptr)
{
    QDeadlineTimer deadline(kWaitMs);
    while (!deadline.hasExpired()) {
        if (condition())
            return true;
        if (gimp && gimp->state() == QProcess::NotRunning)
            return condition();
        QThread::msleep(50);
    }
    return false;
}

// The visible windows whose name matches the pattern.
QStringList Windows(const QString& pattern)
{
    QString found;
    if (!Xdotool({"search", "--onlyvisible", "--name", pattern}, &found) || found.isEmpty())
        return QStringList();
    return found.split('\n');
}

// Waits for a visible window of that name other than the ones given.
QString NewWindow(const QString& pattern, const QStringList& seen, QProcess& gimp)
{
    QString id;
    WaitFor([&] {
        for (const QString& w : Windows(pattern))
            if (!seen.contains(w)) {
                id = w;
                return true;
            }
        return false;
    }, &gimp);
    return id;
}

bool Press(const QString& window, const QString& key)
{
    return Xdotool({"windowfocus", "--sync", window}) && Xdotool({"key", key});
}

void ExpectSameFile(const QString& actual, const CHostDocument& expected)
{
    std::string error;
    const CHostDocument a = ReadImage(actual, error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_EQ(a.sampleDifference(expected), "");
}

class GimpWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!HaveDisplay() || !HaveXdotool())
            GTEST_SKIP() << "needs an X display and xdotool";
        ASSERT_TRUE(gimp.ready());
        photo = gimp.file("photo.png");
        ASSERT_TRUE(QFile::copy(SEMARO_EXAMPLES_DIR "/coffee.png", photo));
        std::string error;
        original = ReadImage(photo, error);
        ASSERT_TRUE(error.empty()) << error;
        ASSERT_EQ(Enhance(photo, gimp.file("automatic.png"), "Automatic"), "");
        automatic = ReadImage(gimp.file("automatic.png"), error);
        ASSERT_TRUE(error.empty()) << error;
    }

    GimpSession gimp;
    QString photo;
    CHostDocument original;
    CHostDocument automatic;
};

TEST_F(GimpWindowsTest, SpaceConfirmsAutomaticEscapeLeavesTheImageAndTheLastValuesRepeatIt)
{
    const QString onOpen = "(let* ((img (car (vector->list (cadr (gimp-image-list))))) "
                           "(d (car (gimp-image-get-active-drawable img)))) ";
    gimp.start({
        Scheme::OnImage(photo, "(plug-in-semaro RUN-INTERACTIVE img d)", gimp.file("space.png")),
        "(gimp-file-load RUN-NONINTERACTIVE " + Scheme::Quote(photo) + " " + Scheme::Quote(photo) + ")",
        onOpen + "(plug-in-semaro RUN-INTERACTIVE img d))",
        Scheme::ExportOnlyImageAndClose(gimp.file("escape.png")),
        Scheme::OnImage(photo, "(plug-in-semaro RUN-WITH-LAST-VALS img d)", gimp.file("last.png")),
    });

    // The main window opens with the focus on Automatic.
    const QString first = NewWindow(kMainWindowTitle, {}, gimp.process());
    ASSERT_FALSE(first.isEmpty()) << "no Semaro window";
    ASSERT_TRUE(Press(first, "space"));
    // The next start's window may get the same id: the first must go first.
    ASSERT_TRUE(WaitFor([] { return Windows(kMainWindowTitle).isEmpty(); }, &gimp.process()));
    const QString second = NewWindow(kMainWindowTitle, {}, gimp.process());
    ASSERT_FALSE(second.isEmpty()) << "no second Semaro window";
    ASSERT_TRUE(Press(second, "Escape"));
    ASSERT_TRUE(gimp.finish()) << gimp.output().toStdString();

    const std::vector<QString> results = gimp.results();
    ASSERT_EQ(results.size(), 5u) << gimp.output().toStdString();
    EXPECT_EQ(results[0].toStdString(), "");
    ExpectSameFile(gimp.file("space.png"), automatic);
    {
        SCOPED_TRACE("Escape: the call is cancelled (which Script-Fu does not count as an error), the image as "
                     "it was");
        EXPECT_TRUE(results[2].isEmpty() || results[2].contains("cancel")) << results[2].toStdString();
        ExpectSameFile(gimp.file("escape.png"), original);
    }
    {
        SCOPED_TRACE("the last values: the confirmed Automatic again, with no window");
        EXPECT_EQ(results[4].toStdString(), "");
        ExpectSameFile(gimp.file("last.png"), automatic);
        EXPECT_EQ(Windows(kMainWindowTitle).size(), 0);
    }
}

} // namespace
