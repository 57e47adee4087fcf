/*
 * Counts an image's pixels per value for red, green, blue and luma in one pass, and finds the
 * highest count within a range of values. A null image gives a histogram with nothing counted.
 */
#include "gui/CPreviewHistogram.h"

#include "SemaroCore/Filters/PixelMath.h"

#include <QImage>

#include <algorithm>

CPreviewHistogram CPreviewHistogram::of(const QImage& image)
{
    CPreviewHistogram histogram;
    if (image.isNull())
        return histogram;
    // The rows are read as QRgb below, which needs 32-bit pixels.
    const QImage rgb = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const int r = qRed(row[x]);
            const int g = qGreen(row[x]);
            const int b = qBlue(row[x]);
            ++histogram.mBins[Red][r];
            ++histogram.mBins[Green][g];
            ++histogram.mBins[Blue][b];
            ++histogram.mBins[Luma][PixelMath::Luma(r, g, b)];
        }
    }
    // Widened before multiplying: 50000 x 50000 pixels would overflow an int.
    histogram.mPixels = qint64(rgb.width()) * rgb.height();
    return histogram;
}

quint32 CPreviewHistogram::largest(int first, int last) const
{
    first = std::clamp(first, 0, kBins - 1);
    // Never below first, so the range holds at least one bin and max_element always has something
    // to point at: 10 to 5 becomes 10 to 10.
    last = std::clamp(last, first, kBins - 1);
    quint32 most = 0;
    for (const auto& bins : mBins)
        most = std::max(most, *std::max_element(bins.begin() + first, bins.begin() + last + 1));
    return most;
}
