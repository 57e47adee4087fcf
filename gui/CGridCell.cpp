#include "gui/CGridCell.h"

#include "Utility/CARGBPlane.h"

#include <QImage>
#include <QPainterPath>
#include <QPixmap>

namespace {
// The host's grey images carry their one channel in red.
constexpr int kGreyColorMode = 2;
} // namespace

CGridCell::CGridCell(const CARGBPlane* plane, const QRect& cell, QGraphicsItem* parent)
    : QGraphicsPixmapItem(parent)
    , mPlane(plane)
    , mCell(cell)
{
    setPos(cell.topLeft());
}

void CGridCell::markStale()
{
    mStale = true;
    update();
}

void CGridCell::render()
{
    QImage image(mCell.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    // A plane that shrank since the fill keeps only its remaining part.
    const QRect part = mPlane && mPlane->mRed && mPlane->mGreen && mPlane->mBlue
                           ? mCell & QRect(0, 0, mPlane->mWidth, mPlane->mHeight)
                           : QRect();
    const bool grey = part.isValid() && mPlane->mColorMode == kGreyColorMode;
    for (int y = part.top(); y <= part.bottom(); ++y) {
        QRgb* out = reinterpret_cast<QRgb*>(image.scanLine(y - mCell.top())) + (part.left() - mCell.left());
        const size_t row = static_cast<size_t>(mPlane->mWidth) * y;
        const uint8_t* red = mPlane->mRed + row;
        const uint8_t* green = grey ? red : mPlane->mGreen + row;
        const uint8_t* blue = grey ? red : mPlane->mBlue + row;
        for (int x = part.left(); x <= part.right(); ++x)
            *out++ = qRgb(red[x], green[x], blue[x]);
    }
    setPixmap(QPixmap::fromImage(image));
    mStale = false;
}

QRectF CGridCell::boundingRect() const
{
    return QRectF(offset(), QSizeF(mCell.size()));
}

QPainterPath CGridCell::shape() const
{
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

void CGridCell::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    if (mStale)
        render();
    QGraphicsPixmapItem::paint(painter, option, widget);
}
