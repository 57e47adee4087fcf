// Typing into the processing window while a run holds its pane, with real
// keys through the X server: every key is kept, the focus comes back to
// the box that had it with its cursor and selection, and with auto-refresh
// on the newest value supersedes the run.
#include "PlaneFixture.h"
#include "ProcessingWindowFixture.h"

#include "Core/CThreadedCore.h"
#include "gui/CDlgSettingsImpl.h"
#include "gui/CSemaroSliderBlockImpl.h"
#include "gui/IWgtPane.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// A step in the middle of the enhancement pipeline.
constexpr int kMidStep = 3;

bool xdotool(const QStringList& args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

bool clickAt(QWidget* widget)
{
    const QPoint p = widget->mapToGlobal(widget->rect().center());
    return xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}

class TypingDuringARun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            GTEST_SKIP() << "no X display";
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "xdotool is not installed";
        ClearSettings();
    }

    static QLineEdit* box(CDlgSettingsImpl& w, const char* slider)
    {
        auto* block = w.pane()->findChild<CSemaroSliderBlockImpl*>(QString::fromLatin1(slider));
        return block ? block->findChild<QLineEdit*>(QStringLiteral("txtValue")) : nullptr;
    }

    // The window in front, taking the keys, and the box clicked into.
    static bool focusBox(CDlgSettingsImpl& w, QLineEdit* edit)
    {
        w.raise();
        w.activateWindow();
        // Without a window manager the first window may wait for a click.
        if (!QTest::qWaitFor([&] { return w.isActiveWindow(); }, 2000) && !clickAt(edit))
            return false;
        if (!QTest::qWaitForWindowActive(&w) || !clickAt(edit))
            return false;
        return QTest::qWaitFor([&] { return QApplication::focusWidget() == edit; });
    }

    SPhoto photo;
};

} // namespace

// Auto-refresh on: "1", the run of 1 starts, "0" typed during it. The key
// waits, the run is superseded, and the next run has 10; a Space afterwards
// goes into the box, not to the Auto-Refresh switch.
TEST_F(TypingDuringARun, EveryKeyIsKeptAndTheNewestValueSupersedesTheRun)
{
    const auto reference = SemaroReference(*photo.original, AdvancedRecord("Automatic", [](QWidget& pane) {
        pane.findChild<CSemaroSliderBlockImpl*>("sldrSaturation")->setVirtualValue(10);
    }));
    CDlgSettingsImpl w(GUIMode_Advanced, photo.in.get(), photo.out.get());
    CRunWatch watch(w);
    bool typed = false;
    bool paneDisabledWhileTyping = false;
    // The run of the opening values comes first; the run of 1 is the second.
    watch.onStep = [&](CThreadedCore&, int step, int total) {
        if (!typed && watch.started == 2 && total > 1 && step == kMidStep) {
            typed = true;
            paneDisabledWhileTyping = !w.pane()->isEnabled();
            // Into the X server's queue; the window reads it at the next report.
            EXPECT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("0")}));
        }
    };
    RunInteractive(w, [&] {
        w.btnRefresh->click();
        ASSERT_TRUE(w.previewUpToDate());
        w.setAutoRefreshInterval(100);
        w.chkBxAutoRefresh->click();
        ASSERT_TRUE(w.chkBxAutoRefresh->isChecked());
        QLineEdit* edit = box(w, "sldrSaturation");
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(focusBox(w, edit));
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")}));
        ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("1")}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return watch.finished >= 3 && !w.isProcessing(); }, 60000));
        EXPECT_TRUE(typed);
        EXPECT_TRUE(paneDisabledWhileTyping);
        EXPECT_EQ(edit->text(), QStringLiteral("10"));
        EXPECT_EQ(QApplication::focusWidget(), edit);
        EXPECT_EQ(edit->cursorPosition(), 2);
        // The run of 1 superseded, the run of 10 up to date, nothing more.
        EXPECT_EQ(watch.started, 3);
        ASSERT_EQ(watch.ends.size(), 3u);
        EXPECT_FALSE(watch.ends[1].upToDate);
        EXPECT_TRUE(watch.ends[2].upToDate);
        EXPECT_EQ(PlaneDifference(*photo.out, *reference), "");

        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("space")}));
        QTest::qWait(0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == edit; }));
        EXPECT_TRUE(w.chkBxAutoRefresh->isChecked());
    });
}

// Auto-refresh off: the box's selection survives a run started by a
// Refresh click, so that the next key replaces it.
TEST_F(TypingDuringARun, FocusComesBackToTheBoxWithItsSelection)
{
    CDlgSettingsImpl w(GUIMode_Advanced, photo.in.get(), photo.out.get());
    CRunWatch watch(w);
    RunInteractive(w, [&] {
        ASSERT_FALSE(w.chkBxAutoRefresh->isChecked());
        ASSERT_EQ(watch.started, 0);
        QLineEdit* edit = box(w, "sldrSaturation");
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(focusBox(w, edit));
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return edit->selectedText() == edit->text(); }));
        const QString before = edit->text();
        ASSERT_TRUE(clickAt(w.btnRefresh));
        ASSERT_TRUE(QTest::qWaitFor([&] { return watch.finished == 1 && !w.isProcessing(); }, 60000));
        EXPECT_EQ(QApplication::focusWidget(), edit);
        EXPECT_EQ(edit->selectedText(), before);
        ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("5")}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return edit->text() == QStringLiteral("5"); }));
    });
}
