// The preview windows: their texts and window flags, refusal to close, and
// input reaching them while the processing window runs modally.
#include "PlaneFixture.h"

#include "gui/CDlgDualPreviewImpl.h"
#include "gui/CDlgSinglePreviewImpl.h"
#include "gui/CPreviewScene.h"
#include "gui/CSignaledGraphicsView.h"

#include <QDialog>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

struct Kind
{
    const char* name;
    // The windows come back as their common base, so the tests can treat both alike.
    std::function<std::unique_ptr<CPreviewDialog>(QWidget*)> make;
    // Casts down to the concrete class, so it may only be given a dialog made by the same row.
    std::function<QHBoxLayout*(CPreviewDialog&)> viewsLayout;
};

const std::vector<Kind>& kinds()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::vector<Kind> all = {
        {"dual", [](QWidget* p) { return std::make_unique<CDlgDualPreviewImpl>(p); },
         [](CPreviewDialog& d) { return static_cast<CDlgDualPreviewImpl&>(d).viewsLayout(); }},
        {"single", [](QWidget* p) { return std::make_unique<CDlgSinglePreviewImpl>(p); },
         [](CPreviewDialog& d) { return static_cast<CDlgSinglePreviewImpl&>(d).viewsLayout(); }},
    };
    return all;
}

} // namespace

TEST(PreviewWindows, AreWindowsOfTheirOwnWithTitleButNoCloseButton)
{
    // Declared outside the loop so that it outlives the windows. Each unique_ptr deletes its
    // window first, which takes it off the parent's child list and avoids a second delete.
    QDialog processingWindow;
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        auto window = kind.make(&processingWindow);
        // A widget with a parent is normally embedded in it; the window type is what makes this
        // one stand alone.
        EXPECT_TRUE(window->isWindow());
        EXPECT_EQ(window->parentWidget(), &processingWindow);
        EXPECT_EQ(window->windowType(), Qt::Window);
        const Qt::WindowFlags flags = window->windowFlags();
        // CustomizeWindowHint drops the default decorations, so each wanted one must be set
        // explicitly and the close button is left out by not being named.
        for (Qt::WindowType hint : {Qt::CustomizeWindowHint, Qt::WindowTitleHint, Qt::WindowMinimizeButtonHint,
                                    Qt::WindowMaximizeButtonHint})
            EXPECT_TRUE(flags.testFlag(hint)) << hint;
        EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
        EXPECT_EQ(window->windowTitle(), "Semaro Preview");
        EXPECT_EQ(window->toolTip(), "This window holds a preview of your original picture and the processed picture.");
        // The views go into a row inside the window's column.
        QHBoxLayout* row = kind.viewsLayout(*window);
        ASSERT_NE(row, nullptr);
        auto* column = qobject_cast<QVBoxLayout*>(window->layout());
        ASSERT_NE(column, nullptr);
        // indexOf gives -1 for a layout that is not directly in the column.
        EXPECT_GE(column->indexOf(row), 0);
    }
}

TEST(PreviewWindows, NeitherTheWindowSystemNorEscapeClosesThem)
{
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        auto window = kind.make(nullptr);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // close() returns false when the window ignores the close event.
        EXPECT_FALSE(window->close());
        EXPECT_TRUE(window->isVisible());
        // In a QDialog, Escape goes through reject() and not through a close event, so refusing
        // one does not cover the other.
        QTest::keyClick(window.get(), Qt::Key_Escape);
        EXPECT_TRUE(window->isVisible());
        // The processing window still can.
        window->hide();
        EXPECT_FALSE(window->isVisible());
    }
}

TEST(PreviewWindows, TakeInputWhileTheirProcessingWindowIsModal)
{
    auto plane = LoadSamplePlane("coffee.png", 100);
    QDialog processingWindow;
    // Set before show(), because a change of modality on a visible window takes effect only after
    // it is hidden and shown again.
    processingWindow.setWindowModality(Qt::ApplicationModal);
    // Shown with show() and not exec(), so the test goes on while the window is modal.
    processingWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&processingWindow));

    // A preview window that is its child, and for comparison one that is not
    // (which the modal window must block, or this test shows nothing).
    struct Case
    {
        QWidget* parent;
        bool reached;
    };
    // Qt lets input through to children of a modal window and blocks unrelated windows.
    for (const Case& c : {Case{&processingWindow, true}, Case{nullptr, false}}) {
        SCOPED_TRACE(c.parent ? "child" : "not a child");
        CDlgDualPreviewImpl preview(c.parent);
        QGraphicsScene scene;
        CPreviewScene::fill(scene, *plane, CPreviewScene::Rendering::Now);
        auto* view = new CSignaledGraphicsView(&scene);
        preview.viewsLayout()->addWidget(view);
        preview.resize(200, 150);
        preview.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
        // Zooming in enlarges the picture against the 200 by 150 window, and centring starts the
        // drag away from its edges.
        view->setZoom(4.0);
        view->centerOn(scene.sceneRect().center());

        // Through the window system, where the modal state is applied.
        QSignalSpy scrolled(view, &CSignaledGraphicsView::scrolledBy);
        QWindow* handle = preview.windowHandle();
        // Events sent to the window handle use the window's coordinates, so the viewport's centre
        // is mapped to the preview first. From a start of (100, 75) the drag would end at (80,
        // 65).
        const QPoint start = view->viewport()->mapTo(&preview, view->viewport()->rect().center());
        QTest::mousePress(handle, Qt::LeftButton, {}, start);
        QTest::mouseMove(handle, start - QPoint(20, 10));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, start - QPoint(20, 10));
        EXPECT_EQ(!scrolled.isEmpty(), c.reached);
        preview.hide();
    }
}
