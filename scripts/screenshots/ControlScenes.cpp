// The controls: slider blocks in several colour schemes, the colour picker
// with its palette open, the status indicator of a run.
#include "CScreenshot.h"
#include "Scenes.h"

#include "gui/CColorPicker.h"
#include "gui/CColorPickerPopup.h"
#include "gui/CColorSchemes.h"
#include "gui/CSemaroSliderBlockImpl.h"
#include "gui/CSemaroStatusIndicator.h"
#include "params/CDisplayConversions.h"

#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace {

struct SBlock
{
    // Read as Latin-1 when the block is filled, so characters outside that set would come out
    // wrong.
    const char* label;
    EDisplayConversion conversion;
    int scheme;
    double value;
    bool enabled;
};

// Values of the factory presets, so the picture shows what users meet.
const SBlock kBlocks[] = {
    {"Noise", EDisplayConversion::Noise, 1, 250, true},
    {"Brightness", EDisplayConversion::Brightness, 2, 600, true},
    {"Temperature", EDisplayConversion::Temperature, 4, 560, true},
    {"Highlights", EDisplayConversion::Light, 1, 255, true},
    {"Middle", EDisplayConversion::Gamma, 12, 640, true},
    {"Smart Blur", EDisplayConversion::Thousandth, 9, 150, true},
    {"Sharpness I", EDisplayConversion::Sharpness, 6, 740, true},
    {"Digital Flash", EDisplayConversion::Tenth, 8, 700, false},
};

} // namespace

void sceneSliderBlocks(const CScreenshot& shot)
{
    QWidget panel;
    // Without a title bar the frame equals the panel itself, so the picture holds the blocks and
    // the margin of areaOf, with no window manager decoration.
    panel.setWindowFlags(Qt::FramelessWindowHint);
    auto* layout = new QVBoxLayout(&panel);
    for (const SBlock& b : kBlocks) {
        // The panel owns the block and deletes it on return, when the panel leaves the screen as
        // well.
        auto* block = new CSemaroSliderBlockImpl(&panel);
        const SDisplayConversion& c = CDisplayConversions::get(b.conversion);
        block->setText(QString::fromLatin1(b.label));
        block->setConversions(c.toDisplay, c.fromDisplay);
        // The range goes in before the value, so that the value meets the range of its own
        // conversion and not the one the block started with.
        block->setMinMax(c.rangeStart, c.rangeEnd);
        block->setColorStops(CColorSchemes::scheme(b.scheme));
        block->setValue(b.value);
        block->setEnabled(b.enabled);
        block->setFixedWidth(240);
        layout->addWidget(block);
    }
    CScreenshot::showAt(&panel, QPoint(40, 40));
    shot.save(CScreenshot::grabScreen(CScreenshot::areaOf({&panel})), "slider-blocks");
}

void sceneColorPicker(const CScreenshot& shot)
{
    QWidget panel;
    panel.setWindowFlags(Qt::FramelessWindowHint);
    auto* layout = new QVBoxLayout(&panel);
    auto* picker = new CColorPicker(&panel);
    picker->setColor(QColor(255, 120, 0));
    layout->addWidget(picker);
    panel.resize(140, 40);
    // The panel must be on the screen before the press, since the mapping between popup and picker
    // below goes through global positions.
    CScreenshot::showAt(&panel, QPoint(40, 40));

    // A press opens the palette beside the pointer; a move over it picks.
    const QPoint press = picker->swatchRect().center();
    QTest::mousePress(picker, Qt::LeftButton, Qt::NoModifier, press);
    CScreenshot::settle();
    CColorPickerPopup* popup = picker->popup();
    // If the palette didn't open, the move is skipped and areaOf leaves the popup out, so the
    // picture shows the panel alone.
    if (popup->isVisible()) {
        // The move is sent to the picker, which took the press, so the point in the popup is
        // converted to the picker's coordinates. With a 150x100 popup at (100, 90) and the picker
        // at (49, 49), the point (50, 50) becomes (101, 91).
        const QPoint over = picker->mapFromGlobal(popup->mapToGlobal(QPoint(popup->width() / 3, popup->height() / 2)));
        QTest::mouseMove(picker, over);
        CScreenshot::settle();
    }
    shot.save(CScreenshot::grabScreen(CScreenshot::areaOf({&panel, popup})), "color-picker");
    // The button stays down until the picture is taken, to keep the palette in the state that the
    // press and move produced. Without a position, QTest releases at the picker's centre.
    QTest::mouseRelease(picker, Qt::LeftButton);
}

void sceneStatusIndicator(const CScreenshot& shot)
{
    QWidget panel;
    panel.setWindowFlags(Qt::FramelessWindowHint);
    auto* layout = new QVBoxLayout(&panel);
    auto* indicator = new CSemaroStatusIndicator(&panel);
    // No run stands behind the picture: the step, its name and the percentage are fixed here,
    // before the panel is shown, so each picture has the same state.
    indicator->setStep(5, 12, QStringLiteral("Smart Blur"));
    indicator->setPercentage(40);
    layout->addWidget(indicator);
    panel.resize(360, 40);
    CScreenshot::showAt(&panel, QPoint(40, 40));
    shot.save(CScreenshot::grabScreen(CScreenshot::areaOf({&panel})), "status-indicator");
}
