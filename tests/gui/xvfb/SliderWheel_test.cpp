// The wheel and the keys on a slider block through the X server: a notch
// moves the value by one displayed step, Shift by ten, over the bar and
// over the value box; Up and PageDown in the box do the same.
#include "gui/CSemaroSliderBlockImpl.h"

#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

bool xdotool(const QStringList& args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

QStringList at(const QPoint& p)
{
    return {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())};
}

double tenthTo(double v) { return 0.1 * v; }
double tenthFrom(double d) { return 10 * d; }

// Lets Shift go whatever the outcome, so that no later test runs with it held.
struct SShiftKey
{
    ~SShiftKey() { xdotool({QStringLiteral("keyup"), QStringLiteral("shift")}); }
};

TEST(SliderWheel, NotchesAndKeysMoveByTheDisplayedStep)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "no X display";
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";

    QWidget pane;
    pane.setGeometry(120, 120, 260, 110);
    auto* block = new CSemaroSliderBlockImpl(&pane);
    block->setGeometry(0, 0, 260, 50);
    auto* other = new CSemaroSliderBlockImpl(&pane);
    other->setGeometry(0, 55, 260, 50);
    for (CSemaroSliderBlockImpl* b : {block, other}) {
        b->setConversions(tenthTo, tenthFrom);
        b->setMinMax(0, 100);
        b->setValue(500);
    }
    pane.show();
    pane.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pane));
    auto* slider = block->findChild<CThinHorizontalSlider*>("sldrValue");
    auto* box = block->findChild<QLineEdit*>("txtValue");
    ASSERT_TRUE(slider && box);
    QSignalSpy spy(block, &CSemaroSliderBlockImpl::valueChanged);

    const QPoint overBar = slider->mapToGlobal(QPoint(slider->width() / 3, slider->height() / 2));
    const QPoint overBox = box->mapToGlobal(QPoint(box->width() / 2, box->height() / 2));
    auto shows = [&](const char* text) { return QTest::qWaitFor([&] { return block->valueText() == text; }); };

    // Button 4 turns the wheel up, 5 down.
    ASSERT_TRUE(xdotool(at(overBar) << QStringLiteral("click") << QStringLiteral("4")));
    EXPECT_TRUE(shows("50.1")) << block->valueText().toStdString();
    {
        SShiftKey shift;
        ASSERT_TRUE(xdotool({QStringLiteral("keydown"), QStringLiteral("shift"), QStringLiteral("click"),
                             QStringLiteral("4"), QStringLiteral("keyup"), QStringLiteral("shift")}));
        EXPECT_TRUE(shows("51.1")) << block->valueText().toStdString();
    }
    ASSERT_TRUE(xdotool(at(overBox) << QStringLiteral("click") << QStringLiteral("5")));
    EXPECT_TRUE(shows("51.0")) << block->valueText().toStdString();

    ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Up")}));
    EXPECT_TRUE(shows("51.1")) << block->valueText().toStdString();
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Page_Down")}));
    EXPECT_TRUE(shows("50.1")) << block->valueText().toStdString();
    EXPECT_EQ(block->value(), 501);
    // Each move reported once, as a typed value is.
    EXPECT_EQ(spy.count(), 5);

    // Switched off, the wheel moves nothing. The events come in order: once
    // the next block has moved, the first notch has been dealt with.
    block->setEnabled(false);
    ASSERT_TRUE(xdotool(at(overBar) << QStringLiteral("click") << QStringLiteral("4")));
    auto* otherBar = other->findChild<CThinHorizontalSlider*>("sldrValue");
    ASSERT_TRUE(xdotool(at(otherBar->mapToGlobal(QPoint(otherBar->width() / 2, otherBar->height() / 2)))
                        << QStringLiteral("click") << QStringLiteral("4")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return other->valueText() == "50.1"; })) << other->valueText().toStdString();
    EXPECT_EQ(block->valueText(), "50.1");
}

} // namespace
