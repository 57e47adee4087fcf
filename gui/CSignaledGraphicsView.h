#pragma once

#include <QGraphicsView>
#include <QRect>
#include <QRectF>

// A preview view: no scroll bars, the picture is moved with the mouse, and
// every move and resize is reported so that a partner view can follow and
// the window can fit the picture again.
class CSignaledGraphicsView : public QGraphicsView
{
    Q_OBJECT

public:
    explicit CSignaledGraphicsView(QWidget* parent = nullptr);
    explicit CSignaledGraphicsView(QGraphicsScene* scene, QWidget* parent = nullptr);

    // The scale at which the scene's width fills the picture area of this
    // view at the given geometry (the frame takes its part of the width). An
    // empty scene or a view without room leaves scale as it was and returns
    // false.
    bool fitScale(const QRect& geometry, const QRectF& sceneRect, double& scale) const;

    // Shows the scene at exactly this scale, whatever the view showed before.
    void setZoom(double scale);

Q_SIGNALS:
    // The horizontal and vertical scroll-bar values after a mouse move.
    void scrolledBy(int x, int y);
    void sizeChanged(const QRect& geometry);
    // After the picture was drawn: what is computed from what the view
    // shows follows it.
    void painted();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setUp();
};
