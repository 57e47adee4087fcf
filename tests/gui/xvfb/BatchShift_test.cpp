// SHIFT held on the real keyboard, as the X server reports it to a program
// that has no window yet: the start of a batch run reads it every time.
#include "gui/CShiftKey.h"
#include "presets/CBatchMode.h"

#include "MessageBoxRecorder.h"

#include <QGuiApplication>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

bool xdotool(const QStringList& args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

// Lets SHIFT go whatever the test's outcome, so that no later test runs
// with it held.
struct ShiftKey
{
    bool down() { return xdotool({QStringLiteral("keydown"), QStringLiteral("shift")}); }
    bool up() { return xdotool({QStringLiteral("keyup"), QStringLiteral("shift")}); }
    ~ShiftKey() { up(); }
};

TEST(BatchShift, HeldShiftTurnsBatchModeOffAndReleasedShiftDoesNot)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "no X display";
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");

    CBatchMode& batch = CBatchMode::instance();
    MessageBoxRecorder boxes;
    batch.setBatchModeEnabled(true);
    ASSERT_FALSE(CShiftKey::isHeld());

    ShiftKey shift;
    ASSERT_TRUE(shift.down());
    ASSERT_TRUE(QTest::qWaitFor([] { return CShiftKey::isHeld(); }));
    EXPECT_TRUE(batch.checkShiftAtStart(CShiftKey::isHeld()));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Batch mode is now off.");
    EXPECT_FALSE(batch.isBatchModeEnabled());

    // The next start, SHIFT released: batch mode stays as the user set it.
    ASSERT_TRUE(shift.up());
    ASSERT_TRUE(QTest::qWaitFor([] { return !CShiftKey::isHeld(); }));
    batch.setBatchModeEnabled(true);
    EXPECT_FALSE(batch.checkShiftAtStart(CShiftKey::isHeld()));
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(batch.isBatchModeEnabled());
}

} // namespace
