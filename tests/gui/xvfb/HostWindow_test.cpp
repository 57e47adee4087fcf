// The host's window handle on a real X server: only a window that exists on
// this display becomes the main window's transient parent.
#include "gui/CDlgMainImpl.h"
#include "gui/CHostWindow.h"
#include "Utility/CARGBPlane.h"

#include "MessageBoxRecorder.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(HostWindow, OnlyAWindowOfThisDisplayBecomesTheParent)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "no X display";
    MessageBoxRecorder boxes;
    CARGBPlane plane(2, 2, "host window test plane");

    QWidget host;
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    const intptr_t real = static_cast<intptr_t>(host.winId());

    intptr_t closed = 0;
    {
        auto gone = std::make_unique<QWidget>();
        closed = static_cast<intptr_t>(gone->winId());
    }

    struct Case
    {
        const char* name;
        intptr_t handle;
        bool parent;
    };
    for (const Case c : {Case{"the host's window", real, true}, Case{"no handle", 0, false},
                         Case{"a window since closed", closed, false},
                         Case{"the simulator's made-up handle", 0x5E3A40, false}, Case{"negative", -1, false},
                         Case{"wider than an X id", intptr_t(1) << 40, false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CHostWindow::isWindowOfThisDisplay(c.handle), c.parent);
        CDlgMainImpl window(c.handle, &plane, &plane);
        const QWindow* transient = window.windowHandle() ? window.windowHandle()->transientParent() : nullptr;
        EXPECT_EQ(transient != nullptr, c.parent);
        if (transient) {
            EXPECT_EQ(static_cast<intptr_t>(transient->winId()), real);
        }
        // Without a parent of its own it blocks the whole program.
        EXPECT_EQ(window.windowModality(), Qt::ApplicationModal);
    }
}

} // namespace
