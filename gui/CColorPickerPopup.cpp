#include "gui/CColorPickerPopup.h"

#include "Utility/Log.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
const char* const kPaletteResource = ":/Advanced UI/Misc_ColorPicker.png";
}

CColorPickerPopup::CColorPickerPopup(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint
                          | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    // Opening the palette must not take the focus from the window beneath.
    setAttribute(Qt::WA_ShowWithoutActivating);
    QImage palette(kPaletteResource);
    if (palette.isNull())
        Log(2, "The color picker palette %s can not be loaded.", kPaletteResource);
    setPaletteImage(palette);
}

void CColorPickerPopup::setPaletteImage(const QImage& image)
{
    mPalette = image.convertToFormat(QImage::Format_RGB32);
    // Logical pixels: the point under the pointer is the image's pixel.
    mPalette.setDevicePixelRatio(1.0);
    setFixedSize(mPalette.size());
    update();
}

bool CColorPickerPopup::pickAt(const QPoint& pos)
{
    if (!mPalette.rect().contains(pos))
        return false;
    const QRgb pixel = mPalette.pixel(pos);
    Q_EMIT colorChanged(QColor(qRed(pixel), qGreen(pixel), qBlue(pixel)));
    return true;
}

void CColorPickerPopup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, mPalette);
}

// The picker normally holds the pointer during a drag and forwards its moves;
// moves that reach the palette itself (tracking is on while it is open) pick too.
void CColorPickerPopup::mouseMoveEvent(QMouseEvent* event)
{
    pickAt(event->position().toPoint());
}
