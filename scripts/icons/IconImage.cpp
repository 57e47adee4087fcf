#include "IconImage.h"

#include "CIconCanvas.h"
#include "ColorPickerPalette.h"

#include <QPolygonF>

#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace {

using Paint = CIconCanvas::Paint;

// One colour family: blues for the pictograms, an ink outline, amber for
// light and distinction, green and red only for yes / on and no / off.
constexpr QRgb kInk = qRgb(0x1b, 0x34, 0x5a);
constexpr QRgb kDeep = qRgb(0x25, 0x57, 0x9a);
constexpr QRgb kBlue = qRgb(0x3b, 0x7d, 0xd8);
constexpr QRgb kLight = qRgb(0x8e, 0xbd, 0xf2);
constexpr QRgb kPale = qRgb(0xe4, 0xef, 0xfc);
constexpr QRgb kWhite = qRgb(0xff, 0xff, 0xff);
constexpr QRgb kAmberLight = qRgb(0xff, 0xdc, 0x6e);
constexpr QRgb kAmber = qRgb(0xf2, 0xa5, 0x1a);
constexpr QRgb kGreenLight = qRgb(0x7d, 0xdb, 0x8f);
constexpr QRgb kGreen = qRgb(0x21, 0x9a, 0x45);
constexpr QRgb kRedLight = qRgb(0xf7, 0x8b, 0x7d);
constexpr QRgb kRed = qRgb(0xcf, 0x33, 0x28);
constexpr QRgb kGreyPale = qRgb(0xe2, 0xe5, 0xe9);
constexpr QRgb kGreyLight = qRgb(0xc2, 0xc8, 0xcf);
constexpr QRgb kGrey = qRgb(0x8c, 0x95, 0x9f);
constexpr QRgb kGreyDeep = qRgb(0x5f, 0x68, 0x72);

constexpr int kIconSize = 24;
constexpr int kIconSamples = 16;
constexpr int kLogoSize = 128;
constexpr int kLogoSamples = 8;
// The outline of every pictogram at 24 pixels.
constexpr double kLine = 1.3;

constexpr double kPi = 3.14159265358979323846;

QRgb withAlpha(QRgb c, int alpha)
{
    return qRgba(qRed(c), qGreen(c), qBlue(c), alpha);
}

QPainterPath circle(double cx, double cy, double r)
{
    QPainterPath p;
    p.addEllipse(QPointF(cx, cy), r, r);
    return p;
}

QPainterPath box(double x, double y, double w, double h, double radius = 0)
{
    QPainterPath p;
    if (radius > 0)
        p.addRoundedRect(QRectF(x, y, w, h), radius, radius);
    else
        p.addRect(QRectF(x, y, w, h));
    return p;
}

QPainterPath polygon(std::initializer_list<QPointF> points)
{
    QPainterPath p;
    p.addPolygon(QPolygonF(QList<QPointF>(points)));
    p.closeSubpath();
    return p;
}

QPainterPath polyline(std::initializer_list<QPointF> points)
{
    QPainterPath p;
    p.addPolygon(QPolygonF(QList<QPointF>(points)));
    return p;
}

QPainterPath segment(QPointF a, QPointF b)
{
    return polyline({a, b});
}

// A pie slice; angles in degrees, counter-clockwise from three o'clock.
QPainterPath pie(double cx, double cy, double r, double startDeg, double sweepDeg)
{
    QPainterPath p;
    p.moveTo(cx, cy);
    p.arcTo(QRectF(cx - r, cy - r, 2 * r, 2 * r), startDeg, sweepDeg);
    p.closeSubpath();
    return p;
}

QPainterPath arc(double cx, double cy, double r, double startDeg, double sweepDeg)
{
    QPainterPath p;
    p.arcMoveTo(QRectF(cx - r, cy - r, 2 * r, 2 * r), startDeg);
    p.arcTo(QRectF(cx - r, cy - r, 2 * r, 2 * r), startDeg, sweepDeg);
    return p;
}

QPointF polar(double cx, double cy, double r, double deg)
{
    const double a = deg * kPi / 180;
    return {cx + r * std::cos(a), cy - r * std::sin(a)};
}

QPainterPath star(double cx, double cy, double outer, double inner, int points, double firstDeg = 90)
{
    QPainterPath p;
    for (int i = 0; i < 2 * points; ++i) {
        const QPointF q = polar(cx, cy, i % 2 ? inner : outer, firstDeg + i * 180.0 / points);
        if (i == 0)
            p.moveTo(q);
        else
            p.lineTo(q);
    }
    p.closeSubpath();
    return p;
}

Paint vertical(double y0, double y1, QRgb top, QRgb bottom)
{
    return Paint::linear({0, y0}, {0, y1}, {{0, top}, {1, bottom}});
}

Paint blue(double y0, double y1)
{
    return vertical(y0, y1, kLight, kDeep);
}

Paint amber(double y0, double y1)
{
    return vertical(y0, y1, kAmberLight, kAmber);
}

// A filled shape with the ink outline.
void body(CIconCanvas& c, const QPainterPath& path, const Paint& paint, double line = kLine)
{
    c.fill(path, paint);
    c.stroke(path, line, kInk);
}

// A thick line drawn as a shape of its own, outlined like the others.
void thickLine(CIconCanvas& c, const QPainterPath& path, double width, const Paint& paint,
               Qt::PenCapStyle cap = Qt::RoundCap, double line = kLine)
{
    body(c, CIconCanvas::strokeShape(path, width, cap, Qt::RoundJoin).simplified(), paint, line);
}

// Clears a margin around a shape that is about to be drawn over others.
void halo(CIconCanvas& c, const QPainterPath& path, double gap)
{
    c.erase(path);
    c.erase(CIconCanvas::strokeShape(path, 2 * gap));
}

// The mark of the "smart" filters: a four-pointed amber star.
void sparkle(CIconCanvas& c, double cx, double cy, double r, double line = 1.0)
{
    const QPainterPath s = star(cx, cy, r, r * 0.36, 4);
    halo(c, s, 1.2);
    body(c, s, amber(cy - r, cy + r), line);
}

// The mark of the stronger "Pro" variants: an amber badge with a plus.
void proBadge(CIconCanvas& c)
{
    const double cx = 18.6, cy = 18.6, r = 4.7;
    const QPainterPath badge = circle(cx, cy, r);
    halo(c, badge, 1.1);
    body(c, badge, amber(cy - r, cy + r), 1.1);
    c.stroke(segment({cx - 2.5, cy}, {cx + 2.5, cy}), 1.8, kWhite, Qt::FlatCap);
    c.stroke(segment({cx, cy - 2.5}, {cx, cy + 2.5}), 1.8, kWhite, Qt::FlatCap);
}

// A round badge with a check (on) or a bar (off).
void stateBadge(CIconCanvas& c, bool on)
{
    const double cx = 17.8, cy = 17.8, r = 5.4;
    const QPainterPath badge = circle(cx, cy, r);
    halo(c, badge, 1.1);
    body(c, badge, on ? vertical(cy - r, cy + r, kGreenLight, kGreen) : vertical(cy - r, cy + r, kRedLight, kRed),
         1.1);
    if (on)
        c.stroke(polyline({{cx - 2.7, cy + 0.1}, {cx - 0.8, cy + 2.1}, {cx + 2.8, cy - 1.9}}), 1.9, kWhite);
    else
        c.stroke(segment({cx - 2.8, cy}, {cx + 2.8, cy}), 2.0, kWhite, Qt::FlatCap);
}

// ---------------------------------------------------------------- main window

void drawWand(CIconCanvas& c)
{
    const QPainterPath stick = CIconCanvas::strokeShape(segment({3.8, 20.2}, {13.6, 10.4}), 3.4, Qt::RoundCap);
    body(c, stick, Paint::linear({7.6, 15.2}, {9.8, 17.4}, {{0, kBlue}, {1, kDeep}}));
    const QPainterPath tip = CIconCanvas::strokeShape(segment({11.6, 12.4}, {13.6, 10.4}), 3.4, Qt::RoundCap);
    body(c, tip, kPale);
    sparkle(c, 17.6, 6.4, 5.6, 1.1);
    sparkle(c, 8.6, 4.6, 2.6, 0.9);
    sparkle(c, 20.4, 14.6, 2.4, 0.9);
}

QPainterPath histogram()
{
    return polygon({{3, 15.5}, {3, 13.5}, {5, 11.5}, {7, 12.5}, {9, 7.5}, {11, 4}, {13, 6.5},
                    {15, 9.5}, {17, 8.5}, {19, 11.5}, {21, 13.5}, {21, 15.5}});
}

void drawLevels(CIconCanvas& c, bool smart)
{
    body(c, histogram(), blue(4, 15.5));
    c.stroke(segment({2.5, 17.4}, {21.5, 17.4}), 1.2, kInk, Qt::FlatCap);
    const auto handle = [&c](double x, QRgb fill) {
        body(c, polygon({{x, 17.2}, {x + 2.6, 21.6}, {x - 2.6, 21.6}}), fill, 1.1);
    };
    handle(4.2, kDeep);
    handle(12, kLight);
    handle(19.8, kWhite);
    if (smart)
        sparkle(c, 19.6, 4.6, 4.2);
}

void drawContrast(CIconCanvas& c, bool smart)
{
    const double cx = smart ? 11 : 12, cy = smart ? 13 : 12, r = smart ? 8 : 8.8;
    c.fill(pie(cx, cy, r, 90, 180), vertical(cy - r, cy + r, kBlue, kDeep));
    c.fill(pie(cx, cy, r, -90, 180), vertical(cy - r, cy + r, kWhite, kPale));
    c.stroke(circle(cx, cy, r), 1.4, kInk);
    if (smart)
        sparkle(c, 19.6, 4.6, 4.2);
}

void drawAutoColor(CIconCanvas& c)
{
    const double r = 5.4;
    const QPainterPath red = circle(12, 8.2, r), green = circle(8.6, 14.3, r), blueDisc = circle(15.4, 14.3, r);
    c.fill(red, Paint(qRgb(240, 40, 34)), CIconCanvas::Blend::Add);
    c.fill(green, Paint(qRgb(30, 205, 60)), CIconCanvas::Blend::Add);
    c.fill(blueDisc, Paint(qRgb(32, 84, 245)), CIconCanvas::Blend::Add);
    for (const QPainterPath& p : {red, green, blueDisc})
        c.stroke(p, 1.1, kInk);
}

QPainterPath drop(double cx, double cy, double r, double top)
{
    // A circle and the two tangents from the tip.
    const double d = cy - top;
    const double along = std::sqrt(d * d - r * r);
    const double s = r / d, co = along / d;
    const QPointF left(cx - along * s, top + along * co), right(cx + along * s, top + along * co);
    QPainterPath cone = polygon({{cx, top}, right, {cx, cy}, left});
    return cone.united(circle(cx, cy, r)).simplified();
}

void drawSaturation(CIconCanvas& c)
{
    const QPainterPath d = drop(12, 14.6, 6.8, 2.2);
    c.setClip(box(0, 0, 12, 24));
    c.fill(d, vertical(3, 21, kGreyPale, kGrey));
    c.setClip(box(12, 0, 12, 24));
    c.fill(d, vertical(3, 21, qRgb(0x3c, 0xb4, 0xff), qRgb(0x10, 0x4c, 0xd8)));
    c.clearClip();
    c.stroke(segment({12, 3}, {12, 21.4}), 0.9, withAlpha(kInk, 150), Qt::FlatCap);
    c.stroke(d, kLine, kInk);
}

// A knob in a gauge, set past the middle.
void drawDial(CIconCanvas& c)
{
    const double cx = 12, cy = 12.8, r = 9.2, set = 60;
    c.stroke(arc(cx, cy, r, 225, -270), 2.4, kGreyLight, Qt::RoundCap);
    c.stroke(arc(cx, cy, r, 225, set - 225), 2.4, kBlue, Qt::RoundCap);
    body(c, circle(cx, cy, 6.0), Paint::radial({cx, cy}, 6.0, {cx - 1.8, cy - 2}, {{0, kLight}, {1, kDeep}}));
    c.stroke(segment(polar(cx, cy, 1.4, set), polar(cx, cy, 4.6, set)), 2.0, kWhite);
}

// Three slider tracks, their filled part and their handles.
void sliders(CIconCanvas& c, QRgb fillLight, QRgb fill, QRgb handleLight, QRgb handle, const double (&at)[3])
{
    const double ys[3] = {5.5, 12, 18.5};
    for (int i = 0; i < 3; ++i) {
        const double y = ys[i];
        c.stroke(segment({3, y}, {21, y}), 1.6, kGreyDeep);
        thickLine(c, segment({3, y}, {at[i], y}), 2.2, vertical(y - 1.2, y + 1.2, fillLight, fill), Qt::RoundCap, 0.8);
        body(c, box(at[i] - 2, y - 3, 4, 6, 1.2), vertical(y - 3, y + 3, handleLight, handle), 1.1);
    }
}

void drawAdvanced(CIconCanvas& c)
{
    sliders(c, kLight, kBlue, kPale, kLight, {15.5, 8, 12.5});
}

void drawAllFilters(CIconCanvas& c)
{
    const double s = 8.6, a = 2.6, b = 12.8;
    body(c, box(a, a, s, s, 1.8), blue(a, a + s));
    body(c, box(b, a, s, s, 1.8), amber(a, a + s));
    body(c, box(a, b, s, s, 1.8), amber(b, b + s));
    body(c, box(b, b, s, s, 1.8), blue(b, b + s));
    // What the tiles hold: sharpness, light, a drop of colour, contrast.
    c.fill(polygon({{a + s / 2, a + 1.7}, {a + s - 1.7, a + s - 1.8}, {a + 1.7, a + s - 1.8}}), kWhite);
    c.fill(circle(b + s / 2, a + s / 2, 2.2), kWhite);
    c.fill(drop(a + s / 2, b + s / 2 + 0.9, 2.2, b + 1.4), kWhite);
    c.fill(pie(b + s / 2, b + s / 2, 2.8, -90, 180), kWhite);
    c.stroke(circle(b + s / 2, b + s / 2, 2.8), 1.0, kWhite);
}

void drawFavourite(CIconCanvas& c)
{
    const QPainterPath s = star(12, 13, 10, 4.3, 5);
    c.fill(s, amber(3, 21));
    c.stroke(s, kLine, kInk, Qt::RoundCap, Qt::RoundJoin);
}

enum class BatchState { Neutral, On, Off };

void drawBatch(CIconCanvas& c, BatchState state)
{
    const bool off = state == BatchState::Off;
    const QRgb frame = off ? kGreyPale : kPale;
    body(c, box(8.5, 2.5, 13, 10, 1.2), frame);
    body(c, box(5.75, 5.25, 13, 10, 1.2), frame);
    const QPainterPath front = box(3, 8, 13, 10, 1.2);
    c.fill(front, off ? vertical(8, 18, kGreyPale, kGreyLight) : vertical(8, 18, kPale, kLight));
    c.setClip(front);
    c.fill(polygon({{3, 18}, {7.5, 12}, {10, 15}, {12, 13}, {16, 18}}), off ? kGrey : kDeep);
    c.fill(circle(12.5, 10.9, 1.4), off ? kGreyDeep : kAmber);
    c.clearClip();
    c.stroke(front, kLine, kInk);
    if (state != BatchState::Neutral)
        stateBadge(c, state == BatchState::On);
}

void drawHelp(CIconCanvas& c)
{
    body(c, circle(12, 12, 9.8), blue(2, 22), 1.4);
    QPainterPath q = arc(12, 9.4, 3.2, 165, -225);
    q.lineTo(12, 13.2);
    q.lineTo(12, 14.6);
    c.stroke(q, 2.5, kWhite, Qt::FlatCap, Qt::RoundJoin);
    c.fill(circle(12, 17.6, 1.55), kWhite);
}

// The maker's mark: an eye; the large one, for the about dialogs, sits in a
// ring and shows the fibres of the iris. Drawn from the 24-pixel design.
void drawEye(CIconCanvas& c, bool large)
{
    const double k = c.size() / 24.0;
    // The large eye is drawn smaller inside its ring.
    const double e = large ? 0.82 : 1.0;
    const auto at = [k, e](double x, double y) { return QPointF((12 + (x - 12) * e) * k, (12 + (y - 12) * e) * k); };
    const auto len = [k, e](double v) { return v * k * e; };
    if (large) {
        c.fill(circle(12 * k, 12 * k, 11.9 * k).subtracted(circle(12 * k, 12 * k, 10.3 * k)), blue(0, 24 * k));
        c.stroke(circle(12 * k, 12 * k, 11.9 * k), 0.12 * k, kInk);
        c.stroke(circle(12 * k, 12 * k, 10.3 * k), 0.12 * k, kInk);
    }
    QPainterPath almond;
    almond.moveTo(at(1.5, 12));
    almond.cubicTo(at(6, 4.2), at(18, 4.2), at(22.5, 12));
    almond.cubicTo(at(18, 19.8), at(6, 19.8), at(1.5, 12));
    almond.closeSubpath();
    c.fill(almond, vertical(5 * k, 19 * k, kWhite, kPale));
    c.setClip(almond);
    const QPointF centre = at(12, 12);
    c.fill(circle(centre.x(), centre.y(), len(5.4)),
           Paint::radial(centre, len(5.4), at(10.8, 10.6), {{0, kLight}, {0.55, kBlue}, {1, kInk}}));
    if (large) {
        for (int i = 0; i < 36; ++i)
            c.stroke(segment(polar(centre.x(), centre.y(), len(2.9), i * 10), polar(centre.x(), centre.y(), len(5.0), i * 10)),
                     0.9, withAlpha(kWhite, 70));
    }
    c.fill(circle(centre.x(), centre.y(), len(2.3)), kInk);
    const QPointF glint = at(13.6, 10.4);
    c.fill(circle(glint.x(), glint.y(), len(1.1)), withAlpha(kWhite, 235));
    if (large) {
        const QPointF small = at(10.3, 13.7);
        c.fill(circle(small.x(), small.y(), len(0.55)), withAlpha(kWhite, 170));
    }
    c.clearClip();
    c.stroke(almond, large ? len(1.0) : kLine, kInk);
}

// ---------------------------------------------------------------- presets

void drawPortrait(CIconCanvas& c)
{
    QPainterPath shoulders;
    shoulders.moveTo(3.5, 21.5);
    shoulders.cubicTo(3.5, 15.2, 7.5, 13.4, 12, 13.4);
    shoulders.cubicTo(16.5, 13.4, 20.5, 15.2, 20.5, 21.5);
    shoulders.closeSubpath();
    body(c, shoulders, blue(13, 22));
    const QPainterPath head = circle(12, 7.8, 4.6);
    halo(c, head, 0.6);
    body(c, head, blue(3, 12.5));
}

void drawLandscape(CIconCanvas& c)
{
    body(c, circle(17.2, 6.4, 3.0), amber(3.4, 9.4));
    const QPainterPath hills = polygon({{1.5, 20.5}, {8.5, 8.5}, {12.5, 14}, {15.5, 10.5}, {22.5, 20.5}});
    c.fill(hills, blue(8.5, 20.5));
    c.setClip(hills);
    c.fill(polygon({{8.5, 8.5}, {11.4, 13.5}, {10, 12.6}, {8.7, 13.8}, {7.3, 12.7}, {5.6, 13.5}}), kPale);
    c.clearClip();
    c.stroke(hills, kLine, kInk);
}

void drawMacro(CIconCanvas& c)
{
    thickLine(c, segment({12, 14}, {12, 21.6}), 1.6, kDeep, Qt::FlatCap, 0.8);
    QPainterPath leaf;
    leaf.moveTo(12, 21);
    leaf.cubicTo(12.4, 17.6, 14.8, 15.8, 18.6, 15.6);
    leaf.cubicTo(18.2, 19, 15.6, 21, 12, 21);
    leaf.closeSubpath();
    body(c, leaf, vertical(15.5, 21, kBlue, kDeep), 1.1);
    QPainterPath leftLeaf;
    leftLeaf.moveTo(12, 20);
    leftLeaf.cubicTo(11.6, 17.8, 9.6, 16.6, 6.6, 16.6);
    leftLeaf.cubicTo(7.2, 19, 9.2, 20, 12, 20);
    leftLeaf.closeSubpath();
    body(c, leftLeaf, vertical(16.5, 20, kBlue, kDeep), 1.1);
    QPainterPath bloom;
    bloom.moveTo(6.4, 3.6);
    bloom.lineTo(9.2, 6.8);
    bloom.lineTo(12, 2.6);
    bloom.lineTo(14.8, 6.8);
    bloom.lineTo(17.6, 3.6);
    bloom.lineTo(17.6, 9.4);
    bloom.cubicTo(17.6, 13, 15.2, 14.8, 12, 14.8);
    bloom.cubicTo(8.8, 14.8, 6.4, 13, 6.4, 9.4);
    bloom.closeSubpath();
    body(c, bloom, blue(3, 15));
    c.stroke(segment({12, 7.4}, {12, 13.4}), 1.0, withAlpha(kInk, 140), Qt::RoundCap);
}

// ---------------------------------------------------------------- tools

void drawCheck(CIconCanvas& c)
{
    thickLine(c, polyline({{4.4, 12.6}, {9.4, 17.6}, {19.6, 6.4}}), 3.8, vertical(6, 19, kGreenLight, kGreen));
}

void drawCross(CIconCanvas& c)
{
    QPainterPath x = segment({5.5, 5.5}, {18.5, 18.5});
    x.addPath(segment({18.5, 5.5}, {5.5, 18.5}));
    thickLine(c, x, 3.8, vertical(5, 19, kRedLight, kRed));
}

void drawAllSliders(CIconCanvas& c, bool on)
{
    if (on) {
        sliders(c, kGreenLight, kGreen, kWhite, kGreenLight, {18, 18, 18});
        return;
    }
    sliders(c, kGreyLight, kGrey, kGreyPale, kGreyLight, {6, 6, 6});
    thickLine(c, segment({4.5, 20.5}, {19.5, 3.5}), 2.4, vertical(3, 21, kRedLight, kRed), Qt::RoundCap, 1.0);
}

void drawArrow(CIconCanvas& c, bool down)
{
    const auto y = [down](double v) { return down ? v : 24 - v; };
    const QPainterPath a = polygon({{8.8, y(3.2)}, {15.2, y(3.2)}, {15.2, y(10.6)}, {19.8, y(10.6)},
                                    {12, y(20.8)}, {4.2, y(10.6)}, {8.8, y(10.6)}});
    c.fill(a, blue(down ? 3 : 21, down ? 21 : 3));
    c.stroke(a, kLine, kInk, Qt::FlatCap, Qt::MiterJoin);
}

void drawTrash(CIconCanvas& c)
{
    const QPainterPath bin = polygon({{6.2, 8}, {17.8, 8}, {16.6, 21.2}, {7.4, 21.2}});
    body(c, bin, blue(8, 21));
    for (double x : {9.6, 12.0, 14.4})
        c.stroke(segment({x, 10.6}, {x, 18.6}), 1.2, kPale, Qt::RoundCap);
    body(c, box(9.5, 2.6, 5, 3, 1), kLight, 1.1);
    body(c, box(4.2, 4.6, 15.6, 2.8, 1), blue(4.5, 7.5));
}

void drawDoubleArrow(CIconCanvas& c, bool left)
{
    const auto x = [left](double v) { return left ? v : 24 - v; };
    QPainterPath p = polyline({{x(11.6), 5}, {x(4.8), 12}, {x(11.6), 19}});
    p.addPath(polyline({{x(18.8), 5}, {x(12), 12}, {x(18.8), 19}}));
    thickLine(c, p, 3.2, blue(5, 19), Qt::RoundCap);
}

void monitor(CIconCanvas& c, double x, double w)
{
    body(c, polygon({{x + w / 2 - 1.6, 15.5}, {x + w / 2 + 1.6, 15.5}, {x + w / 2 + 2.4, 19.6}, {x + w / 2 - 2.4, 19.6}}),
         kGreyLight, 1.1);
    body(c, box(x, 4, w, 12, 1.4), vertical(4, 16, kBlue, kDeep));
    c.fill(box(x + 1.6, 5.6, w - 3.2, 8.8, 0.6), vertical(5.6, 14.4, kPale, kLight));
}

void drawScreens(CIconCanvas& c, bool dual)
{
    if (dual) {
        monitor(c, 1.5, 10);
        monitor(c, 12.5, 10);
    } else {
        monitor(c, 2.5, 19);
    }
}

// A picture split down the middle: the original in grey, the result in
// colour.
void drawBeforeAfter(CIconCanvas& c)
{
    const QPainterPath frame = box(2.5, 4, 19, 16, 1.4);
    c.setClip(box(2, 3.5, 10, 17));
    c.fill(frame, vertical(4, 20, kGreyPale, kGrey));
    c.setClip(box(12, 3.5, 10, 17));
    c.fill(frame, vertical(4, 20, kAmberLight, kAmber));
    c.clearClip();
    c.stroke(segment({12, 4}, {12, 20}), 1.1, kInk, Qt::FlatCap);
    c.stroke(frame, kLine, kInk);
}

void drawRefresh(CIconCanvas& c)
{
    // Clockwise from the right round to the top, where the head points on
    // to the right.
    const double cx = 11.4, cy = 12.8, r = 7.4, start = 20, sweep = -290;
    const QPainterPath bend = arc(cx, cy, r, start, sweep);
    const QPainterPath line = CIconCanvas::strokeShape(bend, 3.0, Qt::FlatCap);
    const QPointF end = polar(cx, cy, r, start + sweep);
    const QPointF tip = end + QPointF(5.6, 0);
    const QPointF outer = end + QPointF(0, -4.4);
    const QPointF inner = end + QPointF(0, 4.4);
    const QPainterPath head = polygon({tip, outer, inner});
    const QPainterPath arrow = line.united(head).simplified();
    c.fill(arrow, blue(4, 21));
    c.stroke(arrow, kLine, kInk, Qt::FlatCap, Qt::RoundJoin);
}

void drawStop(CIconCanvas& c)
{
    QPainterPath oct;
    for (int i = 0; i < 8; ++i) {
        const QPointF q = polar(12, 12, 10, 22.5 + i * 45);
        if (i == 0)
            oct.moveTo(q);
        else
            oct.lineTo(q);
    }
    oct.closeSubpath();
    body(c, oct, vertical(2, 22, kRedLight, kRed), 1.3);
    c.fill(box(6.2, 10.3, 11.6, 3.4, 0.8), kWhite);
}

void drawSave(CIconCanvas& c)
{
    const QPainterPath disk = polygon({{3, 3}, {18, 3}, {21, 6}, {21, 21}, {3, 21}});
    body(c, disk, blue(3, 21));
    body(c, box(7, 3, 9.5, 6.4), kPale, 1.1);
    c.fill(box(12.6, 4.2, 2.2, 3.8), kDeep);
    body(c, box(6, 12.6, 12, 8.4, 0.8), kWhite, 1.1);
    c.stroke(segment({8.2, 15.4}, {15.8, 15.4}), 1.0, kLight, Qt::FlatCap);
    c.stroke(segment({8.2, 18.2}, {15.8, 18.2}), 1.0, kLight, Qt::FlatCap);
}

void drawUndo(CIconCanvas& c)
{
    QPainterPath tail;
    tail.moveTo(8.6, 9.2);
    tail.lineTo(13.2, 9.2);
    tail.cubicTo(17.6, 9.2, 20.4, 12, 20.4, 15.2);
    tail.cubicTo(20.4, 18.4, 17.8, 20.6, 14.6, 20.6);
    tail.lineTo(11.5, 20.6);
    const QPainterPath line = CIconCanvas::strokeShape(tail, 3.2, Qt::RoundCap);
    const QPainterPath head = polygon({{2.8, 9.2}, {9.6, 3.4}, {9.6, 15}});
    const QPainterPath arrow = line.united(head).simplified();
    c.fill(arrow, blue(3, 21));
    c.stroke(arrow, kLine, kInk, Qt::FlatCap, Qt::RoundJoin);
}

void drawZoom(CIconCanvas& c, bool in)
{
    thickLine(c, segment({14.6, 14.6}, {20.2, 20.2}), 3.6, vertical(14, 21, kDeep, kInk));
    const QPainterPath lens = circle(9.8, 9.8, 6.6);
    c.fill(lens, Paint::radial({9.8, 9.8}, 6.6, {7.8, 7.6}, {{0, kWhite}, {1, kPale}}));
    c.stroke(lens, 2.2, blue(3, 17));
    c.stroke(circle(9.8, 9.8, 7.7), 0.9, kInk);
    c.stroke(circle(9.8, 9.8, 5.5), 0.7, kInk);
    c.stroke(segment({6.8, 9.8}, {12.8, 9.8}), 1.9, kDeep, Qt::FlatCap);
    if (in)
        c.stroke(segment({9.8, 6.8}, {9.8, 12.8}), 1.9, kDeep, Qt::FlatCap);
}

// ---------------------------------------------------------------- filters

void drawSharpen(CIconCanvas& c)
{
    const QPointF apex(10.4, 3), left(2, 20.8), right(18.8, 20.8), foot(10.4, 20.8);
    c.fill(polygon({apex, left, foot}), vertical(3, 21, kLight, kBlue));
    c.fill(polygon({apex, foot, right}), vertical(3, 21, kBlue, kInk));
    c.stroke(polygon({apex, left, right}), kLine, kInk, Qt::FlatCap, Qt::RoundJoin);
    sparkle(c, 19.4, 5, 4.4);
}

void drawSmartBlur(CIconCanvas& c)
{
    const double cx = 10.8, cy = 13.2, r = 9.6;
    c.fill(circle(cx, cy, r), Paint::radial({cx, cy}, r, {cx, cy},
                                            {{0, kDeep}, {0.3, kBlue}, {0.62, withAlpha(kLight, 200)},
                                             {1, withAlpha(kLight, 0)}}));
    sparkle(c, 19.4, 5, 4.4);
}

void drawFlash(CIconCanvas& c)
{
    const QPainterPath bolt = polygon({{14.2, 1.8}, {4.6, 13.4}, {10.8, 13.4}, {8.6, 22.2}, {19.4, 9.6},
                                       {13.2, 9.6}, {16.8, 1.8}});
    c.fill(bolt, amber(2, 22));
    c.stroke(bolt, kLine, kInk, Qt::FlatCap, Qt::RoundJoin);
}

void drawBulb(CIconCanvas& c)
{
    const double cx = 12, cy = 9.2, r = 6.4;
    for (double deg : {0.0, 45.0, 90.0, 135.0, 180.0}) {
        thickLine(c, segment(polar(cx, cy, r + 2.0, deg), polar(cx, cy, r + 3.6, deg)), 1.6, kAmber, Qt::RoundCap,
                  0.9);
    }
    const QPainterPath glass =
        circle(cx, cy, r).united(polygon({{cx - 4.2, 12.6}, {cx + 4.2, 12.6}, {cx + 3, 16.4}, {cx - 3, 16.4}})).simplified();
    halo(c, glass, 0.8);
    body(c, glass, Paint::radial({cx, cy}, r + 2, {cx - 1.4, cy - 1.8}, {{0, kWhite}, {0.35, kAmberLight}, {1, kAmber}}));
    c.stroke(polyline({{cx - 2, 14.4}, {cx - 2, 11}, {cx - 1, 9.6}, {cx, 11}, {cx + 1, 9.6}, {cx + 2, 11}, {cx + 2, 14.4}}),
             0.9, withAlpha(kInk, 170), Qt::RoundCap, Qt::RoundJoin);
    body(c, box(cx - 3.2, 16.4, 6.4, 3.6, 0.8), blue(16.4, 20), 1.1);
    c.stroke(segment({cx - 3, 18.2}, {cx + 3, 18.2}), 0.8, kInk, Qt::FlatCap);
    body(c, box(cx - 1.6, 20, 3.2, 1.8, 0.8), kDeep, 1.0);
}

void drawSun(CIconCanvas& c)
{
    const double cx = 10.6, cy = 13.4;
    for (int i = 0; i < 8; ++i) {
        const double deg = i * 45;
        thickLine(c, segment(polar(cx, cy, 6.6, deg), polar(cx, cy, 8.6, deg)), 1.8, kAmber, Qt::RoundCap, 0.9);
    }
    body(c, circle(cx, cy, 4.6), Paint::radial({cx, cy}, 4.6, {cx - 1.4, cy - 1.6}, {{0, kAmberLight}, {1, kAmber}}));
    sparkle(c, 19.6, 4.6, 4.2);
}

void drawGamma(CIconCanvas& c)
{
    const QPainterPath frame = box(2.5, 5, 16, 16, 1.6);
    body(c, frame, vertical(5, 21, kWhite, kPale));
    c.setClip(frame);
    c.stroke(segment({2.5, 21}, {18.5, 5}), 0.9, kLight, Qt::FlatCap);
    QPainterPath curve;
    curve.moveTo(3.6, 19.9);
    curve.cubicTo(4.6, 11.2, 9.4, 6.4, 17.4, 6.1);
    c.stroke(curve, 3.0, kInk, Qt::RoundCap);
    c.stroke(curve, 1.6, kBlue, Qt::RoundCap);
    c.clearClip();
    c.stroke(frame, kLine, kInk);
    sparkle(c, 19.6, 4.6, 4.2);
}

void drawSpots(CIconCanvas& c)
{
    const QPainterPath tile = box(2.5, 2.5, 19, 19, 3);
    c.fill(tile, blue(2.5, 21.5));
    c.setClip(tile);
    for (QPointF p : {QPointF(7, 7.2), QPointF(16.4, 9.4), QPointF(9.6, 16.6), QPointF(17, 17.4)})
        c.fill(circle(p.x(), p.y(), 1.8), qRgb(0x0c, 0x10, 0x18));
    for (QPointF p : {QPointF(12.6, 5.8), QPointF(5.8, 12.6), QPointF(13.2, 12.4), QPointF(6.4, 18.6)}) {
        c.fill(circle(p.x(), p.y(), 1.8), kWhite);
    }
    c.clearClip();
    c.stroke(tile, kLine, kInk);
}

void drawNoise(CIconCanvas& c)
{
    const QPainterPath tile = box(2.5, 2.5, 19, 19, 3);
    c.setClip(tile);
    const QRgb shades[4] = {kPale, kLight, kBlue, kDeep};
    uint32_t seed = 0x5e3a40u;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            seed = seed * 1664525u + 1013904223u;
            c.fill(box(2.5 + x * 1.9, 2.5 + y * 1.9, 1.9, 1.9), shades[(seed >> 24) & 3]);
        }
    c.clearClip();
    c.stroke(tile, kLine, kInk);
}

void drawMoire(CIconCanvas& c)
{
    const QPainterPath tile = box(2.5, 2.5, 19, 19, 3);
    c.fill(tile, kPale);
    c.setClip(tile);
    for (int i = 1; i < 14; ++i) {
        c.stroke(circle(-1, 12, i * 2.1), 0.9, kDeep);
        c.stroke(circle(25, 12, i * 2.1), 0.9, withAlpha(kBlue, 200));
    }
    c.clearClip();
    c.stroke(tile, kLine, kInk);
}

void drawThermometer(CIconCanvas& c)
{
    const double cx = 10.6;
    const QPainterPath glass = box(cx - 2.8, 2, 5.6, 15, 2.8).united(circle(cx, 17.6, 4.4)).simplified();
    body(c, glass, vertical(2, 22, kWhite, kPale));
    c.fill(box(cx - 1.1, 7.4, 2.2, 10), vertical(7, 17, kRedLight, kRed));
    c.fill(circle(cx, 17.6, 2.8), Paint::radial({cx, 17.6}, 2.8, {cx - 0.9, 16.8}, {{0, kRedLight}, {1, kRed}}));
    for (double y : {4.6, 7.6, 10.6, 13.6})
        c.stroke(segment({15.2, y}, {y == 4.6 || y == 10.6 ? 19.4 : 17.6, y}), 1.4, kBlue, Qt::FlatCap);
}

// One lens filter: tinted glass, which lets what is behind show through,
// in a rim.
void lensFilter(CIconCanvas& c, double cx, double cy, double r, QRgb light, QRgb tint)
{
    const double rim = 2.2;
    c.erase(circle(cx, cy, r + rim / 2 + 0.9).subtracted(circle(cx, cy, r - rim / 2)));
    c.fill(circle(cx, cy, r), Paint::linear({cx - r, cy - r}, {cx + r, cy + r},
                                            {{0, withAlpha(light, 150)}, {1, withAlpha(tint, 200)}}));
    c.stroke(segment(polar(cx, cy, r - 2.4, 160), polar(cx, cy, r - 2.4, 110)), 1.3, withAlpha(kWhite, 220));
    c.stroke(circle(cx, cy, r), rim, vertical(cy - r, cy + r, kLight, kDeep));
    c.stroke(circle(cx, cy, r + rim / 2), 0.8, kInk);
    c.stroke(circle(cx, cy, r - rim / 2), 0.8, kInk);
}

// Two tinted lens filters, the front one over the back one.
void drawColorFilter(CIconCanvas& c)
{
    lensFilter(c, 9.0, 9.0, 6.6, qRgb(0xff, 0xb0, 0xc4), qRgb(0xd8, 0x36, 0x6a));
    lensFilter(c, 15.0, 15.0, 6.6, kAmberLight, kAmber);
}

// ---------------------------------------------------------------- orbs

struct OrbColors
{
    QRgb light, base, dark;
};

void drawOrb(CIconCanvas& c, const std::vector<OrbColors>& parts)
{
    const double cx = 12, cy = 12, r = 9.4;
    const double sweep = 360.0 / parts.size();
    for (size_t i = 0; i < parts.size(); ++i) {
        const Paint shade = Paint::radial({cx, cy}, r, {cx - 3, cy - 3.4},
                                          {{0, parts[i].light}, {0.5, parts[i].base}, {1, parts[i].dark}});
        if (parts.size() == 1)
            c.fill(circle(cx, cy, r), shade);
        else
            c.fill(pie(cx, cy, r + 0.5, 90 + i * sweep, sweep), shade);
    }
    c.erase(circle(cx, cy, 40).subtracted(circle(cx, cy, r)));
    c.fill(circle(cx - 2.6, cy - 3.6, 3.6),
           Paint::radial({cx - 2.6, cy - 3.6}, 3.6, {cx - 2.6, cy - 3.6},
                         {{0, withAlpha(kWhite, 220)}, {1, withAlpha(kWhite, 0)}}));
    c.stroke(circle(cx, cy, r), 1.0, parts.size() == 1 ? parts[0].dark : kInk);
}

const OrbColors kOrbRed{qRgb(0xff, 0xa6, 0x96), qRgb(0xe2, 0x2a, 0x1c), qRgb(0x7a, 0x0e, 0x06)};
const OrbColors kOrbGreen{qRgb(0xa6, 0xf5, 0xa0), qRgb(0x1f, 0xb8, 0x3a), qRgb(0x0a, 0x5a, 0x18)};
const OrbColors kOrbBlue{qRgb(0xa8, 0xc8, 0xff), qRgb(0x22, 0x5c, 0xe8), qRgb(0x0a, 0x22, 0x7a)};

// ---------------------------------------------------------------- the set

std::function<QImage()> icon(std::function<void(CIconCanvas&)> draw)
{
    return [draw] {
        CIconCanvas c(kIconSize, kIconSamples);
        draw(c);
        return c.image();
    };
}

std::function<QImage()> pro(void (*draw)(CIconCanvas&))
{
    return icon([draw](CIconCanvas& c) {
        draw(c);
        proBadge(c);
    });
}

std::vector<IconImage> makeIconImages()
{
    return {
        // The main window's column of modes.
        {"main/automatic.png", {"Main UI/Automatic01_24x24.png", "Mode_Automatic.png"}, icon(drawWand)},
        {"main/levels.png", {"Main UI/Levels01_24x24.png"}, icon([](CIconCanvas& c) { drawLevels(c, false); })},
        {"main/contrast.png", {"Main UI/Contrast01_24x24.png"}, icon([](CIconCanvas& c) { drawContrast(c, false); })},
        {"main/auto-color.png", {"Main UI/AutoColor02_24x24.png", "All Filters/AutoColor02_24x24.png"},
         icon(drawAutoColor)},
        {"main/saturation.png", {"Main UI/Saturation_24x24.png", "All Filters/Saturation_24x24.png"},
         icon(drawSaturation)},
        {"main/adjustments.png", {"Main UI/Adjustment01_24x24.png"}, icon(drawDial)},
        {"main/advanced.png", {"Main UI/Advanced01_24x24.png", "Mode_Advanced.png"}, icon(drawAdvanced)},
        {"main/all-filters.png", {"Main UI/AllFIlters01_24x24.png"}, icon(drawAllFilters)},
        {"main/favourites.png", {"Main UI/Favorits_24x24.png"}, icon(drawFavourite)},
        {"main/batch.png", {"Main UI/Batch01_24x24.png"}, icon([](CIconCanvas& c) { drawBatch(c, BatchState::Neutral); })},
        {"main/batch-on.png", {"Main UI/Batch01_On_24x24.png"}, icon([](CIconCanvas& c) { drawBatch(c, BatchState::On); })},
        {"main/batch-off.png", {"Main UI/Batch01_Off_24x24.png"}, icon([](CIconCanvas& c) { drawBatch(c, BatchState::Off); })},
        {"main/help.png", {"Main UI/Help_24x24.png"}, icon(drawHelp)},
        {"main/norvane.png", {"Main UI/Norvane01_24x24.png"}, icon([](CIconCanvas& c) { drawEye(c, false); })},
        // The individual-filter menu.
        {"filters/sharpen.png", {"All Filters/Sharpen_24x24.png"}, icon(drawSharpen)},
        {"filters/smart-blur.png", {"All Filters/SmartSharpen_24x24.png"}, icon(drawSmartBlur)},
        {"filters/digital-flash.png", {"All Filters/Flash_Icon._24x24.png"}, icon(drawFlash)},
        {"filters/illumination.png", {"All Filters/Ilumination_Bulb01_24x24.png"}, icon(drawBulb)},
        {"filters/smart-contrast.png", {"All Filters/SmartContrast01_24x24.png"},
         icon([](CIconCanvas& c) { drawContrast(c, true); })},
        {"filters/smart-brightness.png", {"All Filters/SmartBrightness_24x24.png"}, icon(drawSun)},
        {"filters/smart-gamma.png", {"All Filters/SmartGamma 24x24.png"}, icon(drawGamma)},
        {"filters/smart-levels.png", {"All Filters/SmartLevels01_24x24.png"},
         icon([](CIconCanvas& c) { drawLevels(c, true); })},
        {"filters/bw-spots.png", {"All Filters/BW Noise 24x24.png"}, icon(drawSpots)},
        {"filters/noise.png", {"All Filters/Noise 24x24.png"}, icon(drawNoise)},
        {"filters/moire.png", {"All Filters/Moire 24x24.png"}, icon(drawMoire)},
        {"filters/temperature.png", {"All Filters/Temperature1_24x24.png"}, icon(drawThermometer)},
        {"filters/color-filter.png", {"All Filters/Filter_24x24.png"}, icon(drawColorFilter)},
        // The preset list: one picture per factory family.
        {"modes/automatic-pro.png", {"Mode_AutomaticPro.png"}, pro(drawWand)},
        {"modes/portrait.png", {"Mode_Portrait.png"}, icon(drawPortrait)},
        {"modes/portrait-pro.png", {"Mode_PortraitPro.png"}, pro(drawPortrait)},
        {"modes/landscape.png", {"Mode_Landscape.png"}, icon(drawLandscape)},
        {"modes/landscape-pro.png", {"Mode_LandscapePro.png"}, pro(drawLandscape)},
        {"modes/macro.png", {"Mode_Macro.png"}, icon(drawMacro)},
        {"modes/macro-pro.png", {"Mode_MacroPro.png"}, pro(drawMacro)},
        // The processing window's tools.
        {"tools/ok.png", {"Tools/Misc_OK.png"}, icon(drawCheck)},
        {"tools/cancel.png", {"Tools/Misc_Cancel.png"}, icon(drawCross)},
        {"tools/refresh.png", {"Tools/Tool_Refresh.png"}, icon(drawRefresh)},
        {"tools/stop.png", {"Tools/Tool_Stop.png"}, icon(drawStop)},
        {"tools/zoom-in.png", {"Tools/Tool_ZoomIn.png"}, icon([](CIconCanvas& c) { drawZoom(c, true); })},
        {"tools/zoom-out.png", {"Tools/Tool_ZoomOut.png"}, icon([](CIconCanvas& c) { drawZoom(c, false); })},
        {"tools/all-sliders-on.png", {"Tools/Tool_AllSlidersOn.png"}, icon([](CIconCanvas& c) { drawAllSliders(c, true); })},
        {"tools/all-sliders-off.png", {"Tools/Tool_AllSlidersOff.png"},
         icon([](CIconCanvas& c) { drawAllSliders(c, false); })},
        {"tools/dual-screen.png", {"Tools/Tool_DualScreen.png"}, icon([](CIconCanvas& c) { drawScreens(c, true); })},
        {"tools/single-screen.png", {"Tools/Tool_SingleScreen.png"}, icon([](CIconCanvas& c) { drawScreens(c, false); })},
        {"tools/before-after.png", {"Tools/Tool_BeforeAfter.png"}, icon(drawBeforeAfter)},
        {"tools/undo.png", {"Tools/Tool_Undo.png"}, icon(drawUndo)},
        {"tools/save.png", {"Tools/Tool_Save.png"}, icon(drawSave)},
        {"tools/delete.png", {"Tools/Tool_Delete.png"}, icon(drawTrash)},
        {"tools/arrow-down.png", {"Tools/Tool_ArrowDow.png"}, icon([](CIconCanvas& c) { drawArrow(c, true); })},
        {"tools/arrow-up.png", {"Tools/Tool_ArrowUp.png"}, icon([](CIconCanvas& c) { drawArrow(c, false); })},
        {"tools/double-arrows-left.png", {"Tools/Tool_DoubleArrows_Left.png"},
         icon([](CIconCanvas& c) { drawDoubleArrow(c, true); })},
        {"tools/double-arrows-right.png", {"Tools/Tool_DoubleArrows_Right.png"},
         icon([](CIconCanvas& c) { drawDoubleArrow(c, false); })},
        // The Final Touch pane's channel tabs.
        {"orbs/red.png", {"Advanced UI/Orb_Red.png"}, icon([](CIconCanvas& c) { drawOrb(c, {kOrbRed}); })},
        {"orbs/green.png", {"Advanced UI/Orb_Green.png"}, icon([](CIconCanvas& c) { drawOrb(c, {kOrbGreen}); })},
        {"orbs/blue.png", {"Advanced UI/Orb_Blue.png"}, icon([](CIconCanvas& c) { drawOrb(c, {kOrbBlue}); })},
        {"orbs/rgb.png", {"Advanced UI/Orb_RGB.png"},
         icon([](CIconCanvas& c) { drawOrb(c, {kOrbRed, kOrbGreen, kOrbBlue}); })},
        // Larger images.
        {"logo/eye-big.png", {"Logo_EyeBig.png"},
         [] {
             CIconCanvas c(kLogoSize, kLogoSamples);
             drawEye(c, true);
             return c.image();
         }},
        {"misc/color-picker.png", {"Advanced UI/Misc_ColorPicker.png"}, makeColorPickerPalette},
    };
}

} // namespace

const std::vector<IconImage>& iconImages()
{
    static const std::vector<IconImage> images = makeIconImages();
    return images;
}
