/*
 * Tests the slider widget through simulated mouse events, rendered pixels and its change signal,
 * without showing it on screen. Values run from 0 to 1000; a press sets the value from the
 * horizontal position, and the colour stops turn a value into a colour. The last test covers
 * widths that leave no track to map a position onto.
 */
#include "gui/CThinHorizontalSlider.h"

#include "LogCapture.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const char* const kDefaultColorsLine = "This slider is using loadDefaultColors, this is probably a programming error.";

TEST(CThinHorizontalSlider, ColourIsInterpolatedBetweenTheBracketingStops)
{
    CThinHorizontalSlider slider;
    // Given out of order: the stops are taken by position.
    slider.setColorStops({{1000, QColor(200, 100, 0)}, {0, QColor(0, 0, 0)}, {500, QColor(100, 100, 100)}});
    // 250 lies halfway between the stops at 0 and 500, giving (50, 50, 50); 750 lies halfway
    // between (100, 100, 100) and (200, 100, 0), giving (150, 100, 50).
    const struct
    {
        double value;
        QColor expected;
    } cases[] = {
        {0, QColor(0, 0, 0)},
        {250, QColor(50, 50, 50)},
        {500, QColor(100, 100, 100)},
        {750, QColor(150, 100, 50)},
        {1000, QColor(200, 100, 0)},
        {-10, QColor(0, 0, 0)},         // beyond the ends: the end colours
        {1200, QColor(200, 100, 0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(slider.colorAt(c.value), c.expected) << c.value;
}

TEST(CThinHorizontalSlider, WithoutStopsLogsAndPaintsBlackToLightGrey)
{
    // Created before the slider, so that a line logged during construction would be counted too.
    LogCapture log;
    CThinHorizontalSlider slider;
    slider.resize(102, CThinHorizontalSlider::kHeight);
    slider.setValue(1000);
    const QImage full = slider.grab().toImage();
    slider.setValue(500);
    const QImage half = slider.grab().toImage();

    EXPECT_EQ(log.count(kDefaultColorsLine), 1);   // once: the defaults stay loaded
    EXPECT_EQ(slider.colorAt(0), QColor(0, 0, 0));
    EXPECT_EQ(QColor(full.pixel(90, 3)), QColor(244, 244, 244));
    // The filled part has the single colour of the current value, not a gradient by position: at
    // 500 it is half of 244, which is 122, even near the left end.
    EXPECT_EQ(QColor(half.pixel(20, 3)), QColor(122, 122, 122));
}

TEST(CThinHorizontalSlider, PressMapsThePositionOntoTheRange)
{
    CThinHorizontalSlider slider;
    // With width 11 the cases fit (x - 1) / 10 of the range, clamped at both ends: x = 6 gives 5 /
    // 10 of 1000 = 500.
    slider.resize(11, CThinHorizontalSlider::kHeight);
    QSignalSpy spy(&slider, &CThinHorizontalSlider::valueChanged);
    const struct
    {
        int x;
        double expected;
    } cases[] = {{-5, 0}, {0, 0}, {1, 0}, {6, 500}, {11, 1000}, {50, 1000}};
    for (const auto& c : cases) {
        spy.clear();
        QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(c.x, 3));
        EXPECT_TRUE(slider.isPressed());
        QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(c.x, 3));
        EXPECT_FALSE(slider.isPressed());
        EXPECT_EQ(slider.value(), c.expected) << c.x;
        // Holds even where the value stays at 0 from one case to the next, and guards the index
        // used below.
        ASSERT_EQ(spy.count(), 2) << "press and release each report";
        EXPECT_EQ(spy.at(1).at(0).toDouble(), c.expected);
    }
}

TEST(CThinHorizontalSlider, TooNarrowKeepsItsValue)
{
    for (int width : {0, 1}) {
        CThinHorizontalSlider slider;
        // resize() cannot go below the minimum width, so the minimum has to be lifted first.
        slider.setMinimumWidth(0);
        slider.resize(width, CThinHorizontalSlider::kHeight);
        slider.setValue(300);
        // Attached after setValue(), so only a report caused by the mouse would be counted.
        QSignalSpy spy(&slider, &CThinHorizontalSlider::valueChanged);
        QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(0, 3));
        QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(0, 3));
        EXPECT_EQ(slider.value(), 300) << width;
        EXPECT_EQ(spy.count(), 0);
        slider.grab();   // paints without trouble
    }
}

} // namespace
