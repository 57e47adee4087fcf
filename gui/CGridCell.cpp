#include "gui/CGridCell.h"

#include "Utility/CARGBPlane.h"
#include "gui/CPreviewRenderer.h"

#include <QPaintDevice>
#include <QGraphicsScene>
#include <QPainter>
#include <QTimer>
#include <QtMath>

#include <cstring>

CGridCell::CGridCell(const CARGBPlane* plane, const QRect& cell, QGraphicsItem* parent)
    : QGraphicsItem(parent)
    , mPlane(plane)
    , mCell(cell)
{
    setPos(cell.topLeft());
}

CGridCell::~CGridCell() = default;

void CGridCell::markStale(bool draft)
{
    mStaleDraft = draft && (mStaleDraft || !mStale);
    mStale = true;
    const qint64 since = mSincePaint.isValid() ? mSincePaint.elapsed() : kFrameMs;
    QGraphicsScene* owner = scene();
    if (!mStaleDraft || since >= kFrameMs || !owner) {
        update();
        return;
    }
    if (mUpdateDue)
        return;
    mUpdateDue = true;
    // The scene outlives the timer; the cell may not: find it again.
    QTimer::singleShot(int(kFrameMs - since), owner, [owner, this] {
        for (QGraphicsItem* item : owner->items()) {
            auto* cell = qgraphicsitem_cast<CGridCell*>(item);
            if (cell == this && cell->mUpdateDue) {
                cell->mUpdateDue = false;
                cell->update();
            }
        }
    });
}

void CGridCell::keepSnapshot()
{
    mSnapshot.reset();
    if (mPlane && mPlane->mRed && mPlane->mGreen && mPlane->mBlue)
        mSnapshot = std::make_unique<CARGBPlane>(*mPlane, "preview snapshot");
    markStale();
}

const CARGBPlane* CGridCell::source() const
{
    return mSnapshot ? mSnapshot.get() : mPlane;
}

QRectF CGridCell::boundingRect() const
{
    return QRectF(QPointF(0, 0), QSizeF(mCell.size()));
}

void CGridCell::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const CARGBPlane* plane = source();
    QPaintDevice* device = painter->device();
    if (!plane || !device)
        return;
    mSincePaint.start();
    mUpdateDue = false;
    // In the device's own pixels, relative to the widget: the painter's
    // device transform would add where the widget lies in its window.
    const qreal ratio = device->devicePixelRatioF();
    const QTransform toDevice = painter->worldTransform() * QTransform::fromScale(ratio, ratio);
    // The views only scale and move the picture.
    if (toDevice.type() > QTransform::TxScale || toDevice.m11() <= 0 || toDevice.m22() <= 0) {
        painter->fillRect(boundingRect(), Qt::black);
        return;
    }
    // Only the part on the device: a zoomed-in view shows a small part.
    const QRect visible = toDevice.mapRect(boundingRect()).toAlignedRect()
                          & QRect(0, 0, qCeil(device->width() * ratio), qCeil(device->height() * ratio));
    if (visible.isEmpty())
        return;
    if (mStale || mShown.isNull() || visible != mShownRect || toDevice != mShownTransform) {
        CPreviewRenderer::SMapping mapping;
        mapping.scaleX = toDevice.m11();
        mapping.scaleY = toDevice.m22();
        // Item pixel 0 is plane pixel mCell.left().
        mapping.dx = toDevice.dx() - mCell.left() * mapping.scaleX;
        mapping.dy = toDevice.dy() - mCell.top() * mapping.scaleY;
        // A new part or scale is drawn in full even while the plane's
        // picture is a draft.
        const bool draft = mStale && mStaleDraft;
        mShown = CPreviewRenderer::render(*plane, mCell, mapping, visible,
                                          draft ? CPreviewRenderer::kDraftSamples : CPreviewRenderer::kMaxSamples);
        mShownRect = visible;
        mShownTransform = toDevice;
        mDraft = draft;
        mStale = false;
        mStaleDraft = false;
    }
    // Drawn pixel for pixel, in the device's own pixels.
    QImage shown = mShown;
    shown.setDevicePixelRatio(ratio);
    painter->save();
    painter->resetTransform();
    painter->drawImage(QPointF(mShownRect.topLeft()) / ratio, shown);
    painter->restore();
}
