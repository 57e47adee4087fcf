// How the writers store an image: TIFF strips and PNG data compressed in
// parallel to the same bytes for any thread count, and what each output
// keeps of its input's file (a TIFF's compression, a JPEG's chroma
// resolution) unless it is told otherwise.
#include "PlaneFixture.h"
#include "host/CHostDocument.h"
#include "host/CImageFiles.h"
#include "host/CImageSource.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <tiffio.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Compression = CHostDocument::Compression;
using Sampling = CHostDocument::Sampling;
using Format = CImageFiles::Format;

// A photo-like document: smooth gradients with a little noise, so that
// every PNG filter and both TIFF codecs have something to do.
CHostDocument Photo(int width, int height, int channels, int depth)
{
    // The fixed seed makes each call with the same arguments give the same samples, so a test can
    // compare against the document it built without storing a reference.
    CHostDocument doc(width, height, channels, depth);
    const uint32_t white = doc.white();
    uint32_t noise = 12345;
    for (int c = 0; c < channels; ++c)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // A linear congruential step in wrapping 32-bit arithmetic. It runs on through
                // rows and planes without being reset, so the channels get different noise.
                noise = noise * 1103515245u + 12345u;
                // The gradient reaches white where the weighted sum is 4000. With a white of 255,
                // x 700, y 516 and channel 2 give 2100 + 1032 + 80 = 3212, and 3212 * 255 / 4000 =
                // 204.
                const uint32_t base = (uint32_t(x) * 3 + uint32_t(y) * 2 + uint32_t(c) * 40) * white / 4000;
                // The noise adds 0 to 8, taken from the upper half of the state. The last modulo
                // keeps the sample within 0 to white: in images large enough for the gradient to
                // pass white, it starts again from black.
                doc.setSample(c, x, y, static_cast<uint16_t>((base + (noise >> 16) % 9) % (white + 1)));
            }
    return doc;
}

// Encodes in memory. A failure is recorded with the writer's message and the bytes are returned
// all the same, because googletest's ASSERT macros can't be used in a function that returns a
// value.
CImageFiles::Bytes Encoded(const CHostDocument& doc, Format format, const CImageFiles::WriteOptions& options)
{
    CImageFiles::Bytes bytes;
    std::string error;
    EXPECT_TRUE(CImageFiles::Encode(doc, format, options, bytes, error)) << error;
    return bytes;
}

// Decodes from memory with default read options, so a round trip needs no file. As in Encoded, a
// failure is recorded and the caller goes on with whatever document is there.
CHostDocument Decoded(const CImageFiles::Bytes& bytes)
{
    const CImageSource source("test", bytes.data(), bytes.size());
    std::string error;
    CHostDocument doc;
    EXPECT_TRUE(CImageFiles::Read(source, doc, error, CImageFiles::ReadOptions())) << error;
    return doc;
}

// An existing file is truncated, so a test can use one name again for each case. A failed ASSERT
// here leaves only this function, not the test that called it.
void Save(const std::string& path, const CImageFiles::Bytes& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// The compression and strip count of a TIFF file, as libtiff reads it.
struct STiffInfo
{
    // Zero is not a TIFF compression code (uncompressed is 1), so a file that couldn't be opened
    // can't match an expected tag, and zero strips fail a minimum count.
    uint16_t compression = 0;
    uint32_t strips = 0;
};

STiffInfo TiffInfo(const std::string& path)
{
    STiffInfo info;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    EXPECT_NE(tif, nullptr);
    if (!tif)
        return info;
    // The Defaulted variant fills in the standard's value, uncompressed, when the file has no such
    // tag. The pointer goes through a variable argument list, so its target must be exactly 16
    // bits wide for this tag.
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &info.compression);
    info.strips = TIFFNumberOfStrips(tif);
    TIFFClose(tif);
    return info;
}

// googletest constructs a new fixture for each test, so each gets an empty folder of its own,
// which QTemporaryDir deletes with its files when the fixture is destroyed.
class ImageWritersTest : public ::testing::Test
{
protected:
    std::string path(const std::string& name) const { return folder.filePath(QString::fromStdString(name)).toStdString(); }

    QTemporaryDir folder;
};

TEST_F(ImageWritersTest, TiffStripsAreTheSameForEveryThreadCountAndLibtiffReadsThem)
{
    struct Case
    {
        const char* name;
        Compression compression;
        // The code libtiff should report for the file, stated apart from the writer's own
        // enumeration so that the mapping between the two is tested as well.
        uint16_t tag;
    };
    const std::vector<Case> cases = {{"none", Compression::None, COMPRESSION_NONE},
                                     {"lzw", Compression::Lzw, COMPRESSION_LZW},
                                     {"deflate", Compression::Deflate, COMPRESSION_ADOBE_DEFLATE}};
    // Many strips of 256 kB, the last one short; grey with alpha and RGB at both depths.
    for (const int channels : {2, 3})
        for (const int depth : {8, 16}) {
            // The size sets the strip count. Two channels at 8 bits give 1402 * 517 = 724834
            // bytes, a little under three strips of 262144, which is the smallest case and the
            // reason for the minimum of 3 below.
            const CHostDocument doc = Photo(701, 517, channels, depth);
            for (const Case& k : cases) {
                SCOPED_TRACE(std::string(k.name) + ", " + std::to_string(channels) + " channels, " +
                             std::to_string(depth) + " bits");
                CImageFiles::WriteOptions options;
                options.tiffCompression = k.compression;
                std::vector<CImageFiles::Bytes> files;
                for (const int threads : ThreadCountsToCompare())
                    WithThreads(threads, [&] { files.push_back(Encoded(doc, Format::Tiff, options)); });
                // Each file is compared with the first thread count's. Comparing inside
                // EXPECT_TRUE keeps a failure to this one message instead of a dump of the
                // containers' elements.
                for (size_t i = 1; i < files.size(); ++i)
                    EXPECT_TRUE(files[i] == files[0]) << "the file depends on the thread count";

                // libtiff's own reading of the whole image, apart from ours.
                Save(path("strips.tif"), files[0]);
                const STiffInfo info = TiffInfo(path("strips.tif"));
                EXPECT_EQ(info.compression, k.tag);
                EXPECT_GE(info.strips, 3u);
                TIFF* tif = TIFFOpen(path("strips.tif").c_str(), "r");
                ASSERT_NE(tif, nullptr);
                // TIFFStripSize gives the decoded size of a full strip, so the one buffer is large
                // enough for every strip, the short last one included.
                std::vector<uint8_t> strip(static_cast<size_t>(TIFFStripSize(tif)));
                const size_t rowBytes = size_t(701) * channels * (depth / 8);
                size_t total = 0;
                for (uint32_t s = 0; s < info.strips; ++s) {
                    // Returns the number of decoded bytes, or -1 on an error. For the last strip
                    // it is less than the buffer, so the total has to add n and not the buffer's
                    // size.
                    const tmsize_t n = TIFFReadEncodedStrip(tif, s, strip.data(), tmsize_t(strip.size()));
                    ASSERT_GT(n, 0) << "strip " << s;
                    if (s == 1 && depth == 8) {
                        // The full strip's size over the row's size is the rows per strip, so
                        // strip 1 starts at that image row and its third row is two further on.
                        // With 124 rows of 2103 bytes, y is 126 and the sample lies at byte 2 *
                        // 2103 + 5 * 3 + 1 = 4222. The index counts bytes, hence only 8-bit
                        // images.
                        const uint32_t y = uint32_t(strip.size() / rowBytes) + 2;
                        EXPECT_EQ(strip[2 * rowBytes + 5 * channels + 1], doc.sample(1, 5, int(y)));
                    }
                    total += size_t(n);
                }
                TIFFClose(tif);
                // The decoded strips must add up to the image exactly, with no padding in the
                // short one: 2103 * 517 = 1087251 bytes for RGB at 8 bits.
                EXPECT_EQ(total, rowBytes * 517);
                EXPECT_EQ(Decoded(files[0]).sampleDifference(doc), "");
            }
        }
}

TEST_F(ImageWritersTest, TiffStripsAreReadInParallelAsOtherWritersStoreThem)
{
    // Small strips, in both planar layouts and byte orders, as libtiff
    // writes them for other programs.
    struct Case
    {
        const char* what;
        // In libtiff's mode string the b asks for big-endian byte order, not for binary mode as in
        // fopen. A plain w uses the machine's own order.
        const char* mode;
        uint16_t planar;
        uint16_t compression;
        int depth;
    };
    const std::vector<Case> cases = {
        {"interleaved LZW, 8 bits", "w", PLANARCONFIG_CONTIG, COMPRESSION_LZW, 8},
        {"separate planes, big-endian, 16 bits", "wb", PLANARCONFIG_SEPARATE, COMPRESSION_NONE, 16},
        {"interleaved deflate, big-endian, 16 bits", "wb", PLANARCONFIG_CONTIG, COMPRESSION_ADOBE_DEFLATE, 16},
    };
    const int w = 53, h = 41;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const CHostDocument doc = Photo(w, h, 3, k.depth);
        const std::string file = path("other.tif");
        TIFF* tif = TIFFOpen(file.c_str(), k.mode);
        ASSERT_NE(tif, nullptr);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(w));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(h));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(k.depth));
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, k.planar);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, k.compression);
        // Four rows per strip divide 41 rows into 11 strips, the last with a single row. With
        // separate planes each plane has its own 11. The layout tags have to be set before the
        // first scanline is written.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(4));
        const bool separate = k.planar == PLANARCONFIG_SEPARATE;
        // Sized for the largest row, three interleaved 16-bit samples per pixel. An 8-bit row uses
        // the front half as bytes, and a single plane's row the first third.
        std::vector<uint16_t> line(size_t(w) * 3);
        // Separate planes are written one whole plane after another, with pass as the plane's
        // number. Interleaved data needs one pass, and its c loop covers the channels instead.
        for (int pass = 0; pass < (separate ? 3 : 1); ++pass)
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x)
                    for (int c = 0; c < (separate ? 1 : 3); ++c) {
                        const uint16_t host = doc.sample(separate ? pass : c, x, y);
                        // 16-bit samples are converted from the document's scale to the file's,
                        // while 8-bit ones are stored as they are. The value stays in the
                        // machine's byte order: libtiff swaps it for a big-endian file.
                        const uint16_t v = k.depth == 16 ? CHostDocument::ToFile16(host) : host;
                        // Pixel 2, channel 1 goes to 2 * 3 + 1 = 7 when interleaved. In a separate
                        // plane c stays 0 and pixel 2 goes to 2.
                        const size_t i = size_t(x) * (separate ? 1 : 3) + size_t(c);
                        if (k.depth == 16)
                            line[i] = v;
                        else
                            reinterpret_cast<uint8_t*>(line.data())[i] = uint8_t(v);
                    }
                // libtiff may swap the bytes within the buffer passed to it, so the line must be
                // filled anew for each row, as it is here.
                ASSERT_GE(TIFFWriteScanline(tif, line.data(), uint32_t(y), uint16_t(pass)), 0);
            }
        // Closing writes the last strip and the directory, so the file can't be read before this.
        TIFFClose(tif);
        for (const int threads : ThreadCountsToCompare())
            WithThreads(threads, [&] {
                CHostDocument back;
                std::string error;
                // Reads by path, unlike Decoded. A failed ASSERT leaves only the lambda, and the
                // next thread count is still tried.
                ASSERT_TRUE(CImageFiles::Read(file, back, error)) << error;
                EXPECT_EQ(back.sampleDifference(doc), "") << threads << " threads";
            });
    }
}

TEST_F(ImageWritersTest, TiffKeepsItsInputsCompressionUnlessAnotherIsChosen)
{
    const CHostDocument photo = Photo(300, 200, 3, 8);
    struct Case
    {
        const char* what;
        Compression input;  // Unknown: the document is not from a TIFF file
        Compression chosen; // Unknown: none chosen
        uint16_t written;
    };
    const std::vector<Case> cases = {
        {"uncompressed stays so", Compression::None, Compression::Unknown, COMPRESSION_NONE},
        {"LZW stays LZW", Compression::Lzw, Compression::Unknown, COMPRESSION_LZW},
        {"deflate stays deflate", Compression::Deflate, Compression::Unknown, COMPRESSION_ADOBE_DEFLATE},
        {"another format's image is LZW", Compression::Unknown, Compression::Unknown, COMPRESSION_LZW},
        {"chosen over the input's", Compression::Lzw, Compression::None, COMPRESSION_NONE},
        {"chosen deflate", Compression::None, Compression::Deflate, COMPRESSION_ADOBE_DEFLATE},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A fresh copy for each case, so that the compression remembered from one case's file
        // doesn't carry over to the next.
        CHostDocument doc = photo;
        if (k.input != Compression::Unknown) {
            // Through a real file of that compression.
            CImageFiles::WriteOptions input;
            input.tiffCompression = k.input;
            doc = Decoded(Encoded(photo, Format::Tiff, input));
            // Checks that the reader noted the compression. Without this, a wrong result below
            // could come from either the reader or the writer.
            EXPECT_EQ(doc.fileCompression(), k.input);
        }
        CImageFiles::WriteOptions options;
        options.tiffCompression = k.chosen;
        Save(path("kept.tif"), Encoded(doc, Format::Tiff, options));
        EXPECT_EQ(TiffInfo(path("kept.tif")).compression, k.written);
    }
    // A compression libtiff reads but this writer does not make: LZW.
    const std::string packbits = path("packbits.tif");
    TIFF* tif = TIFFOpen(packbits.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 4u);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 2u);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISBLACK));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_PACKBITS));
    uint8_t row[4] = {1, 2, 3, 4};
    for (uint32_t y = 0; y < 2; ++y)
        ASSERT_GE(TIFFWriteScanline(tif, row, y, 0), 0);
    TIFFClose(tif);
    CHostDocument read;
    std::string error;
    ASSERT_TRUE(CImageFiles::Read(packbits, read, error)) << error;
    // The pixels are read, but the compression is reported as Unknown, the same as for an image
    // that is not from a TIFF, so the writer's default applies.
    EXPECT_EQ(read.fileCompression(), Compression::Unknown);
    Save(path("from-packbits.tif"), Encoded(read, Format::Tiff, CImageFiles::WriteOptions()));
    EXPECT_EQ(TiffInfo(path("from-packbits.tif")).compression, COMPRESSION_LZW);
}

TEST_F(ImageWritersTest, PngIsTheSameForEveryThreadCountAndOtherReadersDecodeIt)
{
    // Several pieces of 512 kB at 16 bits, one at 8; grey, grey with alpha, RGB, RGBA.
    for (const int depth : {8, 16})
        for (const int channels : {1, 2, 3, 4}) {
            SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(depth) + " bits");
            // At 16 bits the smallest case, grey, has 611 * 2 * 700 = 855400 bytes and so needs
            // two pieces. At 8 bits even RGBA has only 611 * 4 * 90 = 219960 and fits in one.
            const CHostDocument doc = Photo(611, depth == 16 ? 700 : 90, channels, depth);
            std::vector<CImageFiles::Bytes> files;
            for (const int threads : ThreadCountsToCompare())
                WithThreads(threads, [&] { files.push_back(Encoded(doc, Format::Png, CImageFiles::WriteOptions())); });
            for (size_t i = 1; i < files.size(); ++i)
                EXPECT_TRUE(files[i] == files[0]) << "the file depends on the thread count";
            EXPECT_EQ(Decoded(files[0]).sampleDifference(doc), "");
            // Qt's reader checks the chunks' and the stream's checks too.
            const QImage other = QImage::fromData(files[0].data(), int(files[0].size()), "PNG");
            // fromData returns a null image when decoding fails, so the test must stop here before
            // it asks for pixels.
            ASSERT_FALSE(other.isNull());
            EXPECT_EQ(other.size(), QSize(611, depth == 16 ? 700 : 90));
            // QRgb holds 8 bits per channel, so its values can be compared directly with the
            // samples of an 8-bit RGB document.
            if (channels == 3 && depth == 8) {
                const QRgb pixel = other.pixel(17, 33);
                EXPECT_EQ(qRed(pixel), doc.sample(0, 17, 33));
                EXPECT_EQ(qBlue(pixel), doc.sample(2, 17, 33));
            }
        }
}

TEST_F(ImageWritersTest, PngLevelTradesSizeForTime)
{
    const CHostDocument doc = Photo(400, 300, 3, 8);
    // The largest size there is, so that the first level passes the comparison. The levels must
    // stay in ascending order for it to mean that a higher level never gives a larger file.
    size_t previous = SIZE_MAX;
    for (const int level : {0, 1, 6, 9}) {
        SCOPED_TRACE("level " + std::to_string(level));
        CImageFiles::WriteOptions options;
        options.pngLevel = level;
        const CImageFiles::Bytes bytes = Encoded(doc, Format::Png, options);
        EXPECT_EQ(Decoded(bytes).sampleDifference(doc), "");
        EXPECT_LE(bytes.size(), previous);
        if (level == 0) {
            // The samples alone are 360000 bytes. Stored without compression, they gain a filter
            // byte per row and the chunks around them, so the file must be larger.
            EXPECT_GT(bytes.size(), size_t(400) * 300 * 3) << "level 0 stores the rows";
        }
        previous = bytes.size();
    }
    // After the loop previous holds the size at level 9, which must be under three quarters of the
    // samples, 270000 bytes.
    EXPECT_LT(previous, size_t(400) * 300 * 3 * 3 / 4) << "level 9 compresses";
}

// The chroma resolution of a JPEG file as libjpeg reads it.
Sampling SamplingOfFile(const CImageFiles::Bytes& bytes)
{
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    // The error handler must be in place before the decompressor is created, since creating it can
    // already report an error. The standard handler ends the process on a fatal error, so the
    // calls below return no failure to check.
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // The factors have a meaning only relative to each other: with chroma at 1 by 1, luma at 2 by
    // 1 means half the chroma width, and 2 by 2 half the width and height. They are copied because
    // destroying the decompressor frees comp_info.
    const int h = info.comp_info[0].h_samp_factor, v = info.comp_info[0].v_samp_factor;
    const bool chromaFull = info.comp_info[1].h_samp_factor == 1 && info.comp_info[1].v_samp_factor == 1;
    jpeg_destroy_decompress(&info);
    if (!chromaFull)
        return Sampling::Unknown;
    // Luma factors outside these three, such as 1 by 2, give Unknown and so match no expected
    // result.
    return h == 1 && v == 1 ? Sampling::S444 : h == 2 && v == 1 ? Sampling::S422 : h == 2 && v == 2 ? Sampling::S420
                                                                                                     : Sampling::Unknown;
}

TEST_F(ImageWritersTest, JpegKeepsItsInputsChromaResolutionUnlessAnotherIsChosen)
{
    // Large enough for parallel strips, whose height follows the sampling.
    const CHostDocument photo = Photo(1203, 1001, 3, 8);
    struct Case
    {
        const char* what;
        Sampling input;  // Unknown: the document is not from a JPEG file
        Sampling chosen; // Unknown: none chosen
        Sampling written;
    };
    const std::vector<Case> cases = {
        {"4:4:4 stays 4:4:4", Sampling::S444, Sampling::Unknown, Sampling::S444},
        {"4:2:2 stays 4:2:2", Sampling::S422, Sampling::Unknown, Sampling::S422},
        {"4:2:0 stays 4:2:0", Sampling::S420, Sampling::Unknown, Sampling::S420},
        {"another format's image is 4:2:0", Sampling::Unknown, Sampling::Unknown, Sampling::S420},
        {"chosen over the input's", Sampling::S420, Sampling::S444, Sampling::S444},
        {"chosen 4:2:2", Sampling::Unknown, Sampling::S422, Sampling::S422},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CHostDocument doc = photo;
        if (k.input != Sampling::Unknown) {
            CImageFiles::WriteOptions input;
            input.jpegSampling = k.input;
            // JPEG is lossy, so this document already differs from the photo and is compressed a
            // second time below. The final comparison therefore needs a tolerance.
            doc = Decoded(Encoded(photo, Format::Jpeg, input));
            EXPECT_EQ(doc.fileSampling(), k.input);
        }
        CImageFiles::WriteOptions options;
        options.jpegSampling = k.chosen;
        const CImageFiles::Bytes bytes = Encoded(doc, Format::Jpeg, options);
        EXPECT_EQ(SamplingOfFile(bytes), k.written);
        // Whole and alike for another reader.
        const QImage other = QImage::fromData(bytes.data(), int(bytes.size()), "JPEG");
        // A failed decode gives an empty size, so this also guards the pixel access below.
        ASSERT_EQ(other.size(), QSize(1203, 1001));
        const CHostDocument back = Decoded(bytes);
        const QRgb pixel = other.pixel(1100, 950);
        // Both readers decode the same bytes and must agree exactly here, while the comparison
        // with the photo allows for compression loss.
        EXPECT_EQ(qGreen(pixel), back.sample(1, 1100, 950));
        // With a white of 255 the gradient here is 5240 * 255 / 4000 = 334, which wraps to 78 plus
        // up to 8 of noise. The point is far from the jump from white to black, where the loss
        // would be greater.
        EXPECT_NEAR(back.sample(1, 1100, 950), photo.sample(1, 1100, 950), 12);
    }
}

} // namespace
