#pragma once

#include <QImage>

class CARGBPlane;
class QGraphicsScene;

// Fills a preview scene with the cells of a plane, and brings the cells up
// to date with their plane again. A cell draws only what a view shows, at
// the view's scale (CGridCell).
class CPreviewScene
{
public:
    enum class Rendering {
        // The pixels of the plane as it is now, kept as a copy: for the
        // original picture, whose plane later runs overwrite.
        Now,
        // The pixels the plane holds when the cell is next painted after a
        // refresh: for the processed picture.
        OnPaint,
    };

    // Replaces every item of the scene by cells covering the plane, and by a
    // green outline per cell when "SEMARO_SHOW_GRID" is set. The plane is
    // not owned and must outlive the scene's items.
    static void fill(QGraphicsScene& scene, const CARGBPlane& plane, Rendering rendering);

    enum class Quality {
        // The picture that stays: each screen pixel the mean of the pixels
        // it covers.
        Full,
        // For a run's steps, which replace the picture a few milliseconds
        // later: one pixel per screen pixel, a fraction of the cost.
        Draft,
    };

    // Marks every cell stale and repaints. A draft never replaces a full
    // picture that is still to be drawn.
    static void refresh(QGraphicsScene& scene, Quality quality = Quality::Full);

    // The picture the scene's view showed at its last paint, in the view's
    // pixels: the visible part of the plane at the view's scale (null
    // before the first paint). For what is computed from the preview, such
    // as its histogram.
    static QImage shownImage(const QGraphicsScene& scene);

    CPreviewScene() = delete;
};
