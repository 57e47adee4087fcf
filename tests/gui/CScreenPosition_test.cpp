// Where windows open: the law that brings a stored frame onto a screen, and
// the windows that follow it with what a settings file holds.
#include "ProcessingWindowFixture.h"

#include "gui/CDlgDualPreviewImpl.h"
#include "gui/CDlgSettingsImpl.h"
#include "gui/CDlgSinglePreviewImpl.h"
#include "gui/CScreenPosition.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

const QRect kLeft(0, 0, 1600, 1200);
// A second screen to the right, smaller and lower, with a panel on top.
const QRect kRight(1600, 200, 1280, 1000);
const QPoint kFallback(200, 200);

} // namespace

TEST(CScreenPosition, FittedBringsAFrameOntoTheScreenThatShowsMostOfIt)
{
    struct Case
    {
        const char* name;
        QRect frame;
        QRect expected;
    };
    const Case cases[] = {
        {"inside stays", QRect(100, 50, 400, 300), QRect(100, 50, 400, 300)},
        {"on the other screen stays", QRect(1700, 300, 400, 300), QRect(1700, 300, 400, 300)},
        // The title bar above the top edge comes down.
        {"above the top", QRect(-1, -20, 400, 300), QRect(0, 0, 400, 300)},
        {"past the right edge", QRect(2700, 400, 400, 300), QRect(2480, 400, 400, 300)},
        // Across both: the screen with the larger part takes it.
        {"mostly on the right", QRect(1500, 300, 400, 300), QRect(1600, 300, 400, 300)},
        {"mostly on the left", QRect(1300, 300, 400, 300), QRect(1200, 300, 400, 300)},
        // A size from a larger screen or typed by hand is held to the screen.
        {"huge", QRect(-1674, -2039, 100000, 100000), QRect(0, 0, 1600, 1200)},
        {"4K on the small screen", QRect(1700, 250, 3840, 2160), QRect(1600, 200, 1280, 1000)},
        // Nowhere near a screen: the fallback, within the first area.
        {"off every screen", QRect(-5000, -5000, 400, 300), QRect(200, 200, 400, 300)},
        {"off and too large", QRect(9000, 9000, 3000, 3000), QRect(0, 0, 1600, 1200)},
        {"fallback moved in", QRect(-5000, 0, 1500, 300), QRect(100, 200, 1500, 300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CScreenPosition::fitted(c.frame, {kLeft, kRight}, kLeft, kFallback), c.expected);
    }
}

// Whatever the settings file holds, the processing window and its previews
// open with their whole frame on the screen, and what is written back is
// what the screen could show.
TEST(CScreenPosition, StoredWindowGeometriesOpenOnTheScreen)
{
    ClearSettings();
    const QString previews = "2000/GUI/PreviewWindows/";
    {
        QSettings settings;
        settings.setValue("2000/GUI/CDlgSettingsImpl/pos", QPoint(-1, -20));
        settings.setValue(previews + "pos", QPoint(-1674, -2039));
        settings.setValue(previews + "size", QSize(100000, 100000));
        settings.setValue(previews + "Orig/pos", QPoint(30000, 30000));
        settings.setValue(previews + "Orig/size", QSize(3840, 2160));
        settings.setValue(previews + "Proc/pos", QPoint(-200, 100));
        settings.setValue(previews + "Proc/size", QSize(0, 0));
    }
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QMargins frame = CScreenPosition::kFrameAllowance;
    const auto onScreen = [&](QWidget* window) { return screen.contains(window->frameGeometry()); };
    SPhoto photo;
    CDlgSettingsImpl w(GUIMode_Advanced, photo.in.get(), photo.out.get());
    RunInteractive(w, [&] {
        EXPECT_EQ(w.pos(), screen.topLeft());
        for (QWidget* window : {static_cast<QWidget*>(&w), static_cast<QWidget*>(w.dualPreview()),
                                static_cast<QWidget*>(w.originalPreview()), static_cast<QWidget*>(w.processedPreview())}) {
            SCOPED_TRACE(window->windowTitle().toStdString());
            const QRect f = window->frameGeometry();
            EXPECT_TRUE(onScreen(window)) << f.x() << "," << f.y() << " " << f.width() << "x" << f.height();
        }
        EXPECT_EQ(w.dualPreview()->size(), screen.size().shrunkBy(frame));
        // An empty size is none: the default.
        EXPECT_EQ(w.processedPreview()->size(), QSize(320, 240));
        EXPECT_EQ(w.processedPreview()->pos(), QPoint(0, 100));
    });
    const QSettings settings;
    EXPECT_EQ(settings.value(previews + "size").toSize(), screen.size().shrunkBy(frame));
    EXPECT_EQ(settings.value(previews + "pos").toPoint(), screen.topLeft());
}
