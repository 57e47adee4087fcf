#pragma once

#include <QColor>
#include <QImage>

// A palette whose every pixel differs from every other, so that a pick one
// pixel off shows: (x, y) is (4x, 8y, 128).
inline QColor SyntheticPaletteColor(int x, int y)
{
    return QColor(4 * x, 8 * y, 128);
}

inline QImage SyntheticPalette()
{
    QImage image(64, 32, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, SyntheticPaletteColor(x, y).rgb());
    return image;
}
