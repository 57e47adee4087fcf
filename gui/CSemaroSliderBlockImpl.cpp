#include "gui/CSemaroSliderBlockImpl.h"

#include "gui/CDoubleValidator_FixUp.h"
#include "gui/CSliderTips.h"

#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QHelpEvent>
#include <QScopedValueRollback>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

CSemaroSliderBlockImpl::CSemaroSliderBlockImpl(QWidget* parent)
    : QWidget(parent)
{
    setupUi(this);
    mValidator = new CDoubleValidator_FixUp(kMinimum, kMaximum, kDecimals, this);
    txtValue->setValidator(mValidator);
    txtValue->installEventFilter(this);
    sldrValue->installEventFilter(this);
    sldrValue->setMinimum(kMinimum);
    sldrValue->setMaximum(kMaximum);
    showValue();
    refreshToolTip();
}

double CSemaroSliderBlockImpl::value() const
{
    return sldrValue->value();
}

bool CSemaroSliderBlockImpl::isBlockEnabled() const
{
    return mEnabled;
}

void CSemaroSliderBlockImpl::setConversions(DisplayConversion toDisplay, DisplayConversion fromDisplay)
{
    mToDisplay = toDisplay;
    mFromDisplay = fromDisplay;
    showValue();
}

void CSemaroSliderBlockImpl::setColorStops(const CThinHorizontalSlider::ColorStops& stops)
{
    sldrValue->setColorStops(stops);
}

double CSemaroSliderBlockImpl::displayedMinimum() const
{
    return mValidator->bottom();
}

double CSemaroSliderBlockImpl::displayedMaximum() const
{
    return mValidator->top();
}

QString CSemaroSliderBlockImpl::text() const
{
    return lblName->text();
}

QString CSemaroSliderBlockImpl::valueText() const
{
    return txtValue->text();
}

double CSemaroSliderBlockImpl::toDisplay(double internal) const
{
    return mToDisplay ? mToDisplay(internal) : internal;
}

double CSemaroSliderBlockImpl::fromDisplay(double displayed) const
{
    return mFromDisplay ? mFromDisplay(displayed) : displayed;
}

QString CSemaroSliderBlockImpl::displayText(double internal) const
{
    QString text = QString::number(toDisplay(internal), 'f', kDecimals);
    // A value a hair below a bipolar neutral point reads 0.0, not -0.0.
    if (QLocale::c().toDouble(text) == 0)
        text = QString::number(0.0, 'f', kDecimals);
    return text;
}

void CSemaroSliderBlockImpl::showValue()
{
    const QScopedValueRollback<bool> guard(mShowingValue, true);
    txtValue->setText(displayText(sldrValue->value()));
}

void CSemaroSliderBlockImpl::setValue(double internal)
{
    if (std::isnan(internal))
        return;
    internal = std::clamp(internal, kMinimum, kMaximum);
    sldrValue->setValue(internal);
    showValue();
    if (!sldrValue->isPressed())
        Q_EMIT valueChanged(internal);
}

void CSemaroSliderBlockImpl::setVirtualValue(double displayed)
{
    setValue(fromDisplay(displayed));
}

void CSemaroSliderBlockImpl::setMinMax(double a, double b)
{
    mValidator->setBottom(std::min(a, b));
    mValidator->setTop(std::max(a, b));
    refreshToolTip();
}

void CSemaroSliderBlockImpl::setEnabled(bool enabled)
{
    if (enabled == mEnabled)
        return;
    mEnabled = enabled;
    sldrValue->setEnabled(enabled);
    txtValue->setEnabled(enabled);
    refreshToolTip();
    Q_EMIT stateChanged(enabled);
}

void CSemaroSliderBlockImpl::setText(const QString& label)
{
    lblName->setText(label);
    refreshToolTip();
}

QString CSemaroSliderBlockImpl::toolTipText() const
{
    return sldrValue->toolTip();
}

void CSemaroSliderBlockImpl::refreshToolTip()
{
    const QString tip =
        CSliderTips::toolTip(lblName->text(), mValidator->bottom(), mValidator->top(), mEnabled);
    for (QWidget* part : {static_cast<QWidget*>(lblName), static_cast<QWidget*>(txtValue),
                          static_cast<QWidget*>(sldrValue)})
        part->setToolTip(tip);
}

bool CSemaroSliderBlockImpl::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), toolTipText(), this);
        return true;
    }
    return QWidget::event(event);
}

void CSemaroSliderBlockImpl::stepBy(int steps)
{
    if (!mEnabled || steps == 0 || sldrValue->isPressed())
        return;
    setVirtualValue(CSliderSteps::stepped(toDisplay(sldrValue->value()), steps, mValidator->bottom(),
                                          mValidator->top()));
}

bool CSemaroSliderBlockImpl::takeWheel(QWheelEvent* event)
{
    // Off, the wheel scrolls what holds the block.
    if (!mEnabled)
        return false;
    event->accept();
    stepBy(mWheel.ofWheel(event->angleDelta(), event->inverted(), event->modifiers()));
    return true;
}

void CSemaroSliderBlockImpl::wheelEvent(QWheelEvent* event)
{
    if (!takeWheel(event))
        QWidget::wheelEvent(event);
}

// Double-clicks on the label, on the background and on a switched-off slider
// or box (disabled widgets pass their mouse events on to their parent) end
// here; the enabled slider and box keep theirs.
void CSemaroSliderBlockImpl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    setEnabled(!mEnabled);
}

// A box left on text that is not a number yet ("", "-", "1e", too many
// decimals) would keep showing something the value is not: show the value
// again before the box decides whether editing finished.
bool CSemaroSliderBlockImpl::eventFilter(QObject* watched, QEvent* event)
{
    // Taken where it lands: the toolkit passes a synthesized wheel event
    // on to no parent.
    if ((watched == sldrValue || watched == txtValue) && event->type() == QEvent::Wheel)
        return takeWheel(static_cast<QWheelEvent*>(event));
    if (watched == txtValue) {
        bool ends = event->type() == QEvent::FocusOut;
        if (event->type() == QEvent::KeyPress) {
            const auto* press = static_cast<QKeyEvent*>(event);
            const int key = press->key();
            if (const int steps = CSliderSteps::ofKey(key, press->modifiers())) {
                stepBy(steps);
                return true;
            }
            ends = key == Qt::Key_Return || key == Qt::Key_Enter;
        }
        if (ends && !txtValue->hasAcceptableInput())
            showValue();
    }
    return QWidget::eventFilter(watched, event);
}

void CSemaroSliderBlockImpl::on_sldrValue_valueChanged(double internal)
{
    showValue();
    if (!sldrValue->isPressed())
        Q_EMIT valueChanged(internal);
}

void CSemaroSliderBlockImpl::on_txtValue_textChanged(const QString& text)
{
    if (mShowingValue)
        return;
    QString copy = text;
    int pos = 0;
    if (mValidator->validate(copy, pos) != QValidator::Acceptable)
        return;   // not a number yet: nothing moves
    bool ok = false;
    const double internal = fromDisplay(QLocale::c().toDouble(text, &ok));
    if (!ok || std::isnan(internal))
        return;
    // Out-of-range numbers are accepted while typing; what they move stays
    // inside the internal range.
    const double clamped = std::clamp(internal, kMinimum, kMaximum);
    sldrValue->setValue(clamped);
    if (!sldrValue->isPressed())
        Q_EMIT valueChanged(clamped);
}

// An out-of-range number moves to the nearest end of the displayed range.
void CSemaroSliderBlockImpl::on_txtValue_editingFinished()
{
    bool ok = false;
    const double displayed = QLocale::c().toDouble(txtValue->text(), &ok);
    if (!ok || !std::isfinite(displayed))
        return;
    const double end = std::clamp(displayed, mValidator->bottom(), mValidator->top());
    if (end == displayed)
        return;
    txtValue->setText(QString::number(end, 'f', kDecimals));   // moves the slider and reports it
    txtValue->setFocus();
}
