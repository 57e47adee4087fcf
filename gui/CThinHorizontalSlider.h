#pragma once

#include <QColor>
#include <QList>
#include <QPair>
#include <QWidget>

// A thin painted slider: the track, filled from its left end up to the value
// in the colour the stops give at that value. The mouse sets the value (each
// press and move emits valueChanged); code sets it with setValue, which
// neither clamps nor emits.
//
// Painted grey only while disabled on its own (as the slider block does with
// it): inside a disabled pane it keeps its colours, so that a run does not
// make every slider look switched off.
class CThinHorizontalSlider : public QWidget
{
    Q_OBJECT
public:
    using ColorStops = QList<QPair<double, QColor>>;   // (internal position, colour)

    static constexpr int kHeight = 7;

    explicit CThinHorizontalSlider(QWidget* parent = nullptr);

    void setColorStops(const ColorStops& stops);
    ColorStops colorStops() const;
    // Interpolated linearly, component by component, between the two stops
    // around the value; the end stops' colours beyond them.
    QColor colorAt(double value) const;

    double value() const;
    double minimum() const;
    double maximum() const;
    // A drag is under way: the mouse was pressed on the slider and not yet
    // released. A drag cut off by disabling or hiding the slider simply ends,
    // without a signal: the value stays where the drag left it.
    bool isPressed() const;

    QSize sizeHint() const override;

public Q_SLOTS:
    void setMinimum(double minimum);
    void setMaximum(double maximum);
    void setValue(double value);

Q_SIGNALS:
    void valueChanged(double value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void loadDefaultColors() const;
    void moveTo(int x);
    void endDrag();

    // Filled in on first use when a slider was given fewer than two stops.
    mutable ColorStops mStops;
    double mMinimum = 0;
    double mMaximum = 1000;
    double mValue = 0;
    bool mPressed = false;
};
