#pragma once

#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRgb>

#include <cstdint>
#include <vector>

// A square image drawn from vector shapes and smoothed by supersampling:
// every shape is rasterised without antialiasing on a grid of samples ×
// samples points per pixel, coloured here, and the samples of a pixel are
// averaged. Qt only decides which samples a shape covers; blending,
// gradients and the averaging are integer arithmetic of this class, so the
// pixels do not depend on the processor features Qt's own blending picks.
// Coordinates are in pixels of the final image.
class CIconCanvas
{
public:
    struct Stop
    {
        double at;
        QRgb color; // non-premultiplied, with alpha
    };

    // What fills a shape, evaluated at every sample.
    struct Paint
    {
        enum Kind { Solid, Linear, Radial };
        Kind kind = Solid;
        QPointF from, to;   // Linear: the line of the gradient
        QPointF centre;     // Radial: the circle
        QPointF focal;      // Radial: where the first stop sits
        double radius = 0;  // Radial
        std::vector<Stop> stops;

        Paint() = default;
        // One colour: a colour stands wherever a paint is asked for.
        Paint(QRgb color) : stops{{0, color}} {}
        static Paint linear(QPointF from, QPointF to, std::vector<Stop> stops);
        static Paint radial(QPointF centre, double radius, QPointF focal, std::vector<Stop> stops);
        QRgb at(double x, double y) const;
    };

    enum class Blend { Over, Add };

    CIconCanvas(int size, int samples);

    int size() const { return mSize; }

    void fill(const QPainterPath& path, const Paint& paint, Blend blend = Blend::Over);
    // Fills the area a pen of this width covers along the path.
    void stroke(const QPainterPath& path, double width, const Paint& paint,
                Qt::PenCapStyle cap = Qt::RoundCap, Qt::PenJoinStyle join = Qt::RoundJoin);
    // Makes the covered area transparent again.
    void erase(const QPainterPath& path);

    // Later shapes are limited to this area until clearClip.
    void setClip(const QPainterPath& path);
    void clearClip();

    // Non-premultiplied ARGB32; fully transparent pixels are 0.
    QImage image() const;

    static QPainterPath strokeShape(const QPainterPath& path, double width,
                                    Qt::PenCapStyle cap = Qt::RoundCap, Qt::PenJoinStyle join = Qt::RoundJoin);

private:
    enum class Mode { Over, Add, Erase };
    void apply(const QPainterPath& path, const Paint* paint, Mode mode);

    int mSize;
    int mSamples;
    int mSide;                       // samples along one side
    std::vector<uint32_t> mPixels;   // premultiplied ARGB per sample
    QImage mMask;                    // coverage of the current shape
    QPainterPath mClip;
    bool mClipped = false;
};
