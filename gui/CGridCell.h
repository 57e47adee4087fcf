#pragma once

#include <QGraphicsPixmapItem>
#include <QRect>

class CARGBPlane;

// One rectangular cell of a plane in a preview scene. The pixmap is built
// from the plane only when the cell is painted after being marked stale, so
// a run's step reports cost nothing while the picture is hidden.
class CGridCell : public QGraphicsPixmapItem
{
public:
    enum { Type = UserType + 1 };

    // The plane is not owned and must outlive the cell.
    CGridCell(const CARGBPlane* plane, const QRect& cell, QGraphicsItem* parent = nullptr);

    int type() const override { return Type; }
    const QRect& cell() const { return mCell; }
    bool isStale() const { return mStale; }

    // The next paint builds the pixmap from the plane again.
    void markStale();
    // Builds the pixmap from the plane now.
    void render();

    // The cell's extent, also while no pixmap exists yet: an item without
    // extent is never painted, so it would never render.
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    const CARGBPlane* mPlane;
    QRect mCell;
    bool mStale = true;
};
