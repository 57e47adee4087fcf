// The preview scenes: exact pixels from the plane's channels, grey pictures
// from red, the grid outline, refills, and when each picture reads its plane.
#include "PlaneFixture.h"

#include "gui/CGridCell.h"
#include "gui/CPreviewScene.h"

#include <QByteArray>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <gtest/gtest.h>

#include <optional>

namespace {

using Rendering = CPreviewScene::Rendering;

// Sets or unsets an environment variable for one test, and restores it.
class ScopedEnv
{
public:
    // The old state is read in the initialisers, before the body changes the variable. Only the
    // pointer to the name is kept, so the name must outlive the object; the tests pass literals.
    ScopedEnv(const char* name, std::optional<QByteArray> value)
        : mName(name)
        , mWasSet(qEnvironmentVariableIsSet(name))
        , mOld(qgetenv(name))
    {
        // An empty value still sets the variable; only nullopt unsets it. The grid test depends on
        // that difference.
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~ScopedEnv()
    {
        // qgetenv gives an empty array both for an unset variable and for one set to nothing, so
        // the flag decides, not mOld.
        if (mWasSet)
            qputenv(mName, mOld);
        else
            qunsetenv(mName);
    }

private:
    const char* mName;
    bool mWasSet;
    QByteArray mOld;
};

// The scene at scale 1 on magenta, so that anything left unpainted shows.
QImage renderScene(QGraphicsScene& scene)
{
    const QRectF rect = scene.sceneRect();
    // The image has the size of the scene rectangle, and render gets a source and a target of
    // equal size, so one scene unit falls on one image pixel and colours can be compared exactly.
    QImage image(rect.size().toSize(), QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    scene.render(&painter, QRectF(QPointF(0, 0), rect.size()), rect);
    return image;
}

RGB pixel(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return RGB{qRed(p), qGreen(p), qBlue(p)};
}

// Goes row by row from the top, so pixel (x, y) is at index y * width + x, the order of the
// expected lists: in a 3 x 2 picture (0, 1) is entry 3, {100, 110, 120} in kDistinct.
std::vector<RGB> pixels(const QImage& image)
{
    std::vector<RGB> out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            out.push_back(pixel(image, x, y));
    return out;
}

// Every channel of every pixel different, so that a swapped channel, a
// transposed index or a shifted row shows.
const std::vector<RGB> kDistinct = {{10, 20, 30},    {40, 50, 60},    {70, 80, 90},
                                    {100, 110, 120}, {130, 140, 150}, {160, 170, 180}};

int outlineCount(QGraphicsScene& scene)
{
    int n = 0;
    for (QGraphicsItem* item : scene.items())
        n += qgraphicsitem_cast<QGraphicsRectItem*>(item) != nullptr;
    return n;
}

} // namespace

TEST(CPreviewScene, ShowsEveryPixelFromItsChannelsGreyFromRed)
{
    struct Case
    {
        int colorMode;
        std::vector<RGB> expected;
    };
    const std::vector<Case> cases = {
        {1, kDistinct},
        {0, kDistinct},
        // Grey pictures carry their one channel in red; green and blue may
        // hold anything.
        {2, {{10, 10, 10}, {40, 40, 40}, {70, 70, 70}, {100, 100, 100}, {130, 130, 130}, {160, 160, 160}}},
    };
    for (const Case& c : cases)
        for (Rendering rendering : {Rendering::Now, Rendering::OnPaint}) {
            SCOPED_TRACE("colour mode " + std::to_string(c.colorMode) + ", rendering "
                         + std::to_string(static_cast<int>(rendering)));
            // The plane has to live until renderScene returns, because with OnPaint its pixels are
            // read during the paint.
            auto plane = MakePlane(3, 2, kDistinct);
            plane->mColorMode = c.colorMode;
            QGraphicsScene scene;
            CPreviewScene::fill(scene, *plane, rendering);
            EXPECT_EQ(scene.sceneRect(), QRectF(0, 0, 3, 2));
            // Stops before front() is called on an empty list. A single item also means no
            // outline, which needs SEMARO_SHOW_GRID to be unset.
            ASSERT_EQ(scene.items().size(), 1);
            auto* cell = qgraphicsitem_cast<CGridCell*>(scene.items().front());
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->cell(), QRect(0, 0, 3, 2));
            EXPECT_EQ(cell->zValue(), 1);
            EXPECT_EQ(pixels(renderScene(scene)), c.expected);
        }
}

TEST(CPreviewScene, RefillLeavesNoOldItems)
{
    auto first = MakeFlatPlane(5, 4, {1, 2, 3});
    auto second = MakePlane(3, 2, kDistinct);
    QGraphicsScene scene;
    {
        // The variable is set for the first fill only, so the two items, cell and outline, must
        // become one at the second. The first plane is also larger, 5 x 4 against 3 x 2, so a
        // leftover cell or scene rectangle would show.
        ScopedEnv grid("SEMARO_SHOW_GRID", QByteArray("1"));
        CPreviewScene::fill(scene, *first, Rendering::Now);
    }
    ASSERT_EQ(scene.items().size(), 2);
    CPreviewScene::fill(scene, *second, Rendering::OnPaint);
    ASSERT_EQ(scene.items().size(), 1);
    EXPECT_EQ(qgraphicsitem_cast<CGridCell*>(scene.items().front())->cell(), QRect(0, 0, 3, 2));
    EXPECT_EQ(scene.sceneRect(), QRectF(0, 0, 3, 2));
    EXPECT_EQ(pixels(renderScene(scene)), kDistinct);
}

TEST(CPreviewScene, GridVariableSetEvenEmptyDrawsOneGreenFrameOnTheBorderPixels)
{
    struct Case
    {
        std::optional<QByteArray> value;
        int outlines;
    };
    const std::vector<Case> cases = {{std::nullopt, 0}, {QByteArray(""), 1}, {QByteArray("1"), 1}};
    const RGB inside{11, 22, 33};
    const RGB green{0, 255, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? "set to \"" + c.value->toStdString() + "\"" : std::string("unset"));
        ScopedEnv grid("SEMARO_SHOW_GRID", c.value);
        auto plane = MakeFlatPlane(4, 3, inside);
        QGraphicsScene scene;
        CPreviewScene::fill(scene, *plane, Rendering::OnPaint);
        ASSERT_EQ(outlineCount(scene), c.outlines);
        const QImage image = renderScene(scene);
        if (c.outlines == 0) {
            EXPECT_EQ(pixels(image), std::vector<RGB>(12, inside));
            continue;
        }
        for (QGraphicsItem* item : scene.items())
            if (auto* outline = qgraphicsitem_cast<QGraphicsRectItem*>(item)) {
                EXPECT_EQ(outline->pen().color(), QColor(Qt::green));
                EXPECT_EQ(outline->brush().style(), Qt::NoBrush);
            }
        // All four sides lie on the picture, and the frame does not fill.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                // Of the 12 pixels only (1, 1) and (2, 1) are inside; the other ten must be green.
                // A frame shifted right by one would leave column 0 in the inside colour.
                const bool border = x == 0 || y == 0 || x == 3 || y == 2;
                EXPECT_EQ(pixel(image, x, y), border ? green : inside) << "at (" << x << ", " << y << ")";
            }
    }
}

TEST(CPreviewScene, ProcessedPictureReadsItsPlaneAtTheFirstPaintAfterEachRefresh)
{
    // The scene gets this plane once, and each copyFrom below writes into the same object, so the
    // colours shown tell when it was read.
    auto plane = MakePlane(3, 2, kDistinct);
    QGraphicsScene scene;
    CPreviewScene::fill(scene, *plane, Rendering::OnPaint);

    // Lazy: a step that wrote the plane before the first paint is shown.
    plane->copyFrom(*MakeFlatPlane(3, 2, {1, 2, 3}));
    EXPECT_EQ(pixels(renderScene(scene)), std::vector<RGB>(6, RGB{1, 2, 3}));

    // Once painted, a later write shows only after a refresh.
    plane->copyFrom(*MakeFlatPlane(3, 2, {4, 5, 6}));
    // Still the values of the last read: a paint without a refresh reuses them.
    EXPECT_EQ(pixels(renderScene(scene)), std::vector<RGB>(6, RGB{1, 2, 3}));
    CPreviewScene::refresh(scene);
    EXPECT_TRUE(qgraphicsitem_cast<CGridCell*>(scene.items().front())->isStale());
    EXPECT_EQ(pixels(renderScene(scene)), std::vector<RGB>(6, RGB{4, 5, 6}));
}

TEST(CPreviewScene, OriginalPictureKeepsThePixelsOfTheFill)
{
    auto plane = MakePlane(3, 2, kDistinct);
    QGraphicsScene scene;
    CPreviewScene::fill(scene, *plane, Rendering::Now);
    // A run overwrites the plane before the original is first painted.
    plane->copyFrom(*MakeFlatPlane(3, 2, {1, 2, 3}));
    // With Now the pixels are taken inside fill, so the later write, which OnPaint would show,
    // must not appear.
    EXPECT_EQ(pixels(renderScene(scene)), kDistinct);
}

TEST(CPreviewScene, PlaneThatShrankAfterTheFillIsNotReadBeyondItsEnd)
{
    auto plane = MakePlane(3, 2, kDistinct);
    QGraphicsScene scene;
    CPreviewScene::fill(scene, *plane, Rendering::OnPaint);
    plane->copyFrom(*MakeFlatPlane(2, 1, {7, 8, 9}));
    CPreviewScene::refresh(scene);
    const RGB black{0, 0, 0};
    // The scene keeps its 3 x 2 size while the plane is down to 2 x 1. Two pixels of the first row
    // are left; its third and the whole second row lie beyond the plane and must be black, not old
    // values or the magenta background.
    EXPECT_EQ(pixels(renderScene(scene)),
              (std::vector<RGB>{{7, 8, 9}, {7, 8, 9}, black, black, black, black}));
}
