#pragma once

#include <QElapsedTimer>
#include <QGraphicsItem>
#include <QImage>
#include <QRect>
#include <QTransform>

#include <memory>

class CARGBPlane;

// One rectangular cell of a plane in a preview scene. It draws only the
// part a view shows, scaled down (or up) to the view's pixels when it is
// painted: a picture the size of the screen, whatever the size of the
// plane. What it drew is kept and drawn again until the cell is marked
// stale or the view shows another part or scale, so a run's step reports
// cost nothing while the picture is hidden.
class CGridCell : public QGraphicsItem
{
public:
    enum { Type = UserType + 1 };

    // The plane is not owned and must outlive the cell.
    CGridCell(const CARGBPlane* plane, const QRect& cell, QGraphicsItem* parent = nullptr);
    ~CGridCell() override;

    int type() const override { return Type; }
    const QRect& cell() const { return mCell; }
    bool isStale() const { return mStale; }

    // The next paint reads the plane again; a draft reads fewer pixels, for
    // a picture that is replaced soon (a run's steps), and comes at most
    // once a frame: a draft asked sooner after the last paint is painted
    // when the frame is over (the scene's event loop, which a run keeps
    // turning).
    void markStale(bool draft = false);
    // Shortest time between two draft paints: a screen shows no more.
    static constexpr int kFrameMs = 16;
    // The picture shown is a draft.
    bool isDraft() const { return mDraft; }
    // From now on the cell shows the plane as it is now, whatever later
    // happens to the plane: it keeps a copy of the plane (3 bytes a pixel,
    // less than the full-size pixmap it replaces).
    void keepSnapshot();

    // The picture last drawn, in the view's pixels (null before the first
    // paint), and where it lay on that view.
    const QImage& shownImage() const { return mShown; }
    const QRect& shownRect() const { return mShownRect; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    const CARGBPlane* source() const;

    const CARGBPlane* mPlane;
    QRect mCell;
    std::unique_ptr<CARGBPlane> mSnapshot;
    bool mStale = true;
    bool mStaleDraft = false;
    bool mDraft = false;
    QImage mShown;
    QRect mShownRect;
    QTransform mShownTransform;
    QElapsedTimer mSincePaint;
    bool mUpdateDue = false;
};
