/*
 * Drops the scroll bars and reports mouse moves, resizes and paints as signals. Each event handler
 * lets QGraphicsView do its work first and emits afterwards, so a receiver reads the state the
 * event left behind. fitScale computes a scale and changes nothing; setZoom applies one.
 */
#include "gui/CSignaledGraphicsView.h"

#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>

#include <cmath>

CSignaledGraphicsView::CSignaledGraphicsView(QWidget* parent)
    : QGraphicsView(parent)
{
    setUp();
}

CSignaledGraphicsView::CSignaledGraphicsView(QGraphicsScene* scene, QWidget* parent)
    : QGraphicsView(scene, parent)
{
    setUp();
}

void CSignaledGraphicsView::setUp()
{
    setFrameShape(QFrame::Panel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setDragMode(QGraphicsView::ScrollHandDrag);
    setBackgroundBrush(Qt::black);
}

bool CSignaledGraphicsView::fitScale(const QRect& geometry, const QRectF& sceneRect, double& scale) const
{
    // The frame counts on both sides: 202 wide with a frame of 1 leaves 200, and a scene 400 wide
    // gets the scale 0.5.
    const int width = geometry.width() - 2 * frameWidth();
    if (width <= 0 || !(sceneRect.width() > 0))
        return false;
    scale = width / sceneRect.width();
    return true;
}

void CSignaledGraphicsView::setZoom(double scale)
{
    // A singular transform would lose the picture for good.
    if (!(scale > 0) || !std::isfinite(scale))
        return;
    // QGraphicsView::scale multiplies onto the current transform: without the reset, a second call
    // with 0.5 would show 0.25.
    resetTransform();
    QGraphicsView::scale(scale, scale);
}

void CSignaledGraphicsView::mouseMoveEvent(QMouseEvent* event)
{
    QGraphicsView::mouseMoveEvent(event);
    Q_EMIT scrolledBy(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void CSignaledGraphicsView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    Q_EMIT sizeChanged(geometry());
}

void CSignaledGraphicsView::paintEvent(QPaintEvent* event)
{
    QGraphicsView::paintEvent(event);
    Q_EMIT painted();
}
