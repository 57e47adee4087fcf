#pragma once

class CARGBPlane;
class QGraphicsScene;

// Fills a preview scene with the cells of a plane, and brings the cells up
// to date with their plane again.
class CPreviewScene
{
public:
    enum class Rendering {
        // The pixels of the plane as it is now: for the original picture,
        // whose plane later runs overwrite.
        Now,
        // The pixels the plane holds when the cell is next painted after a
        // refresh: for the processed picture.
        OnPaint,
    };

    // Replaces every item of the scene by cells covering the plane, and by a
    // green outline per cell when "SEMARO_SHOW_GRID" is set. The plane is
    // not owned and must outlive the scene's items.
    static void fill(QGraphicsScene& scene, const CARGBPlane& plane, Rendering rendering);

    // Marks every cell stale and repaints.
    static void refresh(QGraphicsScene& scene);

    CPreviewScene() = delete;
};
