/*
 * Paints a flat slider and turns mouse positions into values. A left press starts a drag; press,
 * move and release all go through moveTo, which maps x onto the range, stores the value and emits
 * valueChanged. A drag ends with the release, or through endDrag when the widget is disabled or
 * hidden. The setters store without clamping, so paintEvent limits what it draws.
 */
#include "gui/CThinHorizontalSlider.h"

#include "Utility/Log.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

const QColor kTrackTop(255, 255, 255);
const QColor kTrackBottom(210, 210, 210);
const QColor kDisabledFill(200, 200, 200);
const QColor kLines(80, 80, 80);
const QColor kOutline(40, 40, 40);

// Rounds to the nearest integer. With t in 0 .. 1 the result stays between a and b, and so remains
// a valid colour component.
int mix(int a, int b, double t)
{
    return static_cast<int>(std::lround(a + (b - a) * t));
}

} // namespace

CThinHorizontalSlider::CThinHorizontalSlider(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize CThinHorizontalSlider::sizeHint() const
{
    return QSize(120, kHeight);
}

void CThinHorizontalSlider::setColorStops(const ColorStops& stops)
{
    mStops = stops;
    // colorAt walks the stops from the left and needs them ascending. The sort is stable, so two
    // stops at one position keep their given order, which decides the colour on either side of a
    // hard edge.
    std::stable_sort(mStops.begin(), mStops.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    update();
}

CThinHorizontalSlider::ColorStops CThinHorizontalSlider::colorStops() const
{
    return mStops;
}

void CThinHorizontalSlider::loadDefaultColors() const
{
    Log(2, "This slider is using loadDefaultColors, this is probably a programming error.");
    // Possible in a const method because mStops is mutable. A single stop given earlier is
    // replaced too, and the log line is not repeated at the next colorAt.
    mStops = {{0, QColor(0, 0, 0)}, {1000, QColor(244, 244, 244)}};
}

QColor CThinHorizontalSlider::colorAt(double value) const
{
    if (mStops.size() < 2)
        loadDefaultColors();
    if (!(value > mStops.front().first))   // also a non-number
        return mStops.front().second;
    if (value >= mStops.back().first)
        return mStops.back().second;
    // The value now lies strictly between the first and the last stop, so the loop ends at the
    // last index at the latest.
    int i = 1;
    while (mStops[i].first < value)
        ++i;
    const auto& [p0, c0] = mStops[i - 1];
    const auto& [p1, c1] = mStops[i];
    // With the default stops and a value of 250, t is 0.25 and each component becomes 61.
    const double t = p1 > p0 ? (value - p0) / (p1 - p0) : 1.0;
    return QColor(mix(c0.red(), c1.red(), t), mix(c0.green(), c1.green(), t), mix(c0.blue(), c1.blue(), t));
}

double CThinHorizontalSlider::value() const
{
    return mValue;
}

double CThinHorizontalSlider::minimum() const
{
    return mMinimum;
}

double CThinHorizontalSlider::maximum() const
{
    return mMaximum;
}

bool CThinHorizontalSlider::isPressed() const
{
    return mPressed;
}

void CThinHorizontalSlider::setMinimum(double minimum)
{
    mMinimum = minimum;
    update();
}

void CThinHorizontalSlider::setMaximum(double maximum)
{
    mMaximum = maximum;
    update();
}

void CThinHorizontalSlider::setValue(double value)
{
    mValue = value;
    update();
}

void CThinHorizontalSlider::moveTo(int x)
{
    const int w = width();
    if (w <= 1)
        return;   // no track to map a position onto
    // During a drag Qt also reports positions outside the widget; the clamp turns them into the
    // ends of the range. At a width of 101, x = 51 gives position 50 of 100, which is 500 in a
    // range of 0 .. 1000.
    const int position = std::clamp(x - 1, 0, w - 1);
    mValue = mMinimum + (mMaximum - mMinimum) * position / (w - 1);
    Q_EMIT valueChanged(mValue);
    update();
}

void CThinHorizontalSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Set before moveTo, so a slot on valueChanged already finds isPressed true.
    mPressed = true;
    setMouseTracking(true);
    moveTo(event->position().toPoint().x());
}

void CThinHorizontalSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (mPressed)
        moveTo(event->position().toPoint().x());
}

void CThinHorizontalSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !mPressed) {
        event->ignore();
        return;
    }
    // Cleared before moveTo, so the last valueChanged of a drag arrives with isPressed false and
    // can be told from those on the way.
    mPressed = false;
    setMouseTracking(false);
    moveTo(event->position().toPoint().x());
    update();
}

// A release that can no longer arrive (the slider was disabled or hidden
// mid-drag) must not leave the slider pressed: a pressed slider's block
// keeps every change to itself.
void CThinHorizontalSlider::endDrag()
{
    if (!mPressed)
        return;
    mPressed = false;
    setMouseTracking(false);
    update();
}

void CThinHorizontalSlider::changeEvent(QEvent* event)
{
    // EnabledChange also arrives when a parent is disabled, so that ends a drag as well.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        endDrag();
    QWidget::changeEvent(event);
}

void CThinHorizontalSlider::hideEvent(QHideEvent* event)
{
    endDrag();
    QWidget::hideEvent(event);
}

void CThinHorizontalSlider::paintEvent(QPaintEvent* /*event*/)
{
    const int w = width();
    const int h = height();
    if (w < 3 || h < 3)
        return;
    QPainter p(this);
    const QRect inner(1, 1, w - 2, h - 2);

    QLinearGradient track(0, inner.top(), 0, inner.bottom());
    track.setColorAt(0, kTrackTop);
    track.setColorAt(1, kTrackBottom);
    p.fillRect(inner, track);

    const double span = mMaximum - mMinimum;
    // An empty or reversed range draws no fill, which also avoids dividing by zero. At a width of
    // 120 the track has 118 pixels, and a share of 0.25 fills 30 of them.
    const double share = span > 0 ? std::clamp((mValue - mMinimum) / span, 0.0, 1.0) : 0.0;
    const int fill = static_cast<int>(std::lround(share * inner.width()));
    if (fill > 0) {
        // This attribute marks a widget disabled by itself; isEnabled would also be false inside a
        // disabled parent.
        const bool grey = testAttribute(Qt::WA_ForceDisabled);
        p.fillRect(QRect(inner.left(), inner.top(), fill, inner.height()), grey ? kDisabledFill : colorAt(mValue));
    }

    // The value's edge, and a shadow line under the track's top.
    p.setPen(kLines);
    // At a full fill the edge would land one pixel past the track, on the outline.
    const int edge = std::min(inner.left() + fill, inner.right());
    p.drawLine(edge, inner.top(), edge, inner.bottom());
    p.drawLine(inner.left(), inner.bottom(), inner.right(), inner.bottom());
    p.setPen(kOutline);
    p.drawRect(0, 0, w - 1, h - 1);
}
