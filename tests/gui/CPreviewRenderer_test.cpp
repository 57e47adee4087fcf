// The preview's drawing: the mean of the pixels each screen pixel covers,
// the pixel under it when magnified, black beyond the plane, the same bits
// for any thread count, and a picture the size of the view whatever the
// size of the plane.
#include "PlaneFixture.h"

#include "gui/CGridCell.h"
#include "gui/CPreviewRenderer.h"
#include "gui/CPreviewScene.h"
#include "gui/CSignaledGraphicsView.h"

#include <QGraphicsScene>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <tbb/global_control.h>

namespace {

using Mapping = CPreviewRenderer::SMapping;

RGB at(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return RGB{qRed(p), qGreen(p), qBlue(p)};
}

std::vector<RGB> all(const QImage& image)
{
    std::vector<RGB> out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            out.push_back(at(image, x, y));
    return out;
}

} // namespace

TEST(CPreviewRenderer, ScalesByMeansMagnifiesByThePixelUnderneathAndLeavesTheRestBlack)
{
    // A 4 x 2 plane with distinct values in every channel.
    auto plane = MakePlaneFrom(4, 2, [](int x, int y) { return RGB{10 * x + 100 * y, 20 + x, 200 - 50 * y}; });
    const QRect whole(0, 0, 4, 2);
    const RGB black{0, 0, 0};
    struct Case
    {
        const char* what;
        Mapping mapping;
        QRect source;
        QRect target;
        std::vector<RGB> expected;
        int samples = CPreviewRenderer::kMaxSamples;
    };
    const std::vector<Case> cases = {
        {"one to one", {1, 1, 0, 0}, whole, QRect(0, 0, 4, 2),
         {{0, 20, 200}, {10, 21, 200}, {20, 22, 200}, {30, 23, 200},
          {100, 20, 150}, {110, 21, 150}, {120, 22, 150}, {130, 23, 150}}},
        // Each screen pixel the rounded mean of a 2 x 2 block: (0+10+100+110)/4 = 55.
        {"halved", {0.5, 0.5, 0, 0}, whole, QRect(0, 0, 2, 1), {{55, 21, 175}, {75, 23, 175}}},
        // A draft reads one pixel of each block.
        {"halved, draft", {0.5, 0.5, 0, 0}, whole, QRect(0, 0, 2, 1), {{0, 20, 200}, {20, 22, 200}},
         CPreviewRenderer::kDraftSamples},
        {"doubled", {2, 2, 0, 0}, whole, QRect(0, 0, 2, 2),
         {{0, 20, 200}, {0, 20, 200}, {0, 20, 200}, {0, 20, 200}}},
        // Moved by the view: screen pixel 0 shows plane column 2.
        {"scrolled", {1, 1, -2, -1}, whole, QRect(0, 0, 3, 1), {{120, 22, 150}, {130, 23, 150}, black}},
        // A target that starts inside the view, not at its corner.
        {"part of a view", {1, 1, 0, 0}, whole, QRect(3, 1, 2, 2), {{130, 23, 150}, black, black, black}},
        // Only the source counts: the other columns stay black.
        {"limited source", {1, 1, 0, 0}, QRect(1, 0, 2, 1), QRect(0, 0, 4, 1),
         {black, {10, 21, 200}, {20, 22, 200}, black}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage image = CPreviewRenderer::render(*plane, c.source, c.mapping, c.target, c.samples);
        ASSERT_EQ(image.size(), c.target.size());
        EXPECT_EQ(all(image), c.expected);
    }
}

TEST(CPreviewRenderer, GreyPlanesShowRedAndAnUnusablePlaneShowsBlack)
{
    auto plane = MakePlane(2, 1, {{40, 1, 2}, {80, 3, 4}});
    plane->mColorMode = 2;
    EXPECT_EQ(all(CPreviewRenderer::render(*plane, QRect(0, 0, 2, 1), {}, QRect(0, 0, 2, 1))),
              (std::vector<RGB>{{40, 40, 40}, {80, 80, 80}}));
    EXPECT_EQ(all(CPreviewRenderer::render(*plane, QRect(0, 0, 2, 1), {0, 1, 0, 0}, QRect(0, 0, 2, 1))),
              (std::vector<RGB>(2, RGB{0, 0, 0})));
}

TEST(CPreviewRenderer, ManyPixelsPerScreenPixelAreSampledEvenlyAndTheSameForAnyThreadCount)
{
    // A ramp 0..255 across 256 columns shown in 2 screen pixels: each reads
    // a few evenly spaced columns of its half, whose mean lies near the
    // half's own mean.
    auto ramp = MakePlaneFrom(256, 300, [](int x, int y) { return RGB{x, (x + y) % 256, 255 - x}; });
    const Mapping mapping{2.0 / 256, 2.0 / 300, 0, 0};
    const QImage image = CPreviewRenderer::render(*ramp, QRect(0, 0, 256, 300), mapping, QRect(0, 0, 2, 2));
    EXPECT_NEAR(at(image, 0, 0).r, 64, 16);
    EXPECT_NEAR(at(image, 1, 0).r, 192, 16);
    EXPECT_NEAR(at(image, 0, 0).b, 255 - 64, 16);

    const Mapping fit{0.37, 0.37, 0.25, 0.5};
    const QRect target(0, 0, 95, 111);
    std::vector<QImage> images;
    for (int threads : {1, 2, 7}) {
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        images.push_back(CPreviewRenderer::render(*ramp, QRect(0, 0, 256, 300), fit, target));
    }
    EXPECT_EQ(images[0], images[1]);
    EXPECT_EQ(images[0], images[2]);
}

TEST(CPreviewRenderer, AViewDrawsAPictureOfItsOwnSizeNeverOneOfThePlane)
{
    // Four times as wide as the view: fitted, and then zoomed in.
    auto plane = MakePlaneFrom(1600, 900, [](int x, int y) { return RGB{x % 256, y % 256, 7}; });
    QGraphicsScene scene;
    CPreviewScene::fill(scene, *plane, CPreviewScene::Rendering::OnPaint);
    // The view inside a window, away from its corner, as the right one of
    // the two previews is.
    QWidget window;
    window.resize(600, 400);
    CSignaledGraphicsView view(&scene, &window);
    view.setGeometry(170, 60, 400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    double fit = 0;
    ASSERT_TRUE(view.fitScale(view.geometry(), scene.sceneRect(), fit));
    const QSize room = view.viewport()->size();
    for (double zoom : {1.0, 8.0}) {
        SCOPED_TRACE(zoom);
        view.setZoom(fit * zoom);
        view.viewport()->repaint();
        const QImage shown = CPreviewScene::shownImage(scene);
        ASSERT_FALSE(shown.isNull());
        EXPECT_LE(shown.width(), room.width());
        EXPECT_LE(shown.height(), room.height());
    }
    // Zoomed in, what is shown is what the plane holds under it, both in
    // the picture kept and on the screen.
    auto* cell = qgraphicsitem_cast<CGridCell*>(scene.items().front());
    const QRect rect = cell->shownRect();
    const QPoint middle = rect.center();
    const QPointF under = view.mapToScene(middle);
    const RGB expected{int(under.x()) % 256, int(under.y()) % 256, 7};
    const RGB kept = at(cell->shownImage(), middle.x() - rect.left(), middle.y() - rect.top());
    const RGB screen = at(view.viewport()->grab().toImage(), middle.x(), middle.y());
    for (const RGB& shown : {kept, screen}) {
        EXPECT_NEAR(shown.r, expected.r, 1);
        EXPECT_NEAR(shown.g, expected.g, 1);
        EXPECT_EQ(shown.b, 7);
    }
}

// A run's steps draw drafts, at most once a frame; the picture that stays
// (after the run, or a new part or scale) is drawn in full, and a draft
// never replaces a full picture still to be drawn.
TEST(CPreviewRenderer, StepsDrawDraftsAndThePictureThatStaysIsDrawnInFull)
{
    auto plane = MakePlaneFrom(800, 600, [](int x, int y) { return RGB{(x * 7) % 256, (y * 3) % 256, (x ^ y) % 256}; });
    QGraphicsScene scene;
    CPreviewScene::fill(scene, *plane, CPreviewScene::Rendering::OnPaint);
    CSignaledGraphicsView view(&scene);
    view.resize(220, 180);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    double fit = 0;
    ASSERT_TRUE(view.fitScale(view.geometry(), scene.sceneRect(), fit));
    view.setZoom(fit);
    auto* cell = qgraphicsitem_cast<CGridCell*>(scene.items().front());
    const auto paint = [&] {
        view.viewport()->repaint();
        return cell->shownImage();
    };
    const QImage full = paint();
    EXPECT_FALSE(cell->isDraft());

    CPreviewScene::refresh(scene, CPreviewScene::Quality::Draft);
    const QImage draft = paint();
    EXPECT_TRUE(cell->isDraft());
    EXPECT_NE(draft, full) << "a draft reads fewer pixels";

    CPreviewScene::refresh(scene, CPreviewScene::Quality::Full);
    CPreviewScene::refresh(scene, CPreviewScene::Quality::Draft);
    EXPECT_EQ(paint(), full);
    EXPECT_FALSE(cell->isDraft());

    // A draft asked right after a paint comes once its frame is over.
    QCoreApplication::processEvents();
    paint();
    CPreviewScene::refresh(scene, CPreviewScene::Quality::Draft);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !cell->isStale(); }));
    EXPECT_TRUE(cell->isDraft());

    CPreviewScene::refresh(scene, CPreviewScene::Quality::Draft);
    paint();
    view.setZoom(fit * 2);
    paint();
    EXPECT_FALSE(cell->isDraft()) << "a new scale is drawn in full";
}
