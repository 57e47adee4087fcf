/*
 * Checks a colour picker that keeps one opaque colour in step across three number boxes, a painted
 * swatch and a pop-up palette. The colour is changed through setColor, by typing in a box or by
 * dragging from the swatch over the palette, and a QSignalSpy counts the colorChanged signals that
 * follow. The drag tests share a fixture that loads a 64 x 32 synthetic palette, so the expected
 * colour is SyntheticPaletteColor at the same pixel. A drag has to start with a press, which opens
 * and places the palette; moves then pick from it and the release closes it.
 */
#include "gui/CColorPicker.h"
#include "gui/CColorPickerPopup.h"

#include "SyntheticPalette.h"

#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Looks a box up by its object name. An unknown name gives null, which the callers dereference
// unchecked, so the names here must match those the picker sets.
QLineEdit* box(const CColorPicker& picker, const char* name)
{
    return picker.findChild<QLineEdit*>(name);
}

QStringList boxTexts(const CColorPicker& picker)
{
    return {box(picker, "redValue")->text(), box(picker, "greenValue")->text(), box(picker, "blueValue")->text()};
}

TEST(CColorPicker, SetColorFillsTheBoxesAndEmitsOnce)
{
    CColorPicker picker;
    QSignalSpy spy(&picker, &CColorPicker::colorChanged);
    picker.setColor(QColor(10, 200, 255));
    EXPECT_EQ(boxTexts(picker), QStringList({"10", "200", "255"}));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<QColor>(), QColor(10, 200, 255));
    EXPECT_EQ(picker.red(), 10);
    EXPECT_EQ(picker.green(), 200);
    EXPECT_EQ(picker.blue(), 255);

    // The same colour however it is written is silent: mirrored pickers
    // would otherwise call each other without end.
    picker.setColor(QColor(10, 200, 255));
    picker.setColor(QColor(10, 200, 255, 40));
    // QColor's own comparison tells an HSV colour from an RGB one, so the picker has to compare
    // the components to stay silent here.
    picker.setColor(QColor(10, 200, 255).toHsv());
    // An invalid colour is ignored rather than taken as black.
    picker.setColor(QColor());
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(picker.color().alpha(), 255);
}

struct Typing
{
    const char* name;
    QString start;   // the box's text, cursor at its end
    bool selectAll;  // typing replaces the text
    QString keys;    // "\b" is Backspace
    QString text;    // the box afterwards
    int emissions;
};

TEST(CColorPicker, TypingIsHeldToAColourComponent)
{
    // The signals are counted per key: 300 typed over a selected 0 passes through 3 and 30 and
    // ends at 255, which makes three. Backspace on a lone 7 is refused, so the box is never empty.
    const Typing cases[] = {
        {"300 becomes 255", "0", true, "300", "255", 3},
        {"the last digit stays", "7", false, "\b", "7", 0},
        {"one digit of two goes", "12", false, "\b", "1", 1},
        {"letters are refused", "12", false, "a-e ", "12", 0},
        {"a leading zero is the same colour", "0", false, "0", "00", 0},
    };
    for (const Typing& c : cases) {
        SCOPED_TRACE(c.name);
        CColorPicker picker;
        QLineEdit* green = box(picker, "greenValue");
        green->setText(c.start);
        if (c.selectAll)
            green->selectAll();
        // Watching starts after the start text is set, so only the typed keys are counted.
        QSignalSpy spy(&picker, &CColorPicker::colorChanged);
        for (QChar key : c.keys) {
            if (key == '\b')
                QTest::keyClick(green, Qt::Key_Backspace);
            else
                QTest::keyClicks(green, QString(key));
        }
        EXPECT_EQ(green->text(), c.text);
        EXPECT_EQ(picker.green(), c.text.toInt());
        EXPECT_EQ(spy.count(), c.emissions);
        if (!spy.isEmpty()) {
            EXPECT_EQ(spy.last().at(0).value<QColor>(), picker.color());
        }
    }
}

// Each picker sets the other. A change in a reaches b, whose signal calls a again with the colour
// it already has; a stays silent and the loop ends.
TEST(CColorPicker, MirroredPickersSettle)
{
    CColorPicker a, b;
    QObject::connect(&a, &CColorPicker::colorChanged, &b, &CColorPicker::setColor);
    QObject::connect(&b, &CColorPicker::colorChanged, &a, &CColorPicker::setColor);
    QSignalSpy spyA(&a, &CColorPicker::colorChanged), spyB(&b, &CColorPicker::colorChanged);

    a.setColor(QColor(1, 2, 3));
    EXPECT_EQ(b.color(), QColor(1, 2, 3));
    EXPECT_EQ(boxTexts(b), QStringList({"1", "2", "3"}));

    QLineEdit* blue = box(b, "blueValue");
    blue->selectAll();
    QTest::keyClicks(blue, "9");
    EXPECT_EQ(a.color(), QColor(1, 2, 9));
    EXPECT_EQ(boxTexts(a), QStringList({"1", "2", "9"}));
    // One setColor on a and one digit typed in b make two changes, each signalled once by both
    // pickers.
    EXPECT_EQ(spyA.count(), 2);
    EXPECT_EQ(spyB.count(), 2);
}

TEST(CColorPicker, PaintsItsColourInABlackOutline)
{
    CColorPicker picker;
    EXPECT_EQ(picker.size(), QSize(100, 14));
    picker.setColor(QColor(200, 30, 90));
    const QImage image = picker.grab().toImage();
    const QRect chip = picker.swatchRect();
    ASSERT_TRUE(picker.rect().contains(chip));
    EXPECT_GE(chip.width(), 12);
    EXPECT_EQ(QColor(image.pixel(chip.center())), QColor(200, 30, 90));
    // One pixel in from the corner is already the chosen colour, so the outline is a single pixel
    // wide.
    EXPECT_EQ(QColor(image.pixel(chip.topLeft() + QPoint(1, 1))), QColor(200, 30, 90));
    EXPECT_EQ(QColor(image.pixel(chip.topLeft())), QColor(Qt::black));
    EXPECT_EQ(QColor(image.pixel(chip.bottomRight())), QColor(Qt::black));
    EXPECT_EQ(QColor(image.pixel(0, 0)), QColor(Qt::white));
    // Each box is wide enough for its widest value in its own font.
    for (const char* name : {"redValue", "greenValue", "blueValue"}) {
        const QLineEdit* b = box(picker, name);
        EXPECT_TRUE(picker.rect().contains(b->geometry())) << name;
        EXPECT_GT(b->width(), b->fontMetrics().horizontalAdvance("255") + 4) << name;
        EXPECT_LE(b->fontMetrics().height(), b->height()) << name;
    }
}

// Shows the picker in a real window and waits until it is exposed, because the drag tests convert
// points through screen coordinates.
class PickerDrag : public ::testing::Test
{
protected:
    void SetUp() override
    {
        picker = std::make_unique<CColorPicker>();
        picker->popup()->setPaletteImage(SyntheticPalette());
        picker->move(40, 40);
        picker->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(picker.get()));
    }

    // The point in the picker's coordinates over the palette's pixel.
    QPoint overPalette(const QPoint& pixel) const
    {
        // The moves are sent to the picker, which had the press, not to the palette. The result is
        // right only once a press has placed the palette.
        return picker->mapFromGlobal(picker->popup()->mapToGlobal(pixel));
    }

    QPoint pressPoint() const { return picker->swatchRect().center(); }

    std::unique_ptr<CColorPicker> picker;
};

TEST_F(PickerDrag, TakesThePalettePixelUnderThePointer)
{
    CColorPickerPopup* popup = picker->popup();
    QTest::mousePress(picker.get(), Qt::LeftButton, {}, pressPoint());
    ASSERT_TRUE(popup->isVisible());
    EXPECT_TRUE(popup->hasMouseTracking());
    // The palette opens 17 pixels to the right of the pointer, with its top row level with it.
    EXPECT_EQ(popup->pos(), picker->mapToGlobal(pressPoint()) + QPoint(17, 0));
    EXPECT_EQ(popup->size(), QSize(64, 32));

    QSignalSpy spy(picker.get(), &CColorPicker::colorChanged);
    for (const QPoint pixel : {QPoint(0, 0), QPoint(63, 31), QPoint(21, 5), QPoint(22, 5)}) {
        QTest::mouseMove(picker.get(), overPalette(pixel));
        EXPECT_EQ(picker->color(), SyntheticPaletteColor(pixel.x(), pixel.y())) << pixel.x() << "," << pixel.y();
    }
    // Four moves give four signals, the last two between neighbouring pixels, so the pick is exact
    // to the pixel.
    EXPECT_EQ(spy.count(), 4);
    EXPECT_EQ(boxTexts(*picker), QStringList({"88", "40", "128"}));

    // Off the palette nothing is picked.
    for (const QPoint pixel : {QPoint(-1, 5), QPoint(64, 5), QPoint(10, 32)})
        QTest::mouseMove(picker.get(), overPalette(pixel));
    // Those points lie just outside columns 0 to 63 and rows 0 to 31, so the last pick stands.
    EXPECT_EQ(picker->color(), SyntheticPaletteColor(22, 5));

    // The release is over a valid palette pixel, yet it only closes the palette and picks nothing.
    QTest::mouseRelease(picker.get(), Qt::LeftButton, {}, overPalette(QPoint(30, 10)));
    EXPECT_FALSE(popup->isVisible());
    EXPECT_FALSE(popup->hasMouseTracking());
    EXPECT_EQ(picker->color(), SyntheticPaletteColor(22, 5));
}

TEST_F(PickerDrag, APressNearTheScreenEdgeKeepsThePaletteOnScreen)
{
    const QRect area = picker->screen()->availableGeometry();
    // The picker is 14 pixels high and ends about 5 above the bottom edge. A 32-row palette opened
    // level with the swatch would run off the screen, so it has to be shifted.
    picker->move(area.right() - picker->width() - 5, area.bottom() - picker->height() - 5);
    QTest::mousePress(picker.get(), Qt::LeftButton, {}, pressPoint());
    ASSERT_TRUE(picker->popup()->isVisible());
    EXPECT_TRUE(area.contains(picker->popup()->frameGeometry()));
    QTest::mouseRelease(picker.get(), Qt::LeftButton, {}, pressPoint());
}

// A run can disable or hide the picker during a drag; its release then never
// arrives, and the palette must not stay on the screen.
TEST_F(PickerDrag, ClosesWhenThePickerGoesAwayMidDrag)
{
    const std::pair<const char*, void (*)(CColorPicker&)> cases[] = {
        {"disabled", [](CColorPicker& p) { p.setEnabled(false); }},
        {"hidden", [](CColorPicker& p) { p.hide(); }},
    };
    for (const auto& [name, goAway] : cases) {
        SCOPED_TRACE(name);
        // Undoes what the case before did, since both cases use the same picker.
        picker->setEnabled(true);
        picker->show();
        QTest::mousePress(picker.get(), Qt::LeftButton, {}, pressPoint());
        ASSERT_TRUE(picker->popup()->isVisible());
        goAway(*picker);
        // Checked before the release below, so it is the disabling or hiding itself that closes
        // the palette.
        EXPECT_FALSE(picker->popup()->isVisible());
        EXPECT_FALSE(picker->popup()->hasMouseTracking());
        QTest::mouseRelease(picker.get(), Qt::LeftButton, {}, pressPoint());
    }
}

TEST(CColorPickerPopup, PicksOnlyInsideThePalette)
{
    CColorPickerPopup popup;
    popup.setPaletteImage(SyntheticPalette());
    // Equal minimum and maximum sizes fix the pop-up to the palette's size, one widget pixel for
    // one palette pixel.
    EXPECT_EQ(popup.minimumSize(), QSize(64, 32));
    EXPECT_EQ(popup.maximumSize(), QSize(64, 32));
    QSignalSpy spy(&popup, &CColorPickerPopup::colorChanged);
    EXPECT_TRUE(popup.pickAt(QPoint(63, 0)));
    EXPECT_FALSE(popup.pickAt(QPoint(64, 0)));
    EXPECT_FALSE(popup.pickAt(QPoint(0, -1)));
    // Only the accepted pick signals; the two refused ones, a column too far right and a row too
    // high, add nothing.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<QColor>(), SyntheticPaletteColor(63, 0));
    // The palette is shown as it is.
    const QImage shown = popup.grab().toImage();
    EXPECT_EQ(QColor(shown.pixel(17, 9)), SyntheticPaletteColor(17, 9));
}

} // namespace
