// A real drag through the X server: the press on the picker holds the pointer,
// so its moves over the palette reach the picker, never the palette window.
#include "gui/CColorPicker.h"
#include "gui/CColorPickerPopup.h"

#include "SyntheticPalette.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

namespace {

bool xdotool(const QStringList& args)
{
    return QProcess::execute(QStandardPaths::findExecutable("xdotool"), args) == 0;
}

bool moveTo(const QPoint& global)
{
    return xdotool({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())});
}

TEST(ColorPickerDrag, ReleasingOverThePaletteKeepsThePixelUnderThePointer)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "needs an X display and xdotool";

    CColorPicker picker;
    CColorPickerPopup* popup = picker.popup();
    popup->setPaletteImage(SyntheticPalette());
    picker.move(200, 150);
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));

    ASSERT_TRUE(moveTo(picker.mapToGlobal(picker.swatchRect().center())));
    ASSERT_TRUE(xdotool({"mousedown", "1"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));

    // Across the palette, one pixel apart at the end: each pick is exact.
    for (const QPoint pixel : {QPoint(3, 2), QPoint(40, 20), QPoint(41, 20)}) {
        const QColor expected = SyntheticPaletteColor(pixel.x(), pixel.y());
        ASSERT_TRUE(moveTo(popup->mapToGlobal(pixel)));
        EXPECT_TRUE(QTest::qWaitFor([&] { return picker.color() == expected; }))
            << pixel.x() << "," << pixel.y() << ": " << picker.color().name().toStdString();
    }

    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !popup->isVisible(); }));
    EXPECT_EQ(picker.color(), SyntheticPaletteColor(41, 20));
    EXPECT_FALSE(popup->hasMouseTracking());
}

} // namespace
