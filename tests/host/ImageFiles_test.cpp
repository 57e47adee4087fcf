// Image files into and out of host documents: every layout each format
// holds, the 16-bit mapping between files and the host, and the refusals.
#include "CraftedImages.h"
#include "PlaneFixture.h"
#include "host/CHostDocument.h"
#include "host/CImageFiles.h"
#include "host/CImageSource.h"
#include "host/CMappedFile.h"
#include "host/CPnmFile.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <tiffio.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <thread>

#include <string>
#include <vector>

namespace {

using Mode = CHostDocument::Mode;
using Format = CImageFiles::Format;

// Every sample different; 16-bit samples cover 0 and white.
CHostDocument PatternDocument(int width, int height, int channels, int depth, Mode mode)
{
    // Builds the document that the round-trip tests write and read back. The factor 97 spreads the
    // small coordinates over the 16-bit range: channel 1 at x 2, y 3 gives 37 + 22 + 159 = 218 at
    // 8 bits and 218 * 97 = 21146 at 16.
    CHostDocument doc(width, height, channels, depth, mode);
    // The modulus is white + 1, so white itself can occur and no sample lies above it. A larger
    // sample would be clamped on the way to a file and could not come back unchanged.
    const int white = doc.white();
    for (int c = 0; c < channels; ++c)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                doc.setSample(c, x, y,
                              static_cast<uint16_t>((c * 37 + x * 11 + y * 53) * (depth == 16 ? 97 : 1) % (white + 1)));
    // These two pixels are fixed so that both ends of the range are present at each depth. The
    // TIFF test looks for the white one, at x 1 of the first row, as 65535 in the file.
    doc.setSample(0, 0, 0, 0);
    doc.setSample(0, 1, 0, doc.white());
    return doc;
}

// An unreadable file and an empty one both give an empty vector, so callers that index into the
// result check its size first.
std::vector<char> FileBytes(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return std::vector<char>(bytes.begin(), bytes.end());
}

// Replaces the whole contents, since opening for writing only truncates an existing file. The
// tests that cut a file short use this to restore it. The bytes are flushed when the QFile goes
// out of scope, so the file is complete on return. A failed ASSERT leaves only this helper, not
// the test that called it.
void WriteBytes(const std::string& path, const std::string& bytes)
{
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// GoogleTest builds a new fixture for each test, so every test starts with an empty folder of its
// own and file names may repeat between tests.
class ImageFilesTest : public ::testing::Test
{
protected:
    // Only composes the name inside the temporary folder; nothing is created, so it also serves
    // for files that must be missing.
    std::string path(const std::string& name) const
    {
        return QDir(folder.path()).filePath(QString::fromStdString(name)).toStdString();
    }

    // The folder and what the test left in it are removed when the fixture is destroyed.
    QTemporaryDir folder;
};

TEST(HostSamples, SixteenBitSamplesMapBetweenFileAndHostRounded)
{
    struct Case
    {
        uint16_t file, host;
    };
    // File samples run to 65535 and host samples to 32768, so a file sample is multiplied by 32768
    // / 65535 and rounded. 1 gives 0.500008 and becomes 1, 32767 gives 16383.75 and becomes 16384,
    // while 65534 gives 32767.49999 and stays at 32767.
    for (const Case& k : std::vector<Case>{{0, 0}, {1, 1}, {2, 1}, {32767, 16384}, {65534, 32767}, {65535, 32768}})
        EXPECT_EQ(CHostDocument::FromFile16(k.file), k.host) << "file " << k.file;
    // 16384 lies halfway between 32767 and 32768: halves round up.
    for (const Case& k : std::vector<Case>{{0, 0}, {2, 1}, {32768, 16384}, {65535, 32768}, {65535, 40000}})
        EXPECT_EQ(CHostDocument::ToFile16(k.host), k.file) << "host " << k.host;
    // Each host value must survive the trip, because the file has almost two steps for every host
    // step. The reverse does not hold: file values 1 and 2 both become host 1. The counter is
    // wider than 16 bits and the loop includes white.
    for (uint32_t h = 0; h <= CHostDocument::kWhite16; ++h)
        ASSERT_EQ(CHostDocument::FromFile16(CHostDocument::ToFile16(uint16_t(h))), h) << "host -> file -> host";

    struct EightCase
    {
        uint16_t host;
        uint8_t eight;
    };
    // 64 * 255 / 32768 is 0.498 and rounds to 0, 65 gives 0.506 and rounds to 1, and 16384 gives
    // exactly 127.5 and rounds up. 40000 lies above host white and is clamped to 255.
    for (const EightCase& k :
         std::vector<EightCase>{{0, 0}, {64, 0}, {65, 1}, {16384, 128}, {32768, 255}, {40000, 255}})
        EXPECT_EQ(CHostDocument::To8(k.host), k.eight) << "host " << k.host;
}

// Each layout is checked twice: the tags and first row through libtiff directly, then the whole
// document through the reader. A round trip alone would miss an error that the writer and the
// reader share.
TEST_F(ImageFilesTest, TiffKeepsEveryLayoutAtEightAndSixteenBits)
{
    struct Case
    {
        const char* what;
        Mode mode;
        int channels;
        uint16_t photometric;
        int extraCount;
        uint16_t firstExtra;
    };
    // Extra samples are those beyond what the photometric value accounts for: one for grey, three
    // for RGB, four for CMYK. Five multichannel planes are therefore stored as one grey sample and
    // four unspecified extras, and the unspecified kind is what sets them apart from grey with
    // alpha.
    const std::vector<Case> cases = {
        {"grey", Mode::Grey, 1, PHOTOMETRIC_MINISBLACK, 0, 0},
        {"grey with alpha", Mode::Grey, 2, PHOTOMETRIC_MINISBLACK, 1, EXTRASAMPLE_UNASSALPHA},
        {"RGB", Mode::Rgb, 3, PHOTOMETRIC_RGB, 0, 0},
        {"RGBA", Mode::Rgb, 4, PHOTOMETRIC_RGB, 1, EXTRASAMPLE_UNASSALPHA},
        {"CMYK", Mode::Cmyk, 4, PHOTOMETRIC_SEPARATED, 0, 0},
        {"CMYK with alpha", Mode::Cmyk, 5, PHOTOMETRIC_SEPARATED, 1, EXTRASAMPLE_UNASSALPHA},
        {"multichannel", Mode::Multichannel, 5, PHOTOMETRIC_MINISBLACK, 4, EXTRASAMPLE_UNSPECIFIED},
    };
    for (int depth : {8, 16})
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.what) + " at " + std::to_string(depth) + " bits");
            CHostDocument doc = PatternDocument(13, 6, k.channels, depth, k.mode);
            // These bytes are no valid ICC profile, so the comparison at the end passes only if
            // TIFF carries the profile as plain bytes, without parsing or rejecting it.
            doc.setIccProfile({'n', 'o', 't', ' ', 'a', ' ', 'r', 'e', 'a', 'l', ' ', 'o', 'n', 'e'});
            const std::string file = path("layout.tif");
            std::string error;
            ASSERT_TRUE(CImageFiles::Write(doc, file, error)) << error;

            // What another reader sees in the file.
            TIFF* tif = TIFFOpen(file.c_str(), "r");
            ASSERT_NE(tif, nullptr);
            uint16_t photometric = 0, samples = 0, bits = 0, extraCount = 0;
            uint16_t* extras = nullptr;
            TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
            TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
            TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
            // The defaulted call reports a count of 0 where the tag is absent, as in plain grey or
            // RGB. The array belongs to libtiff and is valid only until the file is closed, so it
            // is checked before that.
            TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extras);
            EXPECT_EQ(photometric, k.photometric);
            EXPECT_EQ(samples, k.channels);
            EXPECT_EQ(bits, depth);
            ASSERT_EQ(extraCount, k.extraCount);
            if (extraCount > 0) {
                EXPECT_EQ(extras[0], k.firstExtra);
            }
            // Samples are interleaved, so index k.channels is the first channel of the second
            // pixel, the one PatternDocument sets to white. libtiff hands over 16-bit samples in
            // the machine's byte order, which is why the row can be read as uint16_t.
            std::vector<uint8_t> line(static_cast<size_t>(TIFFScanlineSize(tif)));
            ASSERT_GE(TIFFReadScanline(tif, line.data(), 0, 0), 0);
            if (depth == 16) {
                EXPECT_EQ(reinterpret_cast<uint16_t*>(line.data())[k.channels], 65535) << "host white is 65535";
            }
            TIFFClose(tif);

            CHostDocument back;
            ASSERT_TRUE(CImageFiles::Read(file, back, error)) << error;
            // Samples are compared first because this check gives a text describing a difference,
            // where the comparison of whole documents only says that there is one.
            EXPECT_EQ(back.sampleDifference(doc), "");
            EXPECT_EQ(back, doc) << "mode, depth or profile changed";
        }
}

TEST_F(ImageFilesTest, TiffReadsSeparatePlanesAndRefusesWhatItCannotHold)
{
    // Planes stored one after the other, as some scanners write them.
    const std::string separate = path("separate.tif");
    {
        TIFF* tif = TIFFOpen(separate.c_str(), "w");
        ASSERT_NE(tif, nullptr);
        // Written with libtiff itself, so that the reader meets a plane layout from a writer other
        // than CImageFiles.
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 3);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 2);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_SEPARATE);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 2);
        // The plane is the outer loop, so all rows of one plane go out before the next begins. A
        // sample is s * 20000 + y * 3 + x, at most 40005, so it fits 16 bits and tells its plane,
        // row and column.
        for (uint16_t s = 0; s < 3; ++s)
            for (uint32_t y = 0; y < 2; ++y) {
                uint16_t row[3];
                for (int x = 0; x < 3; ++x)
                    row[x] = static_cast<uint16_t>(s * 20000 + y * 3 + x);
                TIFFWriteScanline(tif, row, y, s);
            }
        // Closing writes the directory; until then the file cannot be read back.
        TIFFClose(tif);
    }
    CHostDocument doc;
    std::string error;
    ASSERT_TRUE(CImageFiles::Read(separate, doc, error)) << error;
    EXPECT_EQ(doc.mode(), Mode::Rgb);
    EXPECT_EQ(doc.depth(), 16);
    // Plane 0, x 2, y 1 holds 3 + 2 = 5, and plane 2, x 1, y 0 holds 40000 + 1. Mixed-up planes,
    // rows or columns would give other values.
    EXPECT_EQ(doc.sample(0, 2, 1), CHostDocument::FromFile16(5));
    EXPECT_EQ(doc.sample(2, 1, 0), CHostDocument::FromFile16(40001));

    struct Case
    {
        const char* what;
        uint16_t bits, photometric;
        bool tiled;
        const char* error;
    };
    // Each entry is a valid TIFF that departs from the supported layouts in one respect. The error
    // texts are fragments that must occur in the message, not the whole message.
    const std::vector<Case> refused = {
        {"one bit", 1, PHOTOMETRIC_MINISBLACK, false, "unsupported depth: 1 bits"},
        {"32 bits", 32, PHOTOMETRIC_MINISBLACK, false, "unsupported depth: 32 bits"},
        {"palette", 8, PHOTOMETRIC_PALETTE, false, "unsupported TIFF colour model"},
        {"tiles", 8, PHOTOMETRIC_MINISBLACK, true, "tiled"},
    };
    for (const Case& k : refused) {
        SCOPED_TRACE(k.what);
        const std::string file = path("refused.tif");
        TIFF* tif = TIFFOpen(file.c_str(), "w");
        ASSERT_NE(tif, nullptr);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 16);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 16);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, k.bits);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, k.photometric);
        // Sized for the largest case, 16 x 16 samples of 32 bits or 1024 bytes, so the same zeroed
        // buffer serves each depth, by rows or as one tile.
        std::vector<uint8_t> pixels(16 * 16 * 4, 0);
        if (k.photometric == PHOTOMETRIC_PALETTE) {
            // libtiff expects three tables of 2 to the power of the bit depth, 256 entries at 8
            // bits. It copies them, so one array can serve all three and may go out of scope
            // before the file is closed.
            std::vector<uint16_t> map(256, 0);
            TIFFSetField(tif, TIFFTAG_COLORMAP, map.data(), map.data(), map.data());
        }
        if (k.tiled) {
            // TIFF tile sides must be multiples of 16, so a single tile of the smallest size
            // covers this image.
            TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16);
            TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
            TIFFWriteTile(tif, pixels.data(), 0, 0, 0, 0);
        } else {
            for (uint32_t y = 0; y < 16; ++y)
                TIFFWriteScanline(tif, pixels.data(), y, 0);
        }
        TIFFClose(tif);
        CHostDocument none;
        EXPECT_FALSE(CImageFiles::Read(file, none, error));
        EXPECT_NE(error.find(k.error), std::string::npos) << error;
    }
}

TEST_F(ImageFilesTest, PngKeepsItsLayoutsAndDepths)
{
    struct Case
    {
        int channels, depth;
        int colourType; // what the file's header says
    };
    // PNG colour types: 0 is grey, 4 grey with alpha, 2 RGB and 6 RGBA. They are spelt out here so
    // that the writer's choice is checked against the format and not merely against the reader.
    const std::vector<Case> cases = {
        {1, 8, 0}, {2, 8, 4}, {3, 8, 2}, {4, 8, 6}, {1, 16, 0}, {2, 16, 4}, {3, 16, 2}, {4, 16, 6},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.channels) + " channels at " + std::to_string(k.depth) + " bits");
        const CHostDocument doc = PatternDocument(7, 5, k.channels, k.depth, k.channels <= 2 ? Mode::Grey : Mode::Rgb);
        const std::string file = path("layout.png");
        std::string error;
        ASSERT_TRUE(CImageFiles::Write(doc, file, error)) << error;
        const std::vector<char> bytes = FileBytes(file);
        // The header fields sit at fixed places: 8 bytes of signature, 4 of chunk length, 4 of
        // chunk name, then 4 each for width and height. Bit depth is therefore byte 24 and colour
        // type byte 25, and at least 26 bytes are needed before indexing.
        ASSERT_GE(bytes.size(), 26u);
        EXPECT_EQ(bytes[24], k.depth);
        EXPECT_EQ(bytes[25], k.colourType);

        CHostDocument back;
        ASSERT_TRUE(CImageFiles::Read(file, back, error)) << error;
        EXPECT_EQ(back.sampleDifference(doc), "");
        EXPECT_EQ(back.depth(), k.depth);
    }
}

TEST_F(ImageFilesTest, PngAndTiffCarryAnRgbColourProfile)
{
    const QByteArray srgb = QColorSpace(QColorSpace::SRgb).iccProfile();
    // Without this check an empty profile would make the comparisons below pass although nothing
    // was carried.
    ASSERT_FALSE(srgb.isEmpty());
    CHostDocument doc = PatternDocument(4, 3, 3, 8, Mode::Rgb);
    doc.setIccProfile(std::vector<uint8_t>(srgb.begin(), srgb.end()));
    std::string error;
    ASSERT_TRUE(CImageFiles::Write(doc, path("profile.png"), error)) << error;
    CHostDocument fromPng;
    ASSERT_TRUE(CImageFiles::Read(path("profile.png"), fromPng, error)) << error;
    EXPECT_EQ(fromPng.iccProfile(), doc.iccProfile());

    // A profile read from one format is written into another.
    ASSERT_TRUE(CImageFiles::Write(fromPng, path("profile.tif"), error)) << error;
    CHostDocument fromTiff;
    ASSERT_TRUE(CImageFiles::Read(path("profile.tif"), fromTiff, error)) << error;
    // Compares with the first document, not with the PNG's, so samples, mode, depth and profile
    // must have survived both formats in turn.
    EXPECT_EQ(fromTiff, doc);
}

TEST_F(ImageFilesTest, JpegHoldsEightBitsWithoutTransparency)
{
    struct Case
    {
        int channels, depth;
        uint16_t value; // one flat value for every channel
        int channelsBack;
        int expected;
    };
    // JPEG output drops alpha, so 2 channels come back as 1 and 4 as 3. Samples of 16 bits are
    // reduced first: 16384 * 255 / 32768 is 127.5 and becomes 128, and host white 32768 becomes
    // 255.
    const std::vector<Case> cases = {
        {1, 8, 120, 1, 120},
        {2, 16, 16384, 1, 128},
        {4, 16, 32768, 3, 255},
        {3, 8, 40, 3, 40},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.channels) + " channels at " + std::to_string(k.depth) + " bits");
        CHostDocument doc(16, 16, k.channels, k.depth);
        for (int c = 0; c < k.channels; ++c)
            doc.fill(c, k.value);
        std::string error;
        ASSERT_TRUE(CImageFiles::Write(doc, path("flat.jpg"), error)) << error;
        CHostDocument back;
        ASSERT_TRUE(CImageFiles::Read(path("flat.jpg"), back, error)) << error;
        EXPECT_EQ(back.channels(), k.channelsBack);
        EXPECT_EQ(back.depth(), 8);
        // A flat area survives the compression exactly.
        for (int c = 0; c < back.channels(); ++c)
            EXPECT_EQ(back.sample(c, 5, 9), k.expected) << "channel " << c;
    }
}

// The written bytes must be the same for each thread count, and our decoder must agree with Qt's
// on each sample. The size is a multiple of 8 in neither direction (1203 = 150 * 8 + 3, 1001 = 125
// * 8 + 1), so partly filled blocks at the right and bottom edges are covered too.
TEST_F(ImageFilesTest, JpegOfAPhotoIsWrittenInStripsThatOtherReadersDecodeAlike)
{
    // Large enough to be encoded in parallel strips joined by restart markers.
    CHostDocument doc = PatternDocument(1203, 1001, 3, 8, Mode::Rgb);
    std::vector<std::vector<char>> files;
    for (int threads : ThreadCountsToCompare()) {
        WithThreads(threads, [&] {
            std::string error;
            ASSERT_TRUE(CImageFiles::Write(doc, path("strips.jpg"), error)) << error;
        });
        // The next round writes to the same name, so the bytes are collected here, before they are
        // replaced.
        files.push_back(FileBytes(path("strips.jpg")));
    }
    for (size_t i = 1; i < files.size(); ++i)
        EXPECT_EQ(files[i], files[0]) << "the file depends on the thread count";
    const std::string bytes(files[0].begin(), files[0].end());
    EXPECT_NE(bytes.find("\xff\xdd\x00\x04"), std::string::npos) << "no restart interval";

    CHostDocument back;
    std::string error;
    ASSERT_TRUE(CImageFiles::Read(path("strips.jpg"), back, error)) << error;
    // Converted to three packed bytes a pixel, in the order red, green, blue, so that channel c of
    // pixel x is byte 3 * x + c of its row.
    const QImage other = QImage(QString::fromStdString(path("strips.jpg"))).convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(other.size(), QSize(1203, 1001));
    for (int y = 0; y < other.height(); ++y) {
        // Each row is fetched by its number because QImage pads rows to a multiple of 4 bytes:
        // 1203 pixels take 3609 bytes, but rows start 3612 apart.
        const uchar* line = other.constScanLine(y);
        // ASSERT and not EXPECT: the first differing sample ends the test, where a wrong decoder
        // could otherwise print over three million failures.
        for (int x = 0; x < other.width(); ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(back.sample(c, x, y), line[3 * x + c]) << c << " at " << x << "," << y;
    }
}

TEST_F(ImageFilesTest, PgmAndPpmRoundTripAndReadOtherWritersFiles)
{
    struct Case
    {
        const char* name;
        int channels, depth;
    };
    for (const Case& k : std::vector<Case>{{"a.pgm", 1, 8}, {"a.pgm", 1, 16}, {"a.ppm", 3, 8}, {"a.ppm", 3, 16}}) {
        SCOPED_TRACE(std::string(k.name) + " at " + std::to_string(k.depth));
        const CHostDocument doc = PatternDocument(5, 4, k.channels, k.depth, k.channels == 1 ? Mode::Grey : Mode::Rgb);
        std::string error;
        ASSERT_TRUE(CImageFiles::Write(doc, path(k.name), error)) << error;
        CHostDocument back;
        ASSERT_TRUE(CImageFiles::Read(path(k.name), back, error)) << error;
        EXPECT_EQ(back, doc);
    }

    // The exact bytes: header, then big-endian samples, host white as 65535.
    CHostDocument white(2, 1, 3, 16);
    for (int c = 0; c < 3; ++c)
        white.fill(c, CHostDocument::kWhite16);
    // Channel 1 of the second pixel becomes host 1, which is 2 in the file and must appear as the
    // bytes 00 02. A small value shows the byte order, which ff ff cannot.
    white.setSample(1, 1, 0, 1);
    std::string error;
    ASSERT_TRUE(CImageFiles::Write(white, path("white.ppm"), error)) << error;
    const std::vector<char> bytes = FileBytes(path("white.ppm"));
    // The length 12 is given explicitly because the samples contain a zero byte, at which a plain
    // C string would end.
    const std::string expected =
        std::string("P6\n2 1\n65535\n") + std::string("\xff\xff\xff\xff\xff\xff\xff\xff\x00\x02\xff\xff", 12);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);

    // A grey document to .ppm has three equal channels; alpha is left out.
    CHostDocument greyAlpha(1, 1, 2, 8);
    // 77 is the code of the letter M, so the one pixel must be written as MMM. The alpha value 3
    // must not show up anywhere.
    greyAlpha.fill(0, 77);
    greyAlpha.fill(1, 3);
    ASSERT_TRUE(CImageFiles::Write(greyAlpha, path("grey.ppm"), error)) << error;
    const std::vector<char> grey = FileBytes(path("grey.ppm"));
    EXPECT_EQ(std::string(grey.begin(), grey.end()), "P6\n1 1\n255\nMMM");

    // Comments anywhere between the header's numbers.
    WriteBytes(path("other.pgm"), std::string("P5\n# made elsewhere\n3 # width\n1\n# depth next\n65535\n")
                                      + std::string("\x80\x00\x00\x01\xff\xfe", 6));
    CHostDocument other;
    ASSERT_TRUE(CImageFiles::Read(path("other.pgm"), other, error)) << error;
    ASSERT_EQ(other.width(), 3);
    EXPECT_EQ(other.depth(), 16);
    // The samples are 0x8000, 0x0001 and 0xfffe, most significant byte first. 32768 maps to
    // 16384.25 and so to 16384, 1 maps to 1, and 65534 to 32767.
    EXPECT_EQ(other.sample(0, 0, 0), 16384);
    EXPECT_EQ(other.sample(0, 1, 0), 1);
    EXPECT_EQ(other.sample(0, 2, 0), 32767);
}

TEST_F(ImageFilesTest, PgmAndPpmOfAnyMaximumValueAreScaledToTheDocumentsWhite)
{
    // Netpbm: up to 255 one byte a sample, read into 8 bits; above, two
    // bytes (most significant first), read into the host's 16 bits. Each
    // sample is scaled to white and rounded to nearest (halves up).
    struct Case
    {
        long maxval;
        std::vector<uint16_t> file, document;
        int depth;
    };
    // A sample becomes v * white / maxval, with white 255 up to maxval 255 and 32768 above. At
    // maxval 7, 3 gives 109.3 and 4 gives 145.7, hence 109 and 146; at maxval 1023, 512 gives
    // 16400.03.
    const std::vector<Case> cases = {
        {1, {0, 1}, {0, 255}, 8},
        {7, {3, 4, 7}, {109, 146, 255}, 8},
        {254, {1, 127, 254}, {1, 128, 255}, 8}, // 127.5 rounds up
        {255, {0, 128, 255}, {0, 128, 255}, 8},
        {256, {1, 128, 256}, {128, 16384, 32768}, 16}, // the narrowest two-byte files
        {1023, {1, 512, 1023}, {32, 16400, 32768}, 16},
        {65535, {1, 32767, 65535}, {1, 16384, 32768}, 16},
    };
    for (const Case& k : cases)
        for (const int channels : {1, 3}) {
            SCOPED_TRACE("maxval " + std::to_string(k.maxval) + ", " + std::to_string(channels) + " channels");
            const long width = long(k.file.size());
            std::string payload;
            // The image is one row with a pixel for each table value. In RGB the constant green
            // and blue show that channels are not exchanged, and that 0 and maxval reach exactly 0
            // and white at each maximum.
            for (uint16_t v : k.file)
                for (int c = 0; c < channels; ++c) {
                    // RGB: red the value, green black, blue white.
                    const uint16_t sample = channels == 1 || c == 0 ? v : c == 1 ? 0 : uint16_t(k.maxval);
                    // Two bytes a sample start at maxval 256, high byte first. The payload has to
                    // follow the same rule as the header's maxval, or the reader would find the
                    // wrong amount of data.
                    if (k.maxval > 255)
                        payload += char(sample >> 8);
                    payload += char(sample & 0xff);
                }
            const std::string file = path(channels == 1 ? "a.pgm" : "a.ppm");
            WriteBytes(file, CraftedImages::Pnm(channels == 1 ? '5' : '6', width, 1, k.maxval, 0) + payload);
            CHostDocument doc;
            std::string error;
            ASSERT_TRUE(CImageFiles::Read(file, doc, error)) << error;
            ASSERT_EQ(doc.width(), width);
            ASSERT_EQ(doc.channels(), channels);
            EXPECT_EQ(doc.depth(), k.depth);
            const uint16_t white = doc.white();
            for (long x = 0; x < width; ++x) {
                EXPECT_EQ(doc.sample(0, int(x), 0), k.document[size_t(x)]) << "sample " << k.file[size_t(x)];
                if (channels == 3) {
                    EXPECT_EQ(doc.sample(1, int(x), 0), 0);
                    EXPECT_EQ(doc.sample(2, int(x), 0), white);
                }
            }
        }
}

TEST(PnmFile, PiecesMakeTheWholeFileInOrder)
{
    struct Case
    {
        int channels, depth;
        bool grey; // written as PGM
    };
    const Case cases[] = {{1, 8, true}, {1, 16, true}, {1, 8, false}, {2, 16, false}, {3, 8, false}, {4, 16, false}};
    // Smaller than a row, rows with a remainder, and the whole file at once.
    const size_t pieceSizes[] = {1, 100, CPnmFile::kPieceBytes};
    for (const Case& k : cases) {
        const CHostDocument doc = PatternDocument(13, 23, k.channels, k.depth, k.channels <= 2 ? Mode::Grey : Mode::Rgb);
        // The file encoded in one go is the reference: whatever the piece size, the pieces joined
        // together must equal it.
        CImageFiles::Bytes whole;
        std::string error;
        ASSERT_TRUE(CPnmFile::Encode(doc, k.grey, whole, error));
        for (size_t pieceBytes : pieceSizes) {
            SCOPED_TRACE(std::to_string(k.channels) + " channels at " + std::to_string(k.depth) + " bits, pieces of " +
                         std::to_string(pieceBytes));
            std::string pieces;
            int calls = 0;
            // The bytes are copied at once, so the test does not depend on how long the encoder
            // keeps its buffer. Returning true asks for the next piece.
            const auto sink = [&](const uint8_t* bytes, size_t size, std::string&) {
                pieces.append(reinterpret_cast<const char*>(bytes), size);
                ++calls;
                return true;
            };
            ASSERT_TRUE(CPnmFile::EncodeTo(doc, k.grey, sink, error, pieceBytes));
            EXPECT_EQ(pieces, std::string(whole.begin(), whole.end()));
            // With the default piece size the sink is called at most twice, since the pixels fit
            // one piece. The smaller sizes must lead to more calls, which shows that the parameter
            // has an effect.
            EXPECT_EQ(calls > 2, pieceBytes < CPnmFile::kPieceBytes); // the header, then one piece or several
        }
    }
    // A sink that refuses ends the encoding with its reason.
    const CHostDocument doc = PatternDocument(13, 7, 3, 8, Mode::Rgb);
    int calls = 0;
    std::string error;
    // This sink takes the first call and refuses the second. A final count of 2 shows that the
    // encoder does not call again after a refusal, and the reason set by the sink must arrive in
    // error unchanged.
    EXPECT_FALSE(CPnmFile::EncodeTo(
        doc, false,
        [&](const uint8_t*, size_t, std::string& reason) {
            reason = "disk full";
            return ++calls < 2;
        },
        error, 40));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(error, "disk full");
}

TEST_F(ImageFilesTest, ReadSaysWhatIsWrongWithAFile)
{
    struct Case
    {
        const char* what;
        std::string contents;
        const char* error;
    };
    // Contents with zero or high bytes are given with their length. In "sample above maxval", 03
    // ff is 1023 and still allowed, while 04 00 is 1024 and one too many. "short data" has 3 of
    // the 12 bytes it needs. The empty text for the broken PNG matches any message, so there only
    // a non-empty error is required.
    const std::vector<Case> cases = {
        {"empty file", "", "not an image format"},
        {"text", "hello, world\n", "not an image format"},
        {"ASCII pixmap", "P3\n1 1\n255\n0 0 0\n", "unsupported Netpbm variant P3"},
        {"sample above maxval", std::string("P5\n2 1\n1023\n\x03\xff\x04\x00", 16), "above the maximum value 1023"},
        {"short data", std::string("P6\n2 2\n255\n\x01\x02\x03", 14), "truncated"},
        {"zero width", "P5\n0 2\n255\n", "damaged"},
        {"missing maxval", "P5\n2 2\n", "damaged"},
        {"too wide", "P5\n40000 1\n255\n", "larger than 32767"},
        {"broken PNG", std::string("\x89PNG\r\n\x1a\n", 8) + "garbage", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The name has no extension, so the reader has to judge the format by the contents.
        WriteBytes(path("bad"), k.contents);
        CHostDocument doc;
        std::string error;
        EXPECT_FALSE(CImageFiles::Read(path("bad"), doc, error));
        EXPECT_FALSE(error.empty());
        EXPECT_NE(error.find(k.error), std::string::npos) << error;
        // A refused file must leave the document empty, not partly filled.
        EXPECT_TRUE(doc.empty());
    }
    CHostDocument doc;
    std::string error;
    EXPECT_FALSE(CImageFiles::Read(path("missing.png"), doc, error));
    // The whole message is compared here: the path, then the system's own text for the missing
    // file.
    EXPECT_EQ(error, path("missing.png") + ": No such file or directory");
    EXPECT_FALSE(CImageFiles::Read(folder.path().toStdString(), doc, error));
    EXPECT_NE(error.find("folder"), std::string::npos) << error;
}

TEST(ImageFiles, FormatsFollowTheExtensionAndRefuseWhatTheyCannotHold)
{
    struct Case
    {
        const char* path;
        Format format;
    };
    // Capitals in the extension make no difference. In "dir.png/file" the dot belongs to the
    // folder, so the file itself has no extension.
    for (const Case& k : std::vector<Case>{{"a.PNG", Format::Png},
                                           {"b.jpg", Format::Jpeg},
                                           {"c.Jpeg", Format::Jpeg},
                                           {"d.tif", Format::Tiff},
                                           {"e.tiff", Format::Tiff},
                                           {"f.ppm", Format::Ppm},
                                           {"g.pgm", Format::Pgm},
                                           {"h.bmp", Format::Unknown},
                                           {"noext", Format::Unknown},
                                           {"dir.png/file", Format::Unknown}})
        EXPECT_EQ(CImageFiles::FormatOfPath(k.path), k.format) << k.path;

    struct WriteCase
    {
        Mode mode;
        int channels;
        Format format;
        bool writable;
    };
    // Alpha may be dropped, so grey with alpha can go to PGM and RGBA to JPEG. Colour may not: RGB
    // to PGM is refused, and CMYK is accepted for TIFF but not for PNG or JPEG.
    const std::vector<WriteCase> cases = {
        {Mode::Cmyk, 4, Format::Tiff, true},    {Mode::Cmyk, 4, Format::Png, false},
        {Mode::Cmyk, 5, Format::Jpeg, false},   {Mode::Multichannel, 5, Format::Ppm, false},
        {Mode::Rgb, 3, Format::Pgm, false},     {Mode::Grey, 2, Format::Pgm, true},
        {Mode::Grey, 1, Format::Ppm, true},     {Mode::Rgb, 4, Format::Jpeg, true},
        {Mode::Rgb, 3, Format::Unknown, false},
    };
    for (const WriteCase& k : cases) {
        const CHostDocument doc(2, 2, k.channels, 8, k.mode);
        std::string error;
        EXPECT_EQ(CImageFiles::CanWrite(doc, k.format, error), k.writable)
            << CHostDocument::ModeName(k.mode) << " as " << CImageFiles::FormatName(k.format);
        // The error text must be present exactly when writing is refused, so a caller that shows
        // it has something to show.
        EXPECT_EQ(error.empty(), k.writable) << error;
    }
}

TEST_F(ImageFilesTest, SamplePhotosReadAsQtSeesThem)
{
    struct Case
    {
        const char* file;
        int channels;
    };
    for (const Case& k : std::vector<Case>{{"coffee.png", 3}, {"camera.png", 1}, {"rocket.jpg", 3}}) {
        SCOPED_TRACE(k.file);
        const std::string file = std::string(SEMARO_EXAMPLES_DIR) + "/" + k.file;
        CHostDocument doc;
        std::string error;
        ASSERT_TRUE(CImageFiles::Read(file, doc, error)) << error;
        const QImage image = QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB888);
        ASSERT_EQ(doc.width(), image.width());
        ASSERT_EQ(doc.height(), image.height());
        EXPECT_EQ(doc.channels(), k.channels);
        // One pixel away from the edges stands for the photo: a third across and halfway down.
        const int x = image.width() / 3, y = image.height() / 2;
        const QColor pixel = image.pixelColor(x, y);
        EXPECT_EQ(doc.sample(0, x, y), pixel.red());
        // The last channel is blue for RGB. For a grey photo it is channel 0 again, and Qt's
        // converted pixel has equal red and blue, so the same check serves both.
        EXPECT_EQ(doc.sample(doc.channels() - 1, x, y), pixel.blue());

        ASSERT_TRUE(CImageFiles::Write(doc, path("copy.tif"), error)) << error;
        CHostDocument back;
        ASSERT_TRUE(CImageFiles::Read(path("copy.tif"), back, error)) << error;
        EXPECT_EQ(back, doc);
    }
}

TEST_F(ImageFilesTest, TheMemoryCheckCountsWhatTheDocumentTakes)
{
    // A 1000 x 1000 RGB document takes 3 MB at 8 bits and 6 MB at 16; the
    // readers' own buffers take less than 1 MB more. Under a limit of 4.5 MB
    // every 8-bit file is read (an estimate of 2 bytes a sample refused
    // them), every 16-bit one is refused, and under 2.5 MB all are.
    struct Case
    {
        const char* name;
        int depth;
    };
    const std::vector<Case> cases = {{"a.ppm", 8}, {"a.png", 8}, {"a.tif", 8}, {"a.jpg", 8},
                                     {"b.ppm", 16}, {"b.png", 16}, {"b.tif", 16}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::string error;
        ASSERT_TRUE(CImageFiles::Write(PatternDocument(1000, 1000, 3, k.depth, Mode::Rgb), path(k.name), error))
            << error;
        // A file fits only if its document takes less than the limit: 1000 * 1000 * 3 is 3000000
        // bytes at 8 bits and twice that at 16. The lower limit refuses the 8-bit files as well,
        // which shows that the check is made for each format.
        for (const uint64_t limit : {uint64_t(4500000), uint64_t(2500000)}) {
            CImageFiles::ReadOptions options;
            options.memoryLimit = limit;
            CHostDocument doc;
            const bool fits = k.depth == 8 && limit > 3000000;
            EXPECT_EQ(CImageFiles::Read(path(k.name), doc, error, options), fits) << limit << ": " << error;
            if (!fits) {
                // Searching backwards from position 0 can match only at the start, so this tests a
                // prefix. The amounts after "it needs" are left open, as they may differ between
                // readers.
                EXPECT_EQ(error.rfind("not enough memory to read " + path(k.name) + " (1000 \u00d7 1000): it needs", 0),
                          0u)
                    << error;
            }
        }
    }
}

TEST_F(ImageFilesTest, AFileCutShortWhileItIsReadIsRefusedAsEndingEarly)
{
    // A photo still being copied into a folder: the file shrinks after it
    // was opened. Reading a mapped page past its new end raises SIGBUS,
    // which must not end the process; every reader, on whatever thread it
    // reads, refuses the file as ending early.
    const CHostDocument photo = PatternDocument(1500, 1000, 3, 8, Mode::Rgb);
    for (const char* name : {"cut.ppm", "cut.png", "cut.tif", "cut.jpg"}) {
        SCOPED_TRACE(name);
        const std::string file = path(name);
        std::string error;
        ASSERT_TRUE(CImageFiles::Write(photo, file, error)) << error;
        // What the undisturbed file gives is the reference below, not the photo, because JPEG does
        // not return the original samples.
        CHostDocument whole;
        ASSERT_TRUE(CImageFiles::Read(file, whole, error)) << error;
        const std::vector<char> bytes = FileBytes(file);
        const off_t size = off_t(bytes.size());
        // Cut to nothing, to a third, by its last byte (still on a page
        // that is there: only the file's size tells).
        for (const off_t keep : {off_t(0), size / 3, size - 1}) {
            SCOPED_TRACE("cut to " + std::to_string(keep) + " bytes");
            // The round before left the file cut, so it is written in full again before it is
            // opened.
            WriteBytes(file, std::string(bytes.begin(), bytes.end()));
            // The source is opened while the file is still whole and the cut is finished, by join,
            // before reading starts. The reader therefore begins with a size that is no longer
            // true.
            CImageSource source;
            ASSERT_TRUE(source.open(file, error)) << error;
            std::thread([&] { ASSERT_EQ(truncate(file.c_str(), keep), 0); }).join();
            CHostDocument doc;
            EXPECT_FALSE(CImageFiles::Read(source, doc, error, CImageFiles::ReadOptions()));
            EXPECT_EQ(error, CImageFiles::EndsEarly(file));
            EXPECT_TRUE(doc.empty());
        }
        // Cut while the reader runs: it gives the whole image, or none.
        for (int round = 0; round < 3; ++round) {
            WriteBytes(file, std::string(bytes.begin(), bytes.end()));
            CImageSource source;
            ASSERT_TRUE(source.open(file, error)) << error;
            // Holds the cutter back until the main thread is about to read. Without it the cut
            // would often come long before the reader starts, which the cases above already cover.
            std::atomic<bool> reading{false};
            std::thread cutter([&] {
                while (!reading)
                    std::this_thread::yield();
                truncate(file.c_str(), size / 2);
            });
            reading = true;
            CHostDocument doc;
            // Either outcome is allowed, since the two threads race: the cut may come before,
            // during or after the reading. What may not happen is success with wrong samples, or a
            // failure with another message.
            const bool read = CImageFiles::Read(source, doc, error, CImageFiles::ReadOptions());
            // Joined before the checks and before the next round rewrites the file; otherwise a
            // late cut could fall into that round.
            cutter.join();
            if (read)
                EXPECT_EQ(doc.sampleDifference(whole), "");
            else
                EXPECT_EQ(error, CImageFiles::EndsEarly(file));
        }
    }
}

TEST_F(ImageFilesTest, ASigbusOutsideTheReadersMappingsStillEndsTheProcess)
{
    // The readers' handler mends only their own mappings: any other lost
    // page still ends the process, as it did before.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string ours = path("ours"), other = path("other");
    // Two pages each where a page is 4096 bytes. The statement below empties the other file and
    // then reads offset 4096, whose page has lost its data.
    WriteBytes(ours, std::string(8192, 'a'));
    WriteBytes(other, std::string(8192, 'b'));
    // The files are mapped inside the statement, so the signal is raised in the child alone. One
    // mapping is made through CMappedFile and the faulting one directly with mmap. The empty
    // pattern accepts any output, so only the child's death counts, and volatile keeps the read
    // from being optimised away.
    EXPECT_DEATH(
        {
            const int fd = open(ours.c_str(), O_RDONLY);
            CMappedFile mapped;
            mapped.map(fd, 8192);
            const int otherFd = open(other.c_str(), O_RDWR);
            auto* page = static_cast<volatile const char*>(mmap(nullptr, 8192, PROT_READ, MAP_PRIVATE, otherFd, 0));
            if (ftruncate(otherFd, 0) == 0)
                std::printf("%c\n", page[4096]);
        },
        "");
}

TEST_F(ImageFilesTest, AStreamGivesWhatItsFileGives)
{
    // Through a named pipe, read as a stream: the first bytes are judged,
    // then the rest is read as far as the image needs. Every file of the
    // corpus, sound or not, with 70 kB of zeros after it (what follows an
    // image is not read; without them the first block holds the whole
    // stream), a JPEG whose frame comes after 300 kB of colour profile and
    // a TIFF whose directory follows its image: each gives the image or
    // the refusal its file gives.
    std::vector<std::string> files;
    for (const char* format : {"pnm", "png", "jpeg", "tiff"}) {
        const QDir corpus(QString(SEMARO_TESTS_DIR) + "/host/corpus/" + format);
        for (const QString& name : corpus.entryList(QDir::Files)) {
            // The corpus files are copied into the temporary folder with their zeros, so reading
            // by name and through the pipe see the same bytes and the corpus stays untouched.
            const std::vector<char> bytes = FileBytes(corpus.filePath(name).toStdString());
            files.push_back(path(name.toStdString()));
            WriteBytes(files.back(), std::string(bytes.begin(), bytes.end()) + std::string(70000, '\0'));
        }
    }
    CHostDocument profiled = PatternDocument(300, 200, 3, 8, Mode::Rgb);
    profiled.setIccProfile(std::vector<uint8_t>(300000, 7));
    std::string error;
    ASSERT_TRUE(CImageFiles::Write(profiled, path("profiled.jpg"), error)) << error;
    ASSERT_TRUE(CImageFiles::Write(profiled, path("profiled.tif"), error)) << error;
    files.push_back(path("profiled.jpg"));
    files.push_back(path("profiled.tif"));

    // The same on any machine: the memory is no reason here.
    CImageFiles::ReadOptions plenty;
    plenty.memoryLimit = uint64_t(1) << 40;
    // Once the reader has closed its end, write then fails with an error and the writer's loop
    // ends. With the default action the signal would end the whole test process.
    signal(SIGPIPE, SIG_IGN); // a reader may leave what follows its image
    const std::string pipe = path("pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        CHostDocument byName;
        std::string fileError;
        // The reading by name comes first and sets what is expected of the stream, whether that is
        // an image or a refusal.
        const bool read = CImageFiles::Read(file, byName, fileError, plenty);
        const std::vector<char> bytes = FileBytes(file);
        // The writer needs its own thread: opening a named pipe blocks until the other end is
        // opened too, and the pipe holds only a limited amount before write waits for the reader.
        std::thread writer([&] {
            const int fd = open(pipe.c_str(), O_WRONLY);
            for (size_t done = 0; fd >= 0 && done < bytes.size();) {
                // Small portions make the reader put its data together from many reads. write may
                // take fewer bytes than offered, so the position moves on by what it returned.
                const ssize_t n = write(fd, bytes.data() + done, std::min<size_t>(bytes.size() - done, 4096));
                if (n <= 0)
                    break;
                done += size_t(n);
            }
            // Closing the last writing end is what lets the reader see the end of the stream.
            close(fd);
        });
        CHostDocument streamed;
        EXPECT_EQ(CImageFiles::Read(pipe, streamed, error, plenty), read) << error;
        // The writer uses bytes and the pipe, both needed until it is done. The next file must not
        // start while an earlier writer still holds the pipe.
        writer.join();
        // This also holds for refused files, where both documents must have been left alike.
        EXPECT_EQ(streamed, byName);
        if (!read) {
            // The messages differ only in the path they begin with, so the prefix is checked and
            // the rest compared. The check comes first because substr throws if the text is
            // shorter than the path.
            ASSERT_EQ(error.rfind(pipe + ": ", 0), 0u) << error;
            EXPECT_EQ(error.substr(pipe.size()), fileError.substr(file.size())) << fileError;
        }
    }
}

// While the limit lives, the process may map only so much more than it has
// mapped now.
class CAddressSpaceLimit
{
public:
    // The first number in statm is the size of the process's address space in pages. The limit is
    // set relative to it, because what the test program has already mapped differs between
    // machines and would make a fixed limit unreliable.
    explicit CAddressSpaceLimit(uint64_t headroom)
    {
        getrlimit(RLIMIT_AS, &mPrevious);
        std::ifstream statm("/proc/self/statm");
        uint64_t pages = 0;
        statm >> pages;
        // Starts from the present limits so that the hard limit stays as it is. Only the soft one
        // is lowered, which lets the destructor raise it again without privileges.
        struct rlimit limit = mPrevious;
        limit.rlim_cur = pages * uint64_t(sysconf(_SC_PAGESIZE)) + headroom;
        setrlimit(RLIMIT_AS, &limit);
    }
    // Restores the limit at the end of the scope, however it is left, so later tests are not run
    // short of memory.
    ~CAddressSpaceLimit() { setrlimit(RLIMIT_AS, &mPrevious); }

private:
    struct rlimit mPrevious;
};

TEST_F(ImageFilesTest, RunningOutOfMemoryWhileReadingIsReportedWithTheSize)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "address-space limits do not apply to sanitizer builds";
#endif
    // Legal 12000 x 12000 grey files, each far smaller than its document
    // (144 MB at 8 bits); the reader is told memory is plenty, so the
    // allocation itself must fail and be reported.
    constexpr uint32_t kSide = 12000;
    struct Case
    {
        const char* name;
        std::string head;
        size_t size;
    };
    const std::string pgm = CraftedImages::Pnm('5', kSide, kSide, 255, 0);
    // head is what is written, and size is the length the file is then extended to; 0 means that
    // head is already the whole file. The PGM and the TIFF need 12000 * 12000 = 144000000 bytes of
    // samples behind their heads.
    const std::vector<Case> cases = {
        {"large.pgm", pgm, pgm.size() + size_t(kSide) * kSide},
        {"large.tif", CraftedImages::GreyTiff(kSide, kSide, 1, 4096, kSide * kSide), 4096 + size_t(kSide) * kSide},
        {"large.png", CraftedImages::ZeroPng(kSide, kSide, 8, 0), 0},
        {"large.jpg", CraftedImages::FlatJpeg(kSide, kSide, CraftedImages::FlatJpegDataBytes(kSide, kSide)), 0},
    };
    CImageFiles::ReadOptions plenty;
    // High enough that the check made in advance passes, which leaves the failure to the
    // allocation.
    plenty.memoryLimit = uint64_t(1) << 50;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string file = path(k.name);
        WriteBytes(file, k.head);
        if (k.size > 0) {
            // truncate also lengthens a file. The added part reads as zeros, valid black samples
            // here, and takes next to no disk space on file systems with sparse files.
            ASSERT_EQ(truncate(file.c_str(), off_t(k.size)), 0); // the rest a hole
        }
        // Opened before the limit is set, so what opening takes does not count against the
        // headroom.
        CImageSource source;
        std::string error;
        ASSERT_TRUE(source.open(file, error)) << error;
        CHostDocument doc;
        bool read;
        {
            // 96 MiB is 100663296 bytes, less than the 144000000 the document needs, yet enough
            // for smaller buffers. The inner scope lifts the limit before the checks, which need
            // memory of their own to report a failure.
            CAddressSpaceLimit limit(96u << 20);
            read = CImageFiles::Read(source, doc, error, plenty);
        }
        EXPECT_FALSE(read);
        // The message ends with the size. It has no "it needs" part, which sets a failed
        // allocation apart from the refusal made in advance.
        EXPECT_EQ(error, "not enough memory to read " + file + " (12000 \u00d7 12000)");
        EXPECT_TRUE(doc.empty());
    }
}

} // namespace
