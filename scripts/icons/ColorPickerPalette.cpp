#include "ColorPickerPalette.h"

#include <array>

namespace {

// Six hues of 32 columns each: a key hue 4 columns wide, then a ramp of 28
// columns towards the next key hue.
constexpr int kHueColumns = 32;
constexpr int kHuePlateau = 4;
constexpr int kWidth = 6 * kHueColumns;

// Rows: white, the ramp from white to the hue, the hue, the ramp to black,
// black; then the grey band.
constexpr int kEnds = 4;
constexpr int kRamp = 48;
constexpr int kFull = 8;
constexpr int kGreyRows = 16;
constexpr int kHueRows = 2 * kEnds + 2 * kRamp + kFull;
constexpr int kHeight = kHueRows + kGreyRows;

using Rgb = std::array<int, 3>;
constexpr std::array<Rgb, 7> kKeyHues = {{{255, 0, 0}, {255, 255, 0}, {0, 255, 0}, {0, 255, 255},
                                          {0, 0, 255}, {255, 0, 255}, {255, 0, 0}}};

// Integer mix of a and b at k / n, rounded.
int mix(int a, int b, int k, int n)
{
    return (a * (n - k) + b * k + n / 2) / n;
}

Rgb hueAt(int column)
{
    const int seg = column / kHueColumns;
    const int j = column % kHueColumns;
    if (j < kHuePlateau)
        return kKeyHues[seg];
    const int k = j - kHuePlateau + 1;
    const int n = kHueColumns - kHuePlateau + 1;
    Rgb c;
    for (int i = 0; i < 3; ++i)
        c[i] = mix(kKeyHues[seg][i], kKeyHues[seg + 1][i], k, n);
    return c;
}

Rgb shadeAt(const Rgb& hue, int row)
{
    Rgb c;
    for (int i = 0; i < 3; ++i) {
        int r = row;
        if (r < kEnds) {
            c[i] = 255;
            continue;
        }
        r -= kEnds;
        if (r < kRamp) {
            c[i] = mix(255, hue[i], r + 1, kRamp + 1);
            continue;
        }
        r -= kRamp;
        if (r < kFull) {
            c[i] = hue[i];
            continue;
        }
        r -= kFull;
        c[i] = r < kRamp ? mix(hue[i], 0, r + 1, kRamp + 1) : 0;
    }
    return c;
}

int greyAt(int column)
{
    if (column < kEnds)
        return 0;
    if (column >= kWidth - kEnds)
        return 255;
    return mix(0, 255, column - kEnds + 1, kWidth - 2 * kEnds + 1);
}

} // namespace

QImage makeColorPickerPalette()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            if (y < kHueRows) {
                const Rgb c = shadeAt(hueAt(x), y);
                line[x] = qRgb(c[0], c[1], c[2]);
            } else {
                const int g = greyAt(x);
                line[x] = qRgb(g, g, g);
            }
        }
    }
    return image;
}
