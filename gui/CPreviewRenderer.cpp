/*
 * Scales a rectangle of an 8-bit planar picture straight into a 32-bit image of the target's size.
 * render works out once which plane pixels each device column reads, then lets parallel tasks do
 * the same for each row and average the samples where row and column cross. spanOf serves both
 * directions, so rows and columns follow the same rounding and clipping. The image starts black,
 * and what no span covers stays so.
 */
#include "gui/CPreviewRenderer.h"

#include "Utility/CARGBPlane.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The host's grey images carry their one channel in red.
constexpr int kGreyColorMode = 2;

// The plane pixels one device pixel reads along one direction: from first,
// count of them, step apart. None when it lies outside [lo, hi).
struct SSpan
{
    int first = 0;
    int count = 0;
    int step = 1;
};

SSpan spanOf(int device, double scale, double offset, int lo, int hi, int maxSamples)
{
    SSpan span;
    if (scale >= 1) {
        // Magnified: the pixel under the centre.
        const double at = std::floor((device + 0.5 - offset) / scale);
        // Tested as a double, since a far-off position might not fit an int.
        if (at >= lo && at < hi) {
            span.first = static_cast<int>(at);
            span.count = 1;
        }
        return span;
    }
    // Reduced, a device pixel covers a run of plane pixels. With scale 0.125, offset 0 and device
    // 3 the run is 24..31, so n is 8: maxSamples 4 gives step 2, count 4 and first 24, while
    // maxSamples 1 gives step 8, count 1 and first 27.
    const double from = std::max<double>(lo, std::floor((device - offset) / scale));
    const double to = std::min<double>(hi, std::ceil((device + 1 - offset) / scale));
    if (to <= from)
        return span;
    const int n = static_cast<int>(to - from);
    // Rounded up, so that count cannot exceed maxSamples.
    span.step = (n + maxSamples - 1) / maxSamples;
    span.count = (n + span.step - 1) / span.step;
    // Centre the samples in the covered run.
    span.first = static_cast<int>(from) + (n - 1 - (span.count - 1) * span.step) / 2;
    return span;
}

} // namespace

QImage CPreviewRenderer::render(const CARGBPlane& plane, const QRect& source, const SMapping& mapping,
                                const QRect& target, int maxSamples)
{
    // spanOf divides by it.
    maxSamples = std::max(1, maxSamples);
    QImage image(target.size(), QImage::Format_RGB32);
    if (image.isNull())
        return image;
    image.fill(Qt::black);
    const bool usable = plane.mRed && plane.mGreen && plane.mBlue && mapping.scaleX > 0 && mapping.scaleY > 0;
    // Clipped to the plane, so that no span leads outside its buffers.
    const QRect area = usable ? source & QRect(0, 0, plane.mWidth, plane.mHeight) : QRect();
    if (area.isEmpty())
        return image;

    // The columns are the same for every row. QRect's right edge is inclusive, spanOf's upper
    // bound is not, hence the + 1.
    std::vector<SSpan> columns(target.width());
    for (int u = 0; u < target.width(); ++u)
        columns[u] = spanOf(target.left() + u, mapping.scaleX, mapping.dx, area.left(), area.right() + 1,
                            maxSamples);
    const bool grey = plane.mColorMode == kGreyColorMode;
    const uint8_t* red = plane.mRed;
    const uint8_t* green = grey ? plane.mRed : plane.mGreen;
    const uint8_t* blue = grey ? plane.mRed : plane.mBlue;
    // As size_t, so that the row offsets of a large plane are not computed in int.
    const size_t width = static_cast<size_t>(plane.mWidth);

    const auto rows = [&](const tbb::blocked_range<int>& range) {
        for (int v = range.begin(); v < range.end(); ++v) {
            const SSpan row =
                spanOf(target.top() + v, mapping.scaleY, mapping.dy, area.top(), area.bottom() + 1, maxSamples);
            if (row.count == 0)
                continue;
            QRgb* out = reinterpret_cast<QRgb*>(image.scanLine(v));
            for (int u = 0; u < target.width(); ++u) {
                const SSpan& column = columns[u];
                if (column.count == 0)
                    continue;
                unsigned r = 0, g = 0, b = 0;
                for (int j = 0, y = row.first; j < row.count; ++j, y += row.step) {
                    const size_t base = width * y;
                    for (int i = 0, x = column.first; i < column.count; ++i, x += column.step) {
                        r += red[base + x];
                        g += green[base + x];
                        b += blue[base + x];
                    }
                }
                // Half of n is added to round to the nearest value: a sum of 7 over 4 samples
                // gives 9 / 4 = 2, not 1.
                const unsigned n = static_cast<unsigned>(row.count * column.count);
                out[u] = qRgb(static_cast<int>((r + n / 2) / n), static_cast<int>((g + n / 2) / n),
                              static_cast<int>((b + n / 2) / n));
            }
        }
    };
    // Called from a paint inside a run's progress report: the isolation
    // keeps this thread from picking up rows of the run while it draws.
    tbb::this_task_arena::isolate(
        [&] { tbb::parallel_for(tbb::blocked_range<int>(0, target.height(), 8), rows); });
    return image;
}
