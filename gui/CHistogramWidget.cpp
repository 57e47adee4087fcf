#include "gui/CHistogramWidget.h"

#include <QPainter>

#include <algorithm>

namespace {
constexpr int kWidth = 192;
constexpr int kHeight = 64;
// Black and white, and a single channel's spike, often fill bins far above
// the rest: the height is set by luma over the values between, and higher
// bins are cut off.
constexpr int kFirstScaledValue = 1;
constexpr int kLastScaledValue = 254;

const QColor kBackground(32, 32, 32);
const QColor kLumaFill(170, 170, 170, 150);
const QColor kChannelColors[] = {QColor(235, 60, 60, 220), QColor(60, 200, 60, 220), QColor(80, 130, 255, 230)};
} // namespace

CHistogramWidget::CHistogramWidget(QWidget* parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    // Small, and no smaller: squeezed it would show nothing.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(tr("Histogram of the processed preview: brightness (grey) and the red, green and blue channels."));
}

QSize CHistogramWidget::sizeHint() const
{
    return QSize(kWidth, kHeight);
}

QSize CHistogramWidget::minimumSizeHint() const
{
    return sizeHint();
}

void CHistogramWidget::setHistogram(const CPreviewHistogram& histogram)
{
    mHistogram = histogram;
    update();
}

void CHistogramWidget::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect area = contentsRect();
    painter.fillRect(area, kBackground);
    const int columns = area.width();
    if (mHistogram.isEmpty() || columns < 2 || area.height() < 2)
        return;

    // Each column shows the mean of the bins it covers: narrower than 256
    // bins, a stretched picture's gaps would draw as a comb.
    const auto columnValue = [&](CPreviewHistogram::Channel channel, int column) {
        const int first = column * CPreviewHistogram::kBins / columns;
        const int end = std::max(first + 1, (column + 1) * CPreviewHistogram::kBins / columns);
        double sum = 0;
        for (int v = first; v < end; ++v)
            sum += mHistogram.count(channel, v);
        return sum / (end - first);
    };
    double top = 1;
    for (int c = 0; c < columns; ++c) {
        const int value = c * CPreviewHistogram::kBins / columns;
        if (value >= kFirstScaledValue && value <= kLastScaledValue)
            top = std::max(top, columnValue(CPreviewHistogram::Luma, c));
    }
    const auto curve = [&](CPreviewHistogram::Channel channel) {
        QPolygonF points;
        for (int c = 0; c < columns; ++c) {
            const double h = std::min(1.0, columnValue(channel, c) / top) * (area.height() - 1);
            points.append(QPointF(area.left() + c + 0.5, area.bottom() + 1 - h));
        }
        return points;
    };

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(area);
    QPolygonF luma = curve(CPreviewHistogram::Luma);
    luma.append(QPointF(area.right() + 1, area.bottom() + 1));
    luma.append(QPointF(area.left(), area.bottom() + 1));
    painter.setPen(Qt::NoPen);
    painter.setBrush(kLumaFill);
    painter.drawPolygon(luma);

    const CPreviewHistogram::Channel channels[] = {CPreviewHistogram::Red, CPreviewHistogram::Green,
                                                   CPreviewHistogram::Blue};
    painter.setBrush(Qt::NoBrush);
    for (int i = 0; i < 3; ++i) {
        painter.setPen(QPen(kChannelColors[i], 1));
        painter.drawPolyline(curve(channels[i]));
    }
}
