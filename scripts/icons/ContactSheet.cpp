#include "ContactSheet.h"

#include <QPainter>

#include <algorithm>

namespace {

constexpr int kIconSize = 24;
constexpr int kZoom = 4;       // the icons
constexpr int kLargeZoom = 2;  // the logo and the palette
constexpr int kColumns = 8;
constexpr int kGap = 12;
constexpr int kNativeGap = 6;
constexpr int kNativeColumns = 20;

QImage enlarged(const QImage& image, int zoom)
{
    return image.scaled(image.size() * zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

QImage panel(const std::vector<QImage>& images, QColor background)
{
    std::vector<QImage> icons, large;
    for (const QImage& image : images)
        (image.size() == QSize(kIconSize, kIconSize) ? icons : large).push_back(image);

    const int cell = kIconSize * kZoom + kGap;
    const int iconRows = (static_cast<int>(icons.size()) + kColumns - 1) / kColumns;
    const int nativeCell = kIconSize + kNativeGap;
    const int nativeRows = (static_cast<int>(icons.size()) + kNativeColumns - 1) / kNativeColumns;
    int largeWidth = kGap, largeHeight = 0;
    for (const QImage& image : large) {
        largeWidth += image.width() * kLargeZoom + kGap;
        largeHeight = std::max(largeHeight, image.height() * kLargeZoom);
    }
    const int width = std::max({kGap + kColumns * cell, largeWidth, kGap + kNativeColumns * nativeCell});
    const int height = kGap + iconRows * cell + largeHeight + kGap + nativeRows * nativeCell + kGap;

    QImage out(width, height, QImage::Format_ARGB32);
    out.fill(background);
    QPainter p(&out);
    int y = kGap;
    for (size_t i = 0; i < icons.size(); ++i)
        p.drawImage(kGap + static_cast<int>(i % kColumns) * cell, y + static_cast<int>(i / kColumns) * cell,
                    enlarged(icons[i], kZoom));
    y += iconRows * cell;
    int x = kGap;
    for (const QImage& image : large) {
        p.drawImage(x, y, enlarged(image, kLargeZoom));
        x += image.width() * kLargeZoom + kGap;
    }
    y += largeHeight + kGap;
    for (size_t i = 0; i < icons.size(); ++i)
        p.drawImage(kGap + static_cast<int>(i % kNativeColumns) * nativeCell,
                    y + static_cast<int>(i / kNativeColumns) * nativeCell, icons[i]);
    return out;
}

} // namespace

QImage makeContactSheet(const std::vector<QImage>& images)
{
    const QImage light = panel(images, QColor(0xf3, 0xf3, 0xf3));
    const QImage dark = panel(images, QColor(0x2d, 0x2f, 0x33));
    QImage out(light.width() + dark.width(), std::max(light.height(), dark.height()), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, light);
    p.drawImage(light.width(), 0, dark);
    return out;
}
