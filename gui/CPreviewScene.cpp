#include "gui/CPreviewScene.h"

#include "gui/CGridCell.h"
#include "Utility/CARGBPlane.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QPen>

#include <algorithm>

namespace {
const char* const kShowGridVariable = "SEMARO_SHOW_GRID";
constexpr qreal kCellZ = 1;
constexpr qreal kGridZ = 2;

// A green line one screen pixel wide at any zoom, through the centres of the
// cell's border pixels: on the cell's edge itself the right and bottom sides
// would lie just outside the picture, and so outside a fitted view.
QGraphicsRectItem* makeOutline(const QRect& cell)
{
    auto* outline = new QGraphicsRectItem(QRectF(cell).adjusted(0.5, 0.5, -0.5, -0.5));
    QPen pen(Qt::green, 1);
    pen.setCosmetic(true);
    outline->setPen(pen);
    outline->setBrush(Qt::NoBrush);
    outline->setZValue(kGridZ);
    return outline;
}
} // namespace

void CPreviewScene::fill(QGraphicsScene& scene, const CARGBPlane& plane, Rendering rendering)
{
    scene.clear();
    scene.setSceneRect(0, 0, plane.mWidth, plane.mHeight);

    // One cell as large as the plane: the cells exist so that a part of a
    // picture could be rendered alone.
    const int cellWidth = plane.mWidth;
    const int cellHeight = plane.mHeight;
    const bool showGrid = qEnvironmentVariableIsSet(kShowGridVariable);
    for (int y = 0; y < plane.mHeight; y += cellHeight) {
        for (int x = 0; x < plane.mWidth; x += cellWidth) {
            const QRect rect(x, y, std::min(cellWidth, plane.mWidth - x), std::min(cellHeight, plane.mHeight - y));
            auto* cell = new CGridCell(&plane, rect);
            cell->setZValue(kCellZ);
            if (rendering == Rendering::Now)
                cell->keepSnapshot();
            scene.addItem(cell);
            if (showGrid)
                scene.addItem(makeOutline(rect));
        }
    }
}

void CPreviewScene::refresh(QGraphicsScene& scene, Quality quality)
{
    for (QGraphicsItem* item : scene.items())
        if (auto* cell = qgraphicsitem_cast<CGridCell*>(item))
            cell->markStale(quality == Quality::Draft);
}

QImage CPreviewScene::shownImage(const QGraphicsScene& scene)
{
    // The scene holds one cell; with several, the first found.
    for (QGraphicsItem* item : scene.items())
        if (const auto* cell = qgraphicsitem_cast<const CGridCell*>(item))
            return cell->shownImage();
    return QImage();
}
