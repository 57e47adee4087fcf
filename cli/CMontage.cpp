/*
 * Reads the images one at a time, scales each to the common height and then copies the scaled
 * images from left to right onto a white 8-bit RGB sheet. The scaled copies stay in memory until
 * the end, because the sheet's width is known only after the last one. A failure returns false
 * with error set, and the caller's sheet is assigned only when the result is complete.
 */
#include "cli/CMontage.h"

#include "host/CImageFiles.h"
#include "host/CInterrupt.h"
#include "host/CMemoryBudget.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// A scaled copy (4 bytes a pixel) and the image it is made from.
constexpr uint32_t kScaleBytesPerPixel = 8;
// The sheet's document (three 8-bit channels) and its encoded file.
constexpr uint64_t kSheetBytesPerPixel = 3 + 3;

std::string Size(long width, long height)
{
    return std::to_string(width) + " \u00d7 " + std::to_string(height);
}

// Returns a null image when Qt cannot allocate it, which the caller tests for. A grey document's
// one colour channel is repeated in red, green and blue.
QImage ToImage(const CHostDocument& document)
{
    QImage image(document.width(), document.height(), QImage::Format_RGB888);
    if (image.isNull())
        return image;
    const bool grey = document.colourChannels() == 1;
    const bool deep = document.depth() == 16;
    for (int y = 0; y < document.height(); ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < document.width(); ++x)
            for (int c = 0; c < 3; ++c) {
                const uint16_t v = document.sample(grey ? 0 : c, x, y);
                line[3 * x + c] = static_cast<uchar>(deep ? CHostDocument::To8(v) : v);
            }
    }
    return image;
}

} // namespace

bool CMontage::Make(const std::vector<std::string>& images, const Options& options, CHostDocument& sheet,
                    std::string& error)
{
    const long height = options.height;
    std::vector<QImage> scaled;
    long width = 0;
    CImageFiles::ReadOptions readOptions;
    readOptions.workBytesPerPixel = kScaleBytesPerPixel;
    for (const std::string& path : images) {
        CHostDocument document;
        if (!CImageFiles::Read(path, document, error, readOptions))
            return false;
        if (CInterrupt::Requested()) {
            error = "interrupted";
            return false;
        }
        // At height 300 a 4000 × 3000 image becomes 400 wide; a 1 × 10000 one would round to 0, so
        // the width is held to at least 1.
        const long w = std::max(1L, std::lround(double(document.width()) * height / document.height()));
        // The gap is counted before each image but the first: two images 400 wide with a gap of 8
        // give 808.
        width += (scaled.empty() ? 0 : options.gap) + w;
        // Bounded before anything of the sheet's size is made.
        if (width > CHostDocument::kMaxSide) {
            error = "a montage of " + Size(width, height) + " pixels (so far) is larger than " +
                    std::to_string(CHostDocument::kMaxSide) + " pixels on a side; give a smaller --height";
            return false;
        }
        const QImage image = ToImage(document);
        // Frees the full-size samples before scaling makes its own copy.
        document = CHostDocument();
        QImage small = image.isNull() ? image : image.scaled(int(w), int(height), Qt::IgnoreAspectRatio,
                                                              Qt::SmoothTransformation);
        if (small.isNull()) {
            error = "not enough memory to read " + path + " (" + Size(image.width(), image.height()) + ")";
            return false;
        }
        // The copy loop below reads three bytes a pixel, so the format is fixed here whatever
        // scaling returned.
        scaled.push_back(small.convertToFormat(QImage::Format_RGB888));
        if (scaled.back().isNull()) {
            error = "not enough memory to scale " + path;
            return false;
        }
    }
    // A sheet of 808 × 300 needs 1454400 bytes.
    const uint64_t needed = uint64_t(width) * uint64_t(height) * kSheetBytesPerPixel;
    const uint64_t available = CMemoryBudget::Available();
    if (needed > available) {
        error = "not enough memory for a montage of " + Size(width, height) + ": it needs about " +
                CMemoryBudget::Format(needed) + ", and " + CMemoryBudget::Format(available) + " are available";
        return false;
    }
    try {
        CHostDocument result(int(width), int(height), 3, 8);
        for (int c = 0; c < 3; ++c)
            result.fill(c, CHostDocument::kWhite8);
        long left = 0;
        for (const QImage& image : scaled) {
            for (int y = 0; y < image.height(); ++y) {
                const uchar* line = image.constScanLine(y);
                for (int x = 0; x < image.width(); ++x)
                    for (int c = 0; c < 3; ++c)
                        result.setSample(c, int(left + x), y, line[3 * x + c]);
            }
            left += image.width() + options.gap;
        }
        sheet = std::move(result);
    } catch (const std::bad_alloc&) {
        error = "not enough memory for a montage of " + Size(width, height);
        return false;
    }
    return true;
}
