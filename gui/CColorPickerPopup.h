#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

// The palette of a colour picker: a frameless window showing the palette
// image at its own size. Picking reads the image's pixel under a point.
//
// It is a tool window, not a Qt::Popup: a Qt::Popup grabs the pointer when it
// opens, which would take the drag away from the picker that opened it. The
// picker keeps the implicit grab of its press and hands the moves on.
class CColorPickerPopup : public QWidget
{
    Q_OBJECT

public:
    explicit CColorPickerPopup(QWidget* parent = nullptr);

    // Replaces the palette (tests use their own); the popup takes its size.
    void setPaletteImage(const QImage& image);
    const QImage& paletteImage() const { return mPalette; }

    // Emits colorChanged with the palette's pixel at the popup-local point
    // and returns true; a point outside the palette picks nothing.
    bool pickAt(const QPoint& pos);

Q_SIGNALS:
    void colorChanged(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QImage mPalette;
};
