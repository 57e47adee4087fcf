#pragma once

#include <QColor>
#include <QRect>
#include <QWidget>

class CColorPickerPopup;
class QLabel;
class QLineEdit;

// A colour chip with three boxes for red, green and blue (0..255). Pressing on
// the picker opens its palette beside the pointer; dragging over the palette
// takes the colour under the pointer, releasing closes it.
class CColorPicker : public QWidget
{
    Q_OBJECT

public:
    explicit CColorPicker(QWidget* parent = nullptr);

    QColor color() const { return mColor; }
    int red() const { return mColor.red(); }
    int green() const { return mColor.green(); }
    int blue() const { return mColor.blue(); }

    CColorPickerPopup* popup() const { return mPopup; }
    // Where the colour is drawn, in the picker's coordinates.
    QRect swatchRect() const { return mSwatch; }

public Q_SLOTS:
    // A different colour fills the boxes and emits colorChanged once; the
    // same colour is silent, so that two pickers can mirror each other.
    void setColor(const QColor& color);
    void on_redValue_changed(const QString& text);
    void on_greenValue_changed(const QString& text);
    void on_blueValue_changed(const QString& text);

Q_SIGNALS:
    void colorChanged(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    enum Component { Red, Green, Blue, ComponentCount };

    void setComponent(Component component, const QString& text);
    void layoutControls();
    // A picker hidden or disabled mid-drag never sees its release.
    void closePopup();

    QColor mColor{0, 0, 0};
    QLabel* mLabels[ComponentCount] = {};
    QLineEdit* mBoxes[ComponentCount] = {};
    QRect mSwatch;
    CColorPickerPopup* mPopup = nullptr;
};
