// The zoom keys and the backslash held for the original, typed on the X
// server's keyboard: Ctrl+plus arrives with the Shift that plus needs, and
// the backslash goes to the value box that has the focus, which must not
// take it as typing.
#include "ProcessingWindowFixture.h"

#include "gui/CDlgSettingsImpl.h"
#include "gui/CPreviewWindows.h"
#include "gui/IWgtPane.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

bool xdotool(const QStringList& args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

// Whatever the outcome, the key does not stay down for the next test.
struct SBackslashHeld
{
    bool down() { return xdotool({"keydown", "backslash"}); }
    ~SBackslashHeld() { xdotool({"keyup", "backslash"}); }
};

TEST(PreviewKeys, ZoomKeysAndTheHeldBackslashFromTheKeyboard)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "no X display";
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    ClearSettings();
    SPhoto photo;
    CDlgSettingsImpl w(GUIMode_Advanced, photo.in.get(), photo.out.get());
    RunInteractive(w, [&] {
        // A value box of a slider that is switched on.
        QLineEdit* valueBox = nullptr;
        for (QLineEdit* box : w.pane()->findChildren<QLineEdit*>())
            if (!valueBox && box->isEnabled() && box->isVisible())
                valueBox = box;
        ASSERT_NE(valueBox, nullptr);
        w.activateWindow();
        valueBox->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == valueBox; }));
        const auto label = [&] { return w.lblZoomLevel->text(); };
        ASSERT_EQ(label(), "Fit");

        struct SKey
        {
            const char* keys;
            const char* label;
        };
        // The photo fits at about 470%.
        for (const SKey& k : {SKey{"ctrl+plus", "500%"}, SKey{"ctrl+minus", "Fit"}, SKey{"ctrl+minus", "400%"},
                              SKey{"ctrl+equal", "Fit"}, SKey{"ctrl+1", "100%"}, SKey{"ctrl+0", "Fit"}}) {
            SCOPED_TRACE(k.keys);
            ASSERT_TRUE(xdotool({"key", "--clearmodifiers", k.keys}));
            EXPECT_TRUE(QTest::qWaitFor([&] { return label() == k.label; })) << label().toStdString();
        }

        const QString typed = valueBox->text();
        {
            SBackslashHeld held;
            ASSERT_TRUE(held.down());
            EXPECT_TRUE(QTest::qWaitFor([&] { return w.previews()->isShowingOriginal(); }));
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w.previews()->isShowingOriginal(); }));
        EXPECT_EQ(valueBox->text(), typed);
    });
}

} // namespace
