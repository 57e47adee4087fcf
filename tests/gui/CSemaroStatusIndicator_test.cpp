#include "gui/CSemaroStatusIndicator.h"

#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

#include <climits>

namespace {

const QColor kPercentageColor(100, 240, 40);

// The step bar is the only part with a clear blue cast.
bool isStepBar(QRgb p)
{
    return qBlue(p) - qRed(p) > 25 && QColor(p) != kPercentageColor;
}

struct Case
{
    int step, total, percentage;
    int stepEnd, percentageEnd; // at a width of 200
};

TEST(CSemaroStatusIndicator, PaintsBothBarsAtTheirFigures)
{
    const Case cases[] = {
        {1, 4, 50, 50, 100},
        {0, 4, 0, 0, 0},
        {4, 4, 100, 200, 200},
        // No division by zero; a total of 0 or less is no step bar.
        {0, 0, 30, 0, 60},
        {3, -2, 10, 0, 20},
        // Figures past the ends stay inside the widget.
        {9, 4, 150, 200, 200},
        {-1, 4, -5, 0, 0},
        {INT_MAX, INT_MAX, INT_MAX, 200, 200},
    };
    CSemaroStatusIndicator indicator;
    indicator.resize(200, 18);
    for (const Case& c : cases) {
        SCOPED_TRACE("step " + std::to_string(c.step) + " of " + std::to_string(c.total) + ", "
                     + std::to_string(c.percentage) + " %");
        indicator.setStep(c.step, c.total);
        indicator.setPercentage(c.percentage);
        EXPECT_EQ(indicator.stepBarEnd(), c.stepEnd);
        EXPECT_EQ(indicator.percentageBarEnd(), c.percentageEnd);

        const QImage image = indicator.grab().toImage();
        ASSERT_EQ(image.size(), QSize(200, 18));
        const int top = 3, bottom = 15;
        // Sample a few pixels inside and outside each bar, clear of the border.
        for (int x : {2, c.stepEnd - 3, c.stepEnd + 3, 197}) {
            if (x < 2 || x > 197)
                continue;
            EXPECT_EQ(isStepBar(image.pixel(x, top)), x < c.stepEnd) << "x " << x;
        }
        for (int x : {2, c.percentageEnd - 3, c.percentageEnd + 3, 197}) {
            if (x < 2 || x > 197)
                continue;
            EXPECT_EQ(QColor(image.pixel(x, bottom)) == kPercentageColor, x < c.percentageEnd) << "x " << x;
        }
        EXPECT_EQ(QColor(image.pixel(0, 9)), QColor(Qt::darkGray));
        EXPECT_EQ(QColor(image.pixel(199, 9)), QColor(Qt::darkGray));
    }
}

TEST(CSemaroStatusIndicator, AnEmptyNameKeepsThePreviousOne)
{
    CSemaroStatusIndicator indicator;
    EXPECT_EQ(indicator.stepName(), "Progress");
    EXPECT_EQ(indicator.totalSteps(), 1);
    EXPECT_EQ(indicator.height(), 18);
    indicator.setStep(2, 7, "Smart Blur");
    indicator.setStep(3, 7);
    EXPECT_EQ(indicator.stepName(), "Smart Blur");
    EXPECT_EQ(indicator.step(), 3);
    EXPECT_EQ(indicator.totalSteps(), 7);
}

} // namespace
