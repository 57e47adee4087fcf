#pragma once

#include <QImage>
#include <QRect>

class CARGBPlane;

// Draws the part of a plane that a view shows, at the view's scale: the
// cost is that of the picture on the screen, never that of the plane.
class CPreviewRenderer
{
public:
    // Where plane pixel (x, y) lands on the device: its top-left corner at
    // (x * scaleX + dx, y * scaleY + dy). Scales are positive.
    struct SMapping
    {
        double scaleX = 1;
        double scaleY = 1;
        double dx = 0;
        double dy = 0;
    };

    // The device pixels of target, each the mean of the plane pixels it
    // covers (of at most maxSamples evenly spaced ones per direction when it
    // covers many), or the one under its centre when it covers less than
    // one. Only the plane pixels
    // inside source count; device pixels outside it are black. Grey planes
    // show their one channel (red) in all three. The rows are spread over
    // the task scheduler, isolated from the work that called.
    static QImage render(const CARGBPlane& plane, const QRect& source, const SMapping& mapping, const QRect& target,
                         int maxSamples = kMaxSamples);

    // Plane pixels read per device pixel and direction: for a picture that
    // stays, and for one that a run replaces a few milliseconds later.
    static constexpr int kMaxSamples = 4;
    static constexpr int kDraftSamples = 1;

    CPreviewRenderer() = delete;
};
