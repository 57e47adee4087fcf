// Stored window places on a real X server with a window manager (openbox)
// that frames the windows: whatever the settings file holds, the processing
// window and its previews open with their title bars and their whole frames
// on the screen, as the X server itself (asked through xdotool) reports.
#include "ProcessingWindowFixture.h"

#include "Core/CThreadedCore.h"
#include "gui/CDlgDualPreviewImpl.h"
#include "gui/CDlgSettingsImpl.h"

#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace {

constexpr int kWaitMs = 30000;

// A window manager of our own on the test's X server, for the test's time.
class CWindowManager
{
public:
    bool start()
    {
        mProcess.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!mProcess.waitForStarted(kWaitMs))
            return false;
        // Running once it frames a window.
        QWidget probe;
        probe.resize(100, 60);
        probe.show();
        return QTest::qWaitFor([&] { return !probe.windowHandle()->frameMargins().isNull(); }, kWaitMs);
    }
    ~CWindowManager()
    {
        mProcess.terminate();
        if (!mProcess.waitForFinished(kWaitMs))
            mProcess.kill();
        mProcess.waitForFinished();
    }

private:
    QProcess mProcess;
};

QString run(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(kWaitMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString();
    return QString::fromLatin1(process.readAllStandardOutput());
}

// The X server's own account of the window titled exactly so (found by
// xdotool): the absolute place and size of its own area. xwininfo tells the
// place; xdotool's getwindowgeometry counts a reparented window's offset
// in its frame twice.
QRect xGeometry(const QString& title)
{
    const QString id = run(QStringLiteral("xdotool"), {"search", "--sync", "--onlyvisible", "--name",
                                                       "^" + QRegularExpression::escape(title) + "$"})
                           .split('\n')
                           .value(0)
                           .trimmed();
    if (id.isEmpty())
        return QRect();
    std::map<QString, int> values;
    for (const QString& line : run(QStringLiteral("xwininfo"), {"-id", id}).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            values[line.left(colon).trimmed()] = line.mid(colon + 1).trimmed().toInt();
    }
    return QRect(values["Absolute upper-left X"], values["Absolute upper-left Y"], values["Width"], values["Height"]);
}

// Once the window manager has framed it: the title bar above the window's
// own area, and the whole frame, lie on the screen, where Qt thinks it is.
void expectFramedOnScreen(QWidget* window)
{
    SCOPED_TRACE(window->windowTitle().toStdString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->windowHandle()->frameMargins().isNull(); }, kWaitMs))
        << "never framed";
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QMargins frame = window->windowHandle()->frameMargins();
    const QRect area = xGeometry(window->windowTitle());
    ASSERT_FALSE(area.isEmpty()) << "not found on the X server";
    EXPECT_GE(area.top() - frame.top(), screen.top()) << area.top() << " - " << frame.top();
    EXPECT_TRUE(screen.contains(area.marginsAdded(frame)))
        << area.x() << "," << area.y() << " " << area.width() << "x" << area.height();
    EXPECT_EQ(area, window->geometry());
}

class WindowPlacement : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            GTEST_SKIP() << "no X display";
        for (const char* tool : {"xdotool", "xwininfo", "openbox"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed";
        ASSERT_TRUE(mManager.start()) << "openbox did not start";
        ClearSettings();
    }
    CWindowManager mManager;
};

TEST_F(WindowPlacement, StoredHugeOrOffScreenGeometriesOpenOnTheScreenWithTheirTitleBars)
{

    const QString previews = "2000/GUI/PreviewWindows/";
    {
        QSettings settings;
        // Where a window with its frame above the screen was left.
        settings.setValue("2000/GUI/CDlgSettingsImpl/pos", QPoint(-1, -20));
        settings.setValue(previews + "pos", QPoint(-1674, -2039));
        settings.setValue(previews + "size", QSize(100000, 100000));
    }
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    SPhoto photo;
    CDlgSettingsImpl w(GUIMode_Advanced, photo.in.get(), photo.out.get());
    RunInteractive(w, [&] {
        expectFramedOnScreen(&w);
        expectFramedOnScreen(w.dualPreview());
    });
    // What is written back is what the screen showed.
    const QSettings settings;
    const QSize stored = settings.value(previews + "size").toSize();
    EXPECT_LE(stored.width(), screen.width());
    EXPECT_LE(stored.height(), screen.height());
    EXPECT_TRUE(screen.contains(settings.value("2000/GUI/CDlgSettingsImpl/pos").toPoint()));
}

// A one-click run's progress window, shown only while it runs.
TEST_F(WindowPlacement, TheProgressWindowOpensWithItsTitleBarOnTheScreen)
{
    QSettings().setValue("2000/GUI/CDlgSettingsImpl/pos", QPoint(-1, -20));
    SPhoto photo;
    CDlgSettingsImpl w(GUIMode_Automatic, photo.in.get(), photo.out.get());
    bool checked = false;
    QObject::connect(&w, &CDlgSettingsImpl::threadedCoreCreated, &w, [&](CThreadedCore* core) {
        QObject::connect(core, &CThreadedCore::stepDone, &w, [&] {
            if (checked)
                return;
            checked = true;
            expectFramedOnScreen(&w);
        });
    });
    w.runDialog();
    EXPECT_TRUE(checked);
    EXPECT_TRUE(w.finalRun());
}

} // namespace
