#include "gui/CColorPicker.h"

#include "gui/CColorPickerPopup.h"
#include "gui/CIntValidator_FixUp.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSignalBlocker>

#include <algorithm>

namespace {
const QSize kPickerSize(100, 14);
// The palette opens this far to the right of the press point.
const int kPopupOffset = 17;
// The colour chip's smallest width; the text shrinks to leave it this much.
const int kMinSwatchWidth = 12;
const int kLargestTextPixels = 11;
const int kSmallestTextPixels = 6;
// A frameless line edit keeps two pixels each side of its text, plus the cursor.
const int kBoxTextMargin = 2 * 2 + 1;
const int kLabelMargin = 1;
const char* const kLabelTexts[] = {"R", "G", "B"};
const char* const kBoxNames[] = {"redValue", "greenValue", "blueValue"};
const char* const kWidestValue = "255";
}

CColorPicker::CColorPicker(QWidget* parent) : QWidget(parent)
{
    setFixedSize(kPickerSize);
    // White behind the boxes too, also while a run has the picker disabled.
    QPalette palette = this->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, Qt::white);
        palette.setColor(group, QPalette::Base, Qt::white);
    }
    setPalette(palette);
    for (int c = 0; c < ComponentCount; ++c) {
        mLabels[c] = new QLabel(QString::fromLatin1(kLabelTexts[c]), this);
        mLabels[c]->setAlignment(Qt::AlignCenter);
        // Presses on a label open the palette like presses on the chip.
        mLabels[c]->setAttribute(Qt::WA_TransparentForMouseEvents);
        mBoxes[c] = new QLineEdit(QStringLiteral("0"), this);
        mBoxes[c]->setObjectName(QString::fromLatin1(kBoxNames[c]));
        mBoxes[c]->setFrame(false);
        mBoxes[c]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        mBoxes[c]->setValidator(new CIntValidator_FixUp(0, 255, mBoxes[c]));
    }
    connect(mBoxes[Red], &QLineEdit::textChanged, this, &CColorPicker::on_redValue_changed);
    connect(mBoxes[Green], &QLineEdit::textChanged, this, &CColorPicker::on_greenValue_changed);
    connect(mBoxes[Blue], &QLineEdit::textChanged, this, &CColorPicker::on_blueValue_changed);

    mPopup = new CColorPickerPopup(this);
    connect(mPopup, &CColorPickerPopup::colorChanged, this, &CColorPicker::setColor);
    layoutControls();
}

void CColorPicker::setColor(const QColor& color)
{
    if (!color.isValid())
        return;
    const QColor opaque = QColor::fromRgb(color.rgb());
    if (opaque.rgb() == mColor.rgb())
        return;
    mColor = opaque;
    {
        // One emission for the whole colour, not one per box.
        const QSignalBlocker r(mBoxes[Red]), g(mBoxes[Green]), b(mBoxes[Blue]);
        mBoxes[Red]->setText(QString::number(mColor.red()));
        mBoxes[Green]->setText(QString::number(mColor.green()));
        mBoxes[Blue]->setText(QString::number(mColor.blue()));
    }
    Q_EMIT colorChanged(mColor);
    update();
}

void CColorPicker::on_redValue_changed(const QString& text) { setComponent(Red, text); }
void CColorPicker::on_greenValue_changed(const QString& text) { setComponent(Green, text); }
void CColorPicker::on_blueValue_changed(const QString& text) { setComponent(Blue, text); }

void CColorPicker::setComponent(Component component, const QString& text)
{
    // The validator holds typed text to 0..255; text set from code is checked here.
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        return;
    QColor next = mColor;
    const int v = std::clamp(value, 0, 255);
    switch (component) {
    case Red: next.setRed(v); break;
    case Green: next.setGreen(v); break;
    case Blue: next.setBlue(v); break;
    case ComponentCount: return;
    }
    // "07" after "7" names the same colour: nothing to tell.
    if (next.rgb() == mColor.rgb())
        return;
    mColor = next;
    Q_EMIT colorChanged(mColor);
    update();
}

// Three label-and-box pairs after the chip, in the largest text that leaves
// the chip its width within the fixed size.
void CColorPicker::layoutControls()
{
    QFont font = this->font();
    int labelWidths[ComponentCount] = {};
    int boxWidth = 0;
    int swatchWidth = 0;
    for (int pixels = kLargestTextPixels; pixels >= kSmallestTextPixels; --pixels) {
        font.setPixelSize(pixels);
        const QFontMetrics metrics(font);
        int used = 0;
        for (int c = 0; c < ComponentCount; ++c) {
            labelWidths[c] = metrics.horizontalAdvance(QString::fromLatin1(kLabelTexts[c])) + 2 * kLabelMargin;
            used += labelWidths[c];
        }
        boxWidth = metrics.horizontalAdvance(QString::fromLatin1(kWidestValue)) + kBoxTextMargin;
        used += ComponentCount * boxWidth;
        // One pixel before the chip and one after it.
        swatchWidth = width() - used - 2;
        if (swatchWidth >= kMinSwatchWidth && metrics.height() <= height())
            break;
    }
    mSwatch = QRect(1, 1, std::max(swatchWidth, 1), height() - 2);
    int x = mSwatch.right() + 2;
    for (int c = 0; c < ComponentCount; ++c) {
        mLabels[c]->setFont(font);
        // The rows of a line edit's text start one pixel lower than a label's
        // would in the same height.
        mLabels[c]->setGeometry(x, 1, labelWidths[c], height() - 1);
        x += labelWidths[c];
        mBoxes[c]->setFont(font);
        mBoxes[c]->setGeometry(x, 0, boxWidth, height());
        x += boxWidth;
    }
}

void CColorPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.fillRect(mSwatch, mColor);
    painter.setPen(Qt::black);
    painter.drawRect(mSwatch.adjusted(0, 0, -1, -1));
}

void CColorPicker::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || mPopup->paletteImage().isNull()) {
        QWidget::mousePressEvent(event);
        return;
    }
    QPoint topLeft = mapToGlobal(event->position().toPoint()) + QPoint(kPopupOffset, 0);
    // Near the right or bottom edge of the screen the palette opens to the
    // left of the pointer or higher up, so that all of it can be reached.
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        const QSize size = mPopup->size();
        if (topLeft.x() + size.width() > area.right() + 1)
            topLeft.setX(topLeft.x() - 2 * kPopupOffset - size.width());
        if (topLeft.y() + size.height() > area.bottom() + 1)
            topLeft.setY(area.bottom() + 1 - size.height());
        topLeft.setX(std::max(topLeft.x(), area.left()));
        topLeft.setY(std::max(topLeft.y(), area.top()));
    }
    mPopup->move(topLeft);
    mPopup->show();
    mPopup->setMouseTracking(true);
    event->accept();
}

// The press gave this widget the pointer; the palette sees the moves through it.
void CColorPicker::mouseMoveEvent(QMouseEvent* event)
{
    if (!mPopup->isVisible()) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    mPopup->pickAt(mPopup->mapFromGlobal(event->globalPosition().toPoint()));
}

void CColorPicker::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    closePopup();
}

void CColorPicker::hideEvent(QHideEvent* event)
{
    closePopup();
    QWidget::hideEvent(event);
}

void CColorPicker::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        closePopup();
    else if (event->type() == QEvent::FontChange)
        layoutControls();
    QWidget::changeEvent(event);
}

void CColorPicker::closePopup()
{
    mPopup->setMouseTracking(false);
    mPopup->hide();
}
