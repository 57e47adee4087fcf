// A real drag through the X server: the pointer leaves the slider and its
// window before the button comes up, as when a user overshoots the end.
#include "gui/CSemaroSliderBlockImpl.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Blocks until xdotool has exited. A tool that cannot start or that crashes gives a negative code
// from execute, so it counts as failure too.
bool xdotool(const QStringList& args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

// Only the arguments of a move; callers append further xdotool commands with <<, so that one
// process moves the pointer and then presses.
QStringList at(const QPoint& p)
{
    return {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())};
}

TEST(SliderDrag, ReleaseBeyondTheRightEdgeEndsAtTheEndWithOneReport)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "no X display";
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";

    QWidget pane;
    pane.setGeometry(100, 100, 260, 60);
    auto* block = new CSemaroSliderBlockImpl(&pane);
    block->setGeometry(0, 0, 260, 50);
    block->setColorStops({{0, Qt::green}, {1000, Qt::red}});
    // Set before the spy exists, so this change is not counted, and away from 1000, so that
    // reaching the end is a real change.
    block->setValue(200);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    auto* slider = block->findChild<CThinHorizontalSlider*>("sldrValue");
    ASSERT_NE(slider, nullptr);

    QSignalSpy spy(block, &CSemaroSliderBlockImpl::valueChanged);
    const QPoint start = slider->mapToGlobal(QPoint(slider->width() / 4, slider->height() / 2));
    // 60 pixels right of the pane and 40 below it, so outside the slider in both directions.
    const QPoint outside = pane.mapToGlobal(QPoint(pane.width() + 60, pane.height() + 40));

    ASSERT_TRUE(xdotool(at(start) << QStringLiteral("mousedown") << QStringLiteral("1")));
    // The press has to be handled before the pointer leaves, or the move would not be a drag.
    ASSERT_TRUE(QTest::qWaitFor([&] { return slider->isPressed(); }));
    ASSERT_TRUE(xdotool(at(outside)));
    // The end is reached with the button still down, which makes the zero count below meaningful.
    ASSERT_TRUE(QTest::qWaitFor([&] { return slider->value() == 1000; }));
    EXPECT_EQ(spy.count(), 0) << "nothing is reported while dragging";
    ASSERT_TRUE(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !slider->isPressed(); }));

    // Stops the test here on a wrong count, since at(0) needs an entry.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toDouble(), 1000);
    EXPECT_EQ(block->value(), 1000);
    EXPECT_EQ(block->valueText(), "1000.0");
}

} // namespace
