/*
 * Builds small planes for tests, compares them, and runs code under a chosen thread limit or row
 * path. MakeFlatPlane and LoadSamplePlane both go through MakePlaneFrom, which fills the three
 * colour channels row by row from a function. WithThreads and WithRowPath change settings that
 * reach beyond the call, and undo them when the passed function returns or throws.
 */
#include "PlaneFixture.h"

#include "SemaroCore/Filters/SimdLanes.h"

#include <QImage>

#include <tbb/global_control.h>
#include <tbb/info.h>

#include <ostream>
#include <sstream>
#include <stdexcept>

std::ostream& operator<<(std::ostream& os, const RGB& p)
{
    return os << "(" << p.r << ", " << p.g << ", " << p.b << ")";
}

std::unique_ptr<CARGBPlane> MakePlane(int width, int height, const std::vector<RGB>& pixels)
{
    // Checked before any write, since the loop below runs over the pixels and not the plane; a 3 x
    // 2 plane needs exactly 6. The cast makes the product size_t, not int.
    if (pixels.size() != static_cast<size_t>(width) * height)
        throw std::invalid_argument("MakePlane: pixel count does not match the size");
    auto plane = std::make_unique<CARGBPlane>(width, height, "test plane");
    for (size_t i = 0; i < pixels.size(); ++i) {
        plane->mRed[i] = static_cast<uint8_t>(pixels[i].r);
        plane->mGreen[i] = static_cast<uint8_t>(pixels[i].g);
        plane->mBlue[i] = static_cast<uint8_t>(pixels[i].b);
    }
    plane->mColorMode = 1;
    return plane;
}

std::unique_ptr<CARGBPlane> MakeFlatPlane(int width, int height, RGB colour)
{
    return MakePlaneFrom(width, height, [colour](int, int) { return colour; });
}

std::unique_ptr<CARGBPlane> MakePlaneFrom(int width, int height, const std::function<RGB(int, int)>& f)
{
    auto plane = std::make_unique<CARGBPlane>(width, height, "test plane");
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const RGB p = f(x, y);
            // Row-major index: in a plane 10 wide, pixel (3, 2) is at 23.
            const size_t i = static_cast<size_t>(width) * y + x;
            plane->mRed[i] = static_cast<uint8_t>(p.r);
            plane->mGreen[i] = static_cast<uint8_t>(p.g);
            plane->mBlue[i] = static_cast<uint8_t>(p.b);
        }
    plane->mColorMode = 1;
    return plane;
}

std::unique_ptr<CARGBPlane> LoadSamplePlane(const std::string& fileName, int maxSide)
{
    const std::string path = std::string(SEMARO_EXAMPLES_DIR) + "/" + fileName;
    QImage image(QString::fromStdString(path));
    if (image.isNull())
        throw std::runtime_error("cannot read sample photo " + path);
    // Only shrinks: with maxSide 400, a 4000 x 3000 photo becomes 400 x 300, while a smaller one
    // or a maxSide of 0 keeps its size.
    if (maxSide > 0 && (image.width() > maxSide || image.height() > maxSide))
        image = image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    image = image.convertToFormat(QImage::Format_RGB888);
    return MakePlaneFrom(image.width(), image.height(), [&image](int x, int y) {
        // Three bytes per pixel holds only after the conversion to RGB888. Each row is fetched by
        // itself because QImage pads rows to a multiple of four bytes.
        const uchar* p = image.constScanLine(y) + 3 * x;
        return RGB{p[0], p[1], p[2]};
    });
}

RGB PixelAt(const CARGBPlane& plane, int x, int y)
{
    return RGB{plane.getRed(x, y), plane.getGreen(x, y), plane.getBlue(x, y)};
}

std::string PlaneDifference(const CARGBPlane& a, const CARGBPlane& b)
{
    std::ostringstream os;
    // Sizes must match before the loops, which use the bounds of a for reading both planes.
    if (a.mWidth != b.mWidth || a.mHeight != b.mHeight) {
        os << "sizes differ: " << a.mWidth << "x" << a.mHeight << " vs " << b.mWidth << "x" << b.mHeight;
        return os.str();
    }
    for (int y = 0; y < a.mHeight; ++y)
        for (int x = 0; x < a.mWidth; ++x)
            if (!(PixelAt(a, x, y) == PixelAt(b, x, y))) {
                os << "first difference at (" << x << ", " << y << "): " << PixelAt(a, x, y) << " vs "
                   << PixelAt(b, x, y);
                return os.str();
            }
    return std::string();
}

void WithThreads(int threads, const std::function<void()>& f)
{
    if (threads <= 0) {
        f();
        return;
    }
    // The limit lasts as long as this object, so f has to finish its parallel work before it
    // returns. The smallest active limit wins in TBB, so a nested call cannot raise it.
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, static_cast<size_t>(threads));
    f();
}

std::vector<int> ThreadCountsToCompare()
{
    return {1, 2, tbb::info::default_concurrency()};
}

std::ostream& operator<<(std::ostream& os, const RowPath& path)
{
    return os << path.name << " path";
}

std::vector<RowPath> RowPathsToCompare()
{
    return {{"wide", true}, {"plain", false}};
}

void WithRowPath(const RowPath& path, const std::function<void()>& f)
{
    // Declared before the switch so that its destructor runs even if f throws. It ends with wide
    // lanes allowed, whatever was set before the call.
    struct Restore
    {
        ~Restore() { SimdLanes::AllowWide(true); }
    } restore;
    SimdLanes::AllowWide(path.wide);
    f();
}
