/*
 * Exercises the slider input helpers without creating a widget. Keys and wheel movement become
 * signed step counts, and a separate function moves a displayed value by such a count, one step
 * being 0.1. The wheel conversion keeps state between calls, so its checks share one object and
 * depend on their order. The tooltip checks cover both known and unknown labels.
 */
#include "gui/CSliderSteps.h"
#include "gui/CSliderTips.h"

#include <QPoint>
#include <gtest/gtest.h>

namespace {

TEST(CSliderSteps, StepsLandOnTheDisplayedGridInsideTheRange)
{
    // The expected values sit on the 0.1 grid or at an end of the range: 50.04 shows as 50.0, so
    // one step up gives 50.1, while ten steps down from 0.05 would pass zero and stop at the
    // bottom.
    const struct
    {
        double displayed;
        int steps;
        double bottom, top;
        double expected;
    } cases[] = {
        {50.0, 1, 0, 100, 50.1},     {50.04, 1, 0, 100, 50.1}, // from what the box shows
        {50.06, -1, 0, 100, 50.0},   {99.95, 1, 0, 100, 100},  {0.05, -10, 0, 100, 0},
        {0.1, -1, 0.1, 10, 0.1},     {0.5, 1, 0.5, 5, 0.6},     {-0.04, -1, -255, 255, -0.1},
        {190.0, 10, 255, 0, 191.0},  // a range given backwards
        {6000.0, -1, 2000, 10000, 5999.9},
        {71.0, 1, 30, 71, 71},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(CSliderSteps::stepped(c.displayed, c.steps, c.bottom, c.top), c.expected)
            << c.displayed << " + " << c.steps;
}

TEST(CSliderSteps, KeysAndWheelNotches)
{
    EXPECT_EQ(CSliderSteps::ofKey(Qt::Key_Up, Qt::NoModifier), 1);
    EXPECT_EQ(CSliderSteps::ofKey(Qt::Key_Down, Qt::ShiftModifier), -10);
    EXPECT_EQ(CSliderSteps::ofKey(Qt::Key_PageUp, Qt::NoModifier), 10);
    EXPECT_EQ(CSliderSteps::ofKey(Qt::Key_PageDown, Qt::ShiftModifier), -10);
    EXPECT_EQ(CSliderSteps::ofKey(Qt::Key_Left, Qt::NoModifier), 0);

    CSliderSteps wheel;
    EXPECT_EQ(wheel.ofWheel(QPoint(0, 240), false, Qt::NoModifier), 2);
    EXPECT_EQ(wheel.ofWheel(QPoint(0, -120), false, Qt::ShiftModifier), -10);
    // A touchpad's fine steps add up to a notch; natural scrolling follows
    // the fingers.
    EXPECT_EQ(wheel.ofWheel(QPoint(0, 50), false, Qt::NoModifier), 0);
    // The 50 from the call before was kept: 50 + 70 = 120 completes one notch and leaves no
    // remainder to disturb the next checks.
    EXPECT_EQ(wheel.ofWheel(QPoint(0, 70), false, Qt::NoModifier), 1);
    EXPECT_EQ(wheel.ofWheel(QPoint(0, 120), true, Qt::NoModifier), -1);
    // Shift turned into a horizontal wheel by the system.
    EXPECT_EQ(wheel.ofWheel(QPoint(120, 0), false, Qt::ShiftModifier), 10);
}

TEST(CSliderTips, EverySliderOfThePanesIsDescribed)
{
    for (const char* label : {"Temperature", "Gamma", "Noise", "Contrast", "Brightness", "Illumination",
                              "Digital Flash", "Saturation", "B&W Spots", "Sharpness I", "Sharpness II", "Smart Blur",
                              "Dark", "Shadows", "Middle", "Highlights", "Moire", "AutoColor", "Fade",
                              "Color Filter"}) {
        const QString what = CSliderTips::description(label);
        EXPECT_FALSE(what.isEmpty()) << label;
        // Catches a lookup that merely echoes the label, which the emptiness check alone would
        // accept.
        EXPECT_NE(what, label);
    }
    EXPECT_EQ(CSliderTips::toolTip("Dark", 0, 255, true), "Darkens the shadows: the level that becomes black.\n"
                                                          "Range: 0 to 255.");
    // An unknown label adds no description line, so the text starts with the range.
    EXPECT_EQ(CSliderTips::toolTip("Unknown", -100, 100, false),
              "Range: -100 to 100.\nSwitched off: double-click to switch it on.");
}

} // namespace
