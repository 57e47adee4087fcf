/*
 * Moves PNG and JPEG images between files and documents by way of a QImage. Reading lets Qt
 * decode, works out how many channels and bits the file really had, converts to one of a few fixed
 * pixel layouts and copies sample by sample. Writing does the reverse, choosing a layout from the
 * document's depth, colours and alpha. During both, a capture object collects Qt's messages for
 * the calling thread, and Explained adds them to the error text.
 */
#include "host/CQtImageFile.h"

#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

namespace {

// High enough that a saved photo shows no blocks; Qt's own default is 75.
constexpr int kJpegQuality = 95;

// The defaults stand for a header that could not be read; Read then takes the PNG as three
// channels of 8 bits.
struct PngHeader
{
    int bitDepth = 0;
    int colourType = -1;
};

// Qt loads grey with alpha as colour: the file's own header tells them apart.
PngHeader ReadPngHeader(const QString& path)
{
    PngHeader header;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return header;
    const QByteArray bytes = file.read(26);
    // Signature (8), IHDR length and type (8), width and height (8), then
    // bit depth and colour type.
    if (bytes.size() == 26 && bytes.mid(12, 4) == "IHDR") {
        // Through unsigned char, since QByteArray holds plain char, which may be signed.
        header.bitDepth = static_cast<unsigned char>(bytes[24]);
        header.colourType = static_cast<unsigned char>(bytes[25]);
    }
    return header;
}

// Empty when the image has no valid colour space, which leaves the document without a profile.
std::vector<uint8_t> ProfileOf(const QImage& image)
{
    const QColorSpace space = image.colorSpace();
    if (!space.isValid())
        return {};
    const QByteArray icc = space.iccProfile();
    return std::vector<uint8_t>(icc.begin(), icc.end());
}

void AttachProfile(const CHostDocument& document, QImage& image)
{
    const std::vector<uint8_t>& icc = document.iccProfile();
    if (icc.empty())
        return;
    // A profile that Qt cannot parse is left out without an error: the pixels are still written,
    // only untagged.
    const QColorSpace space =
        QColorSpace::fromIccProfile(QByteArray(reinterpret_cast<const char*>(icc.data()), int(icc.size())));
    if (space.isValid())
        image.setColorSpace(space);
}

// Qt's image plug-ins report on the toolkit's message channel; while a file
// is read or written, that goes into the error text instead of stderr.
class QtMessageCapture
{
public:
    // The handler is installed for the whole process, but the text is kept per thread, so messages
    // raised on another thread do not get into this one's error. Objects that overlap must end in
    // the reverse order of their creation, or a wrong handler is put back.
    QtMessageCapture() : mPrevious(qInstallMessageHandler(&Keep)) { tCaptured.clear(); }
    ~QtMessageCapture() { qInstallMessageHandler(mPrevious); }
    static std::string Messages() { return tCaptured; }

private:
    // Keeps messages of every severity, in the order they come, with "; " between them.
    static void Keep(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        if (!tCaptured.empty())
            tCaptured += "; ";
        tCaptured += message.toStdString();
    }

    static thread_local std::string tCaptured;
    QtMessageHandler mPrevious;
};

thread_local std::string QtMessageCapture::tCaptured;

// Two captured messages a and b give "error (a; b)"; with none, Qt's error stands alone.
std::string Explained(const QString& error)
{
    const std::string details = QtMessageCapture::Messages();
    return details.empty() ? error.toStdString() : error.toStdString() + " (" + details + ")";
}

} // namespace

bool CQtImageFile::Read(const std::string& path, CImageFiles::Format format, CHostDocument& document,
                        std::string& error)
{
    const QString file = QString::fromStdString(path);
    // Made before the reader so that messages from looking at the header are caught as well.
    QtMessageCapture capture;
    QImageReader reader(file, format == CImageFiles::Format::Png ? "png" : "jpeg");
    // Pixels are taken as stored; an orientation noted in the file is not applied.
    reader.setAutoTransform(false);
    // Known before decoding, so an oversized image is refused without its pixels being allocated.
    // If Qt cannot tell the size it is -1 by -1, which passes here, and the null image below then
    // reports any failure.
    const QSize size = reader.size();
    if (size.width() > CHostDocument::kMaxSide || size.height() > CHostDocument::kMaxSide) {
        error = "image of " + std::to_string(size.width()) + "x" + std::to_string(size.height()) + " is larger than "
                + std::to_string(CHostDocument::kMaxSide) + " pixels on a side";
        return false;
    }
    // The side limit above bounds the size; Qt's own limit is far lower.
    QImageReader::setAllocationLimit(0);
    // The limit switched off above is a static setting of QImageReader, so it stays off for later
    // readers in the process.
    const QImage image = reader.read();
    if (image.isNull()) {
        error = Explained(reader.errorString());
        return false;
    }

    int channels = 3;
    int depth = 8;
    // The channels come from the file's colour type where possible, because the decoded QImage may
    // have another layout than the file.
    if (format == CImageFiles::Format::Png) {
        const PngHeader header = ReadPngHeader(file);
        switch (header.colourType) {
        case 0:
            channels = 1;
            break;
        case 4:
            channels = 2;
            break;
        case 6:
            channels = 4;
            break;
        case 3:
            // A palette may have transparent entries, which the colour type does not show, so the
            // decoded image is asked.
            channels = image.hasAlphaChannel() ? 4 : 3;
            break;
        default:
            channels = 3;
        }
        // Depths of 1, 2 and 4 bits become 8.
        depth = header.bitDepth == 16 ? 16 : 8;
    } else if (image.format() == QImage::Format_Grayscale8 || image.format() == QImage::Format_Grayscale16) {
        channels = 1;
    }

    const int w = image.width();
    const int h = image.height();
    CHostDocument read(w, h, channels, depth);
    if (channels == 1) {
        // Converted to a known layout first, so that the loop can read each line as plain 8-bit or
        // 16-bit samples.
        const QImage grey = image.convertToFormat(depth == 16 ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8);
        for (int y = 0; y < h; ++y) {
            const uchar* line = grey.constScanLine(y);
            for (int x = 0; x < w; ++x)
                read.setSample(0, x, y,
                               depth == 16 ? CHostDocument::FromFile16(reinterpret_cast<const uint16_t*>(line)[x])
                                           : line[x]);
        }
    } else {
        // Red, green, blue, alpha per pixel; grey with alpha keeps red and alpha.
        const int sources4[] = {0, 1, 2, 3};
        // Channel 1 of grey with alpha comes from the fourth sample, so for pixel 2 it is sample 4
        // * 2 + 3 = 11 of the line.
        const int sources2[] = {0, 3};
        const int* sources = channels == 2 ? sources2 : sources4;
        const QImage rgba = image.convertToFormat(depth == 16 ? QImage::Format_RGBA64 : QImage::Format_RGBA8888);
        for (int y = 0; y < h; ++y) {
            const uchar* line = rgba.constScanLine(y);
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < channels; ++c) {
                    const int i = 4 * x + sources[c];
                    read.setSample(c, x, y,
                                   depth == 16 ? CHostDocument::FromFile16(reinterpret_cast<const uint16_t*>(line)[i])
                                               : line[i]);
                }
        }
    }
    // Taken from the image as decoded, not from the converted copies.
    read.setIccProfile(ProfileOf(image));
    document = std::move(read);
    return true;
}

bool CQtImageFile::Write(const CHostDocument& document, const std::string& path, CImageFiles::Format format,
                         std::string& error)
{
    // JPEG gets neither alpha nor 16 bits: both flags below are turned off for it, and the rest of
    // the function follows the flags.
    const bool jpeg = format == CImageFiles::Format::Jpeg;
    const bool deep = document.depth() == 16 && !jpeg;
    const bool grey = document.colourChannels() == 1;
    const bool alpha = document.hasAlpha() && !jpeg;
    const int w = document.width();
    const int h = document.height();

    // Gives a sample in the scale of the file: 16-bit ones are brought to the full 16-bit range or
    // reduced to 8 bits for JPEG, 8-bit ones stay as they are.
    auto fileSample = [&](int c, int x, int y) -> uint16_t {
        const uint16_t v = document.sample(c, x, y);
        if (document.depth() == 16)
            return deep ? CHostDocument::ToFile16(v) : CHostDocument::To8(v);
        return v;
    };

    QImage image;
    // Grey with alpha goes the other way, as four samples a pixel with the grey repeated in red,
    // green and blue.
    if (grey && !alpha) {
        image = QImage(w, h, deep ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8);
        for (int y = 0; y < h; ++y) {
            uchar* line = image.scanLine(y);
            for (int x = 0; x < w; ++x) {
                if (deep)
                    reinterpret_cast<uint16_t*>(line)[x] = fileSample(0, x, y);
                else
                    line[x] = static_cast<uchar>(fileSample(0, x, y));
            }
        }
    } else {
        // The X formats have a fourth sample that is not alpha but must still be filled as opaque,
        // which the loop does with 255 or 65535.
        const QImage::Format qtFormat = deep ? (alpha ? QImage::Format_RGBA64 : QImage::Format_RGBX64)
                                             : (alpha ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
        image = QImage(w, h, qtFormat);
        // Alpha is the channel right after the colours: index 1 for grey, 3 for RGB.
        const int alphaChannel = document.colourChannels();
        for (int y = 0; y < h; ++y) {
            uchar* line = image.scanLine(y);
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 4; ++k) {
                    uint16_t v;
                    if (k == 3)
                        v = alpha ? fileSample(alphaChannel, x, y) : (deep ? 65535 : 255);
                    else
                        v = fileSample(grey ? 0 : k, x, y);
                    if (deep)
                        reinterpret_cast<uint16_t*>(line)[4 * x + k] = v;
                    else
                        line[4 * x + k] = static_cast<uchar>(v);
                }
        }
        // Drops the filler sample. A grey JPEG never gets here, as it has no alpha and took the
        // branch above.
        if (jpeg)
            image = image.convertToFormat(QImage::Format_RGB888);
    }
    // Must come before the write, since the writer takes the profile from the image.
    AttachProfile(document, image);

    QtMessageCapture capture;
    QImageWriter writer(QString::fromStdString(path), jpeg ? "jpeg" : "png");
    if (jpeg)
        writer.setQuality(kJpegQuality);
    if (!writer.write(image)) {
        error = Explained(writer.errorString());
        return false;
    }
    return true;
}
