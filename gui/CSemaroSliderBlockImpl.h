#pragma once

#include "gui/CSliderSteps.h"
#include "gui/CThinHorizontalSlider.h"
#include "params/CUserParamsPhotoshop.h"
#include "ui_CSemaroSliderBlock.h"

#include <QWidget>

class CDoubleValidator_FixUp;
class QWheelEvent;

// One setting of a pane: its label, a thin coloured slider and a value box.
// The value is internal, 0 to 1000, and is what parameter records and
// presets store; the box shows it converted for display with one decimal.
//
// - A value set from code is kept exactly (a preset's 250 stays 250, though
//   the box shows its rounded display); only typing snaps the value to what
//   was typed.
// - valueChanged reports every change that is not part of a drag: each
//   setValue/setVirtualValue (so that loading a preset marks the previews
//   stale), each accepted keystroke, each click, and a drag once, on release.
//   It never carries a value outside 0 to 1000.
// - The block's own enabled state (isBlockEnabled, setEnabled) is the
//   setting's on/off switch and is independent of the widget's: a block in a
//   pane disabled during a run is still on. Double-clicking the block's
//   label, its background or its switched-off slider or box toggles it.
// - The wheel over the block and Up/Down, PageUp/PageDown in the box move the
//   value by displayed steps (CSliderSteps) while the setting is on.
// - Its tool tip says what the setting does (CSliderTips, by its label), its
//   displayed range and, while it is off, how to switch it on.
class CSemaroSliderBlockImpl : public QWidget, private Ui::CSemaroSliderBlock
{
    Q_OBJECT
public:
    explicit CSemaroSliderBlockImpl(QWidget* parent = nullptr);

    double value() const;
    bool isBlockEnabled() const;

    // Internal to displayed value and back; a null conversion is the identity.
    void setConversions(DisplayConversion toDisplay, DisplayConversion fromDisplay);
    void setColorStops(const CThinHorizontalSlider::ColorStops& stops);

    double displayedMinimum() const;
    double displayedMaximum() const;
    QString text() const;        // the label
    QString valueText() const;   // what the value box shows
    QString toolTipText() const; // what the block's parts show on hover

    static constexpr double kMinimum = 0;
    static constexpr double kMaximum = 1000;
    static constexpr int kDecimals = 1;

public Q_SLOTS:
    // Both clamp into 0 .. 1000 and ignore a non-number.
    void setValue(double internal);
    void setVirtualValue(double displayed);
    // The displayed range; given in either order (the light conversion runs
    // backwards: 255 .. 0).
    void setMinMax(double a, double b);
    // Switches the setting on or off (not QWidget::setEnabled); emits
    // stateChanged when the state changes.
    void setEnabled(bool enabled);
    void setText(const QString& label);
    // Moves the displayed value by steps of CSliderSteps::kStep, inside the
    // displayed range; reported as any other change. Nothing while off.
    void stepBy(int steps);

Q_SIGNALS:
    void valueChanged(double internal);
    void stateChanged(bool enabled);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // The slider, the box and the label leave the wheel to the block.
    void wheelEvent(QWheelEvent* event) override;
    // Between its parts the block tells the same as they do, whatever tip a
    // pane gave the block itself.
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
    void on_sldrValue_valueChanged(double internal);
    void on_txtValue_editingFinished();
    void on_txtValue_textChanged(const QString& text);

private:
    double toDisplay(double internal) const;
    double fromDisplay(double displayed) const;
    QString displayText(double internal) const;
    // Writes the current value into the box without reading it back.
    void showValue();
    void refreshToolTip();
    // Steps by the wheel while the setting is on; false leaves the event.
    bool takeWheel(QWheelEvent* event);

    DisplayConversion mToDisplay = nullptr;
    DisplayConversion mFromDisplay = nullptr;
    CDoubleValidator_FixUp* mValidator = nullptr;
    bool mEnabled = true;
    bool mShowingValue = false;
    CSliderSteps mWheel;
};
