/*
 * Draws vector shapes into a square grid of premultiplied samples, several per pixel in each
 * direction, and averages them into the finished icon. fill, stroke and erase all go through
 * apply, which rasterises the shape without antialiasing into a shared mask and then blends the
 * paint into each covered sample. Smooth edges come only from the averaging in image. Shapes, clip
 * and paints are given in icon pixels and not in samples.
 */
#include "CIconCanvas.h"

#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>

namespace {

int roundToInt(double v)
{
    // Halves go up for negative values too: 2.5 gives 3 and -2.5 gives -2.
    return static_cast<int>(std::floor(v + 0.5));
}

uint32_t premultiply(QRgb c)
{
    const uint32_t a = qAlpha(c);
    // Adding 127 rounds to the nearest value: 200 at alpha 128 gives 25727 / 255, which is 100.
    const auto mul = [a](uint32_t v) { return (v * a + 127) / 255; };
    return (a << 24) | (mul(qRed(c)) << 16) | (mul(qGreen(c)) << 8) | mul(qBlue(c));
}

uint32_t over(uint32_t dst, uint32_t src)
{
    // Both colours are premultiplied, so the source is added as it is and only the destination is
    // scaled. Black at alpha 128 over opaque white leaves 127 in each colour channel, and alpha
    // 128 + 127 = 255.
    const uint32_t rest = 255 - (src >> 24);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t s = (src >> shift) & 0xff;
        const uint32_t d = (dst >> shift) & 0xff;
        out |= std::min<uint32_t>(255, s + (d * rest + 127) / 255) << shift;
    }
    return out;
}

uint32_t add(uint32_t dst, uint32_t src)
{
    uint32_t out = 0;
    // Each channel, alpha included, stops at 255, so 200 + 100 gives 255 and does not carry into
    // the next channel.
    for (int shift = 0; shift < 32; shift += 8)
        out |= std::min<uint32_t>(255, ((src >> shift) & 0xff) + ((dst >> shift) & 0xff)) << shift;
    return out;
}

QRgb interpolate(const std::vector<CIconCanvas::Stop>& stops, double t)
{
    // The stops must not be empty and must ascend in at. Outside their range the end colours
    // continue.
    if (t <= stops.front().at)
        return stops.front().color;
    if (t >= stops.back().at)
        return stops.back().color;
    size_t i = 1;
    // Ends before the list does, since t lies below the last stop. The stop before i is then
    // strictly below t, so the divisor is above zero even where two stops share a position.
    while (stops[i].at < t)
        ++i;
    const CIconCanvas::Stop& a = stops[i - 1];
    const CIconCanvas::Stop& b = stops[i];
    const double f = (t - a.at) / (b.at - a.at);
    const auto mix = [f](int u, int v) { return roundToInt(u + (v - u) * f); };
    return qRgba(mix(qRed(a.color), qRed(b.color)), mix(qGreen(a.color), qGreen(b.color)),
                 mix(qBlue(a.color), qBlue(b.color)), mix(qAlpha(a.color), qAlpha(b.color)));
}

} // namespace

CIconCanvas::Paint CIconCanvas::Paint::linear(QPointF from, QPointF to, std::vector<Stop> stops)
{
    Paint p;
    p.kind = Linear;
    p.from = from;
    p.to = to;
    p.stops = std::move(stops);
    return p;
}

CIconCanvas::Paint CIconCanvas::Paint::radial(QPointF centre, double radius, QPointF focal, std::vector<Stop> stops)
{
    Paint p;
    p.kind = Radial;
    p.centre = centre;
    p.radius = radius;
    p.focal = focal;
    p.stops = std::move(stops);
    return p;
}

QRgb CIconCanvas::Paint::at(double x, double y) const
{
    switch (kind) {
    case Solid:
        return stops.front().color;
    case Linear: {
        const double dx = to.x() - from.x(), dy = to.y() - from.y();
        // Projects the sample onto the line from from to to, which must be different points. From
        // (0,0) to (10,0), the sample (5,7) gives 50 / 100 = 0.5.
        const double t = ((x - from.x()) * dx + (y - from.y()) * dy) / (dx * dx + dy * dy);
        return interpolate(stops, t);
    }
    case Radial: {
        // t runs from 0 at the focal point to 1 on the circle, along the ray
        // from the focal point through the sample.
        const double px = x - focal.x(), py = y - focal.y();
        const double dist = std::sqrt(px * px + py * py);
        // At the focal point the ray has no direction.
        if (dist == 0)
            return interpolate(stops, 0);
        const double ux = px / dist, uy = py / dist;
        const double fx = focal.x() - centre.x(), fy = focal.y() - centre.y();
        const double b = ux * fx + uy * fy;
        const double c = fx * fx + fy * fy - radius * radius;
        // The larger root of s² + 2bs + c = 0, the distance along the ray to the circle. With
        // focal point and centre equal and radius 10, b is 0 and c is -100, so reach is 10 and a
        // sample 5 away gets t = 0.5.
        const double reach = -b + std::sqrt(std::max(0.0, b * b - c));
        return interpolate(stops, reach > 0 ? dist / reach : 1);
    }
    }
    return 0;
}

// Members are initialised in the order of their declaration, so mSide has to be declared before
// mPixels and mMask, which are sized by it.
CIconCanvas::CIconCanvas(int size, int samples)
    : mSize(size), mSamples(samples), mSide(size * samples),
      mPixels(static_cast<size_t>(mSide) * mSide, 0),
      mMask(mSide, mSide, QImage::Format_ARGB32_Premultiplied)
{
    mMask.fill(0);
}

QPainterPath CIconCanvas::strokeShape(const QPainterPath& path, double width, Qt::PenCapStyle cap,
                                      Qt::PenJoinStyle join)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(cap);
    stroker.setJoinStyle(join);
    return stroker.createStroke(path);
}

void CIconCanvas::fill(const QPainterPath& path, const Paint& paint, Blend blend)
{
    apply(path, &paint, blend == Blend::Add ? Mode::Add : Mode::Over);
}

void CIconCanvas::stroke(const QPainterPath& path, double width, const Paint& paint, Qt::PenCapStyle cap,
                         Qt::PenJoinStyle join)
{
    apply(strokeShape(path, width, cap, join), &paint, Mode::Over);
}

void CIconCanvas::erase(const QPainterPath& path)
{
    apply(path, nullptr, Mode::Erase);
}

void CIconCanvas::setClip(const QPainterPath& path)
{
    mClip = path;
    // The flag, not the path, tells apply to clip. The clip holds for fill, stroke and erase until
    // clearClip, and a new one replaces the old.
    mClipped = true;
}

void CIconCanvas::clearClip()
{
    mClip = QPainterPath();
    mClipped = false;
}

void CIconCanvas::apply(const QPainterPath& path, const Paint* paint, Mode mode)
{
    // Only the samples near the shape are cleared, drawn and read.
    const QRectF bounds = path.boundingRect();
    // One sample of margin on each side, cut to the canvas. With 4 samples per pixel, a shape from
    // 2.1 to 5 covers x from 7 up to but not including 21.
    const int x0 = std::max(0, static_cast<int>(std::floor(bounds.left() * mSamples)) - 1);
    const int y0 = std::max(0, static_cast<int>(std::floor(bounds.top() * mSamples)) - 1);
    const int x1 = std::min(mSide, static_cast<int>(std::ceil(bounds.right() * mSamples)) + 1);
    const int y1 = std::min(mSide, static_cast<int>(std::ceil(bounds.bottom() * mSamples)) + 1);
    if (x0 >= x1 || y0 >= y1)
        return;
    for (int y = y0; y < y1; ++y)
        std::fill_n(reinterpret_cast<uint32_t*>(mMask.scanLine(y)) + x0, x1 - x0, 0u);
    {
        // The block ends the painter before the mask is read, so that all drawing is finished by
        // then.
        QPainter painter(&mMask);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.scale(mSamples, mSamples);
        // Set after the scaling, so the clip path is scaled from icon pixels to samples just as
        // the shape is.
        if (mClipped)
            painter.setClipPath(mClip);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawPath(path);
    }
    const bool solid = paint && paint->kind == Paint::Solid;
    const uint32_t solidColor = solid ? premultiply(paint->stops.front().color) : 0;
    for (int y = y0; y < y1; ++y) {
        const auto* mask = reinterpret_cast<const uint32_t*>(mMask.constScanLine(y));
        uint32_t* row = mPixels.data() + static_cast<size_t>(y) * mSide;
        const double sy = (y + 0.5) / mSamples;
        for (int x = x0; x < x1; ++x) {
            // Without antialiasing a sample is either covered or not; uncovered ones keep their
            // colour.
            if (qAlpha(mask[x]) < 128)
                continue;
            if (mode == Mode::Erase) {
                row[x] = 0;
                continue;
            }
            // The paint is evaluated at the sample's centre in icon pixels: sample 5 of 4 per
            // pixel lies at 1.375.
            const uint32_t src = solid ? solidColor : premultiply(paint->at((x + 0.5) / mSamples, sy));
            row[x] = mode == Mode::Add ? add(row[x], src) : over(row[x], src);
        }
    }
}

QImage CIconCanvas::image() const
{
    QImage out(mSize, mSize, QImage::Format_ARGB32);
    const uint32_t n = static_cast<uint32_t>(mSamples * mSamples);
    for (int py = 0; py < mSize; ++py) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(py));
        for (int px = 0; px < mSize; ++px) {
            uint64_t sum[4] = {0, 0, 0, 0};
            for (int sy = 0; sy < mSamples; ++sy) {
                const uint32_t* row = mPixels.data() + static_cast<size_t>(py * mSamples + sy) * mSide + px * mSamples;
                for (int sx = 0; sx < mSamples; ++sx) {
                    sum[0] += row[sx] >> 24;
                    sum[1] += (row[sx] >> 16) & 0xff;
                    sum[2] += (row[sx] >> 8) & 0xff;
                    sum[3] += row[sx] & 0xff;
                }
            }
            const uint32_t a = static_cast<uint32_t>((sum[0] + n / 2) / n);
            // Also keeps channel from dividing by a zero alpha sum.
            if (a == 0) {
                line[px] = 0;
                continue;
            }
            const auto channel = [&](uint64_t s) {
                // Dividing by the alpha sum and not by n undoes the premultiplication. With 2 by 2
                // samples, two opaque red and two empty, alpha is 512 / 4 = 128 and red stays 255,
                // so edges do not darken.
                return static_cast<int>(std::min<uint64_t>(255, (s * 255 + sum[0] / 2) / sum[0]));
            };
            line[px] = qRgba(channel(sum[1]), channel(sum[2]), channel(sum[3]), static_cast<int>(a));
        }
    }
    return out;
}
