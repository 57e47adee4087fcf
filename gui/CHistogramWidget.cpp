#include "gui/CHistogramWidget.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {
constexpr int kWidth = 160;
constexpr int kHeight = 56;
// Black and white often fill bins of their own far above the rest: the
// height is set by the values between, and higher bins are cut off.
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
    setToolTip(tr("Histogram of the processed preview: brightness (grey) and the red, green and blue channels."));
}

QSize CHistogramWidget::sizeHint() const
{
    return QSize(kWidth, kHeight);
}

QSize CHistogramWidget::minimumSizeHint() const
{
    return QSize(kWidth / 2, kHeight / 2);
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
    const QRectF area = contentsRect();
    painter.fillRect(area, kBackground);
    const quint32 top = std::max<quint32>(1, mHistogram.largest(kFirstScaledValue, kLastScaledValue));
    if (mHistogram.isEmpty() || area.width() < 2 || area.height() < 2)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(area);

    const auto pointOf = [&](int value, quint32 count) {
        const double x = area.left() + area.width() * (value + 0.5) / CPreviewHistogram::kBins;
        const double h = std::min(1.0, double(count) / top) * (area.height() - 1);
        return QPointF(x, area.bottom() - h);
    };
    const auto curve = [&](CPreviewHistogram::Channel channel) {
        QPainterPath path(pointOf(0, mHistogram.count(channel, 0)));
        for (int v = 1; v < CPreviewHistogram::kBins; ++v)
            path.lineTo(pointOf(v, mHistogram.count(channel, v)));
        return path;
    };

    QPainterPath luma = curve(CPreviewHistogram::Luma);
    luma.lineTo(area.right(), area.bottom());
    luma.lineTo(area.left(), area.bottom());
    luma.closeSubpath();
    painter.fillPath(luma, kLumaFill);

    const CPreviewHistogram::Channel channels[] = {CPreviewHistogram::Red, CPreviewHistogram::Green,
                                                   CPreviewHistogram::Blue};
    for (int i = 0; i < 3; ++i) {
        painter.setPen(QPen(kChannelColors[i], 1));
        painter.drawPath(curve(channels[i]));
    }
}
