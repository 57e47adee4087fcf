/*
 * Paints a bordered gradient strip with a step bar and a thinner percentage bar over its lower
 * edge. The setters store the figures and ask for a repaint; paintEvent then gets each bar's end
 * from barEnd and cuts it to the area inside the border.
 */
#include "gui/CSemaroStatusIndicator.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace {
const int kHeight = 18;
const QColor kBackgroundTop(150, 150, 155);
const QColor kBackgroundBottom(245, 245, 255);
const QColor kStepTop(200, 215, 255);
const QColor kStepBottom(120, 125, 160);
const QColor kPercentageColor(100, 240, 40);
// The percentage bar covers the lower part of the step bar, so both show.
const int kPercentageBarHeight = 5;

// part / whole of the width, held to 0..width; a whole of 0 or less is no bar.
int barEnd(int width, long long part, long long whole)
{
    if (whole <= 0 || part <= 0)
        return 0;
    // Multiplying before dividing keeps the fraction: 3 of 8 at width 200 gives 600 / 8 = 75. The
    // long long product cannot overflow for int figures.
    return static_cast<int>(std::min<long long>(width, width * std::min(part, whole) / whole));
}
}

CSemaroStatusIndicator::CSemaroStatusIndicator(QWidget* parent)
    : QWidget(parent), mStepName(tr("Progress"))
{
    setFixedHeight(kHeight);
}

int CSemaroStatusIndicator::stepBarEnd() const
{
    return barEnd(width(), mStep, mTotalSteps);
}

int CSemaroStatusIndicator::percentageBarEnd() const
{
    return barEnd(width(), mPercentage, 100);
}

void CSemaroStatusIndicator::setStep(int step, int total, const QString& name)
{
    mStep = step;
    mTotalSteps = total;
    if (!name.isEmpty())
        mStepName = name;
    update();
}

void CSemaroStatusIndicator::setStep(int step, int total)
{
    setStep(step, total, QString());
}

void CSemaroStatusIndicator::setPercentage(int percentage)
{
    mPercentage = percentage;
    update();
}

void CSemaroStatusIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect frame = rect();
    // Bars stay inside the border.
    const QRect inner = frame.adjusted(1, 1, -1, -1);

    QLinearGradient background(frame.topLeft(), frame.bottomLeft());
    background.setColorAt(0, kBackgroundTop);
    background.setColorAt(1, kBackgroundBottom);
    painter.fillRect(frame, background);

    // Ends are exclusive, while QRect::right() is the last pixel inside, hence the + 1. At width
    // 100 a full bar is cut from 100 to 99 and fills pixels 1 to 98.
    const int stepEnd = std::min(stepBarEnd(), inner.right() + 1);
    if (stepEnd > inner.left()) {
        QLinearGradient bar(inner.topLeft(), inner.bottomLeft());
        bar.setColorAt(0, kStepTop);
        bar.setColorAt(1, kStepBottom);
        painter.fillRect(QRect(inner.left(), inner.top(), stepEnd - inner.left(), inner.height()), bar);
    }

    const int percentageEnd = std::min(percentageBarEnd(), inner.right() + 1);
    if (percentageEnd > inner.left()) {
        const int height = std::min(kPercentageBarHeight, inner.height());
        // At height 18 the inner area ends at row 16, so the bar starts at 16 + 1 - 5 = 12 and
        // covers rows 12 to 16.
        painter.fillRect(QRect(inner.left(), inner.bottom() + 1 - height, percentageEnd - inner.left(), height),
                         kPercentageColor);
    }

    painter.setPen(Qt::darkGray);
    // A thin pen outlines one pixel beyond the rectangle's width and height, so it is shrunk to
    // keep the right and bottom edges visible.
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
}
