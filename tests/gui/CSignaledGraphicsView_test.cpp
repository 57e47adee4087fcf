// The preview views: dragging scrolls the picture and reports where to, a
// partner view follows; resizes are reported; the zoom arithmetic never
// divides by zero and never compounds.
#include "PlaneFixture.h"

#include "gui/CPreviewScene.h"
#include "gui/CSignaledGraphicsView.h"

#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Renders the widget off screen and reads one pixel. The point is in the widget's own coordinates,
// so for a view it counts from the outer corner, frame included.
QColor grabbedAt(QWidget& widget, QPoint p)
{
    return widget.grab().toImage().pixelColor(p);
}

} // namespace

TEST(CSignaledGraphicsView, ShowsThePictureOnBlackWithoutScrollBars)
{
    // Wider but much lower than the 200 x 150 view: the 40 rows are centred, which leaves roughly
    // 55 black rows above and below for the corner sample.
    auto plane = MakeFlatPlane(300, 40, {200, 100, 50});
    QGraphicsScene scene;
    CPreviewScene::fill(scene, *plane, CPreviewScene::Rendering::OnPaint);
    CSignaledGraphicsView view(&scene);
    view.resize(200, 150);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    // Wider than the view, yet no scroll bar takes room from the picture.
    EXPECT_FALSE(view.horizontalScrollBar()->isVisible());
    EXPECT_FALSE(view.verticalScrollBar()->isVisible());
    // The viewport's geometry is relative to the view, as grabbedAt() needs. The viewport's rect()
    // would start at 0, 0 and put the corner sample next to the view's frame.
    const QRect inside = view.viewport()->geometry();
    EXPECT_EQ(grabbedAt(view, inside.center()), QColor(200, 100, 50));
    EXPECT_EQ(grabbedAt(view, inside.topLeft() + QPoint(2, 2)), QColor(Qt::black));
}

TEST(CSignaledGraphicsView, DragAtFourHundredPercentScrollsAndThePartnerFollows)
{
    auto original = LoadSamplePlane("coffee.png", 100);
    auto processed = LoadSamplePlane("coffee.png", 100);
    QGraphicsScene originalScene, processedScene;
    CPreviewScene::fill(originalScene, *original, CPreviewScene::Rendering::Now);
    CPreviewScene::fill(processedScene, *processed, CPreviewScene::Rendering::OnPaint);

    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* originalView = new CSignaledGraphicsView(&originalScene);
    auto* processedView = new CSignaledGraphicsView(&processedScene);
    layout->addWidget(originalView);
    layout->addWidget(processedView);
    window.resize(400, 150);
    // As the processing window joins its two views.
    QObject::connect(originalView, &CSignaledGraphicsView::scrolledBy, processedView, [&](int x, int y) {
        // The signal carries scroll bar positions, not distances, so they are set and not added.
        // This lines up because both scenes hold the same picture at the same zoom and the layout
        // gives both views the same size.
        processedView->horizontalScrollBar()->setValue(x);
        processedView->verticalScrollBar()->setValue(y);
    });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Done after showing, since the scroll ranges depend on the laid-out size. The zoom comes
    // before the centring because it changes those ranges.
    for (CSignaledGraphicsView* view : {originalView, processedView}) {
        view->setZoom(4.0);
        view->centerOn(originalScene.sceneRect().center());
    }

    QScrollBar* h = originalView->horizontalScrollBar();
    QScrollBar* v = originalView->verticalScrollBar();
    const int x0 = h->value();
    const int y0 = v->value();
    // The drag needs this much room past the centre. Otherwise the scroll bars would stop at their
    // maximum and the sums expected below could not be reached.
    ASSERT_LE(x0 + 30, h->maximum());
    ASSERT_LE(y0 + 20, v->maximum());

    QSignalSpy scrolled(originalView, &CSignaledGraphicsView::scrolledBy);
    const QPoint start = originalView->viewport()->rect().center();
    QTest::mousePress(originalView->viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(originalView->viewport(), start - QPoint(15, 10));
    // Both moves are measured from the press, so the whole drag is 30, 20 and not 45, 30. The
    // release at the same point adds nothing.
    QTest::mouseMove(originalView->viewport(), start - QPoint(30, 20));
    QTest::mouseRelease(originalView->viewport(), Qt::LeftButton, {}, start - QPoint(30, 20));

    // Dragging the picture left and up moves the view right and down.
    ASSERT_GE(scrolled.count(), 2);
    EXPECT_EQ(scrolled.last(), (QList<QVariant>{x0 + 30, y0 + 20}));
    EXPECT_EQ(h->value(), x0 + 30);
    EXPECT_EQ(v->value(), y0 + 20);
    EXPECT_EQ(processedView->horizontalScrollBar()->value(), x0 + 30);
    EXPECT_EQ(processedView->verticalScrollBar()->value(), y0 + 20);
    // Both show the same part of their pictures.
    EXPECT_EQ(processedView->mapToScene(0, 0), originalView->mapToScene(0, 0));
}

TEST(CSignaledGraphicsView, ReportsItsGeometryAfterEveryResize)
{
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* view = new CSignaledGraphicsView;
    layout->addWidget(view);
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Attached once the window is exposed, so that the first layout's resizes are not counted.
    QSignalSpy sized(view, &CSignaledGraphicsView::sizeChanged);
    window.resize(320, 180);
    // Inside the 200 wide window the view could not be wider than 200, so this width proves the
    // new layout has arrived and not a late signal from the old one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sized.isEmpty() && view->width() > 200; }));
    EXPECT_EQ(sized.last().at(0).toRect(), view->geometry());
}

TEST(CSignaledGraphicsView, AtTheFitScaleThePictureFillsTheWidthGridSidesIncluded)
{
    // The grid must be in the scene once fill() returns: the variable is cleared right after,
    // before the view exists, and does not reach other tests.
    qputenv("SEMARO_SHOW_GRID", "1");
    auto plane = MakeFlatPlane(400, 60, {90, 90, 90});
    QGraphicsScene scene;
    CPreviewScene::fill(scene, *plane, CPreviewScene::Rendering::OnPaint);
    qunsetenv("SEMARO_SHOW_GRID");

    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* view = new CSignaledGraphicsView(&scene);
    layout->addWidget(view);
    // As the processing window fits both views after every resize.
    double fit = 1.0;
    QObject::connect(view, &CSignaledGraphicsView::sizeChanged, view, [&](const QRect& geometry) {
        // fit keeps its value from one resize to the next. When fitScale() returns false, the zoom
        // already set stays.
        if (view->fitScale(geometry, scene.sceneRect(), fit))
            view->setZoom(fit);
    });
    window.resize(300, 120);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The second resize fits a view that is already scaled, so a zoom that multiplied would miss
    // the edges here.
    window.resize(333, 140);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->width() > 300; }));

    // The green frame's left and right sides are the picture area's first and
    // last columns: nothing of the picture lies under the view's frame.
    const QImage shown = view->viewport()->grab().toImage();
    const int row = shown.height() / 2;
    EXPECT_EQ(shown.pixelColor(0, row), QColor(Qt::green));
    EXPECT_EQ(shown.pixelColor(shown.width() - 1, row), QColor(Qt::green));
    // The next column inwards is already the picture's grey, so the green side is a single pixel
    // wide on screen.
    EXPECT_EQ(shown.pixelColor(1, row), QColor(90, 90, 90));
    EXPECT_EQ(shown.pixelColor(shown.width() - 2, row), QColor(90, 90, 90));
}

TEST(CSignaledGraphicsView, FitScaleKeepsThePreviousScaleWhereItWouldDivideByZero)
{
    struct Case
    {
        QRect geometry;
        QRectF scene;
    };
    const std::vector<Case> cases = {
        {QRect(0, 0, 640, 240), QRectF()},              // empty scene
        {QRect(0, 0, 640, 240), QRectF(0, 0, 0, 300)},  // no width
        {QRect(0, 0, 0, 0), QRectF(0, 0, 400, 300)},    // view not laid out yet
        {QRect(0, 0, 2, 2), QRectF(0, 0, 400, 300)},    // nothing inside the frame
    };
    CSignaledGraphicsView view;
    for (const Case& c : cases) {
        // Any value other than the usual 1.0 would do: it shows that a refused fit leaves the
        // caller's scale alone and does not reset it.
        double scale = 1.5;
        EXPECT_FALSE(view.fitScale(c.geometry, c.scene, scale));
        EXPECT_EQ(scale, 1.5);
    }
}

TEST(CSignaledGraphicsView, ZoomIsSetNotMultiplied)
{
    CSignaledGraphicsView view;
    view.setZoom(2.0);
    // Repeated on purpose: multiplying would give 4.0 here.
    view.setZoom(2.0);
    EXPECT_EQ(view.transform(), QTransform::fromScale(2.0, 2.0));
    // A zoom of zero is ignored and the 2.0 stays. A transform scaled by zero has no inverse, so
    // view positions could no longer be mapped to the scene.
    view.setZoom(0.0);
    EXPECT_EQ(view.transform(), QTransform::fromScale(2.0, 2.0));
}
