// How the PNG reader takes plain image data (inflated whole and unfiltered
// by the reader itself): the same samples as libpng decodes for every
// layout, depth, filter, odd size and thread count, and damaged data
// refused as libpng refuses it.
#include "host/CHostDocument.h"
#include "host/CImageFiles.h"
#include "host/CImageSource.h"

#include <gtest/gtest.h>
#include <png.h>
#include <tbb/task_arena.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

struct SPng
{
    int width, height, channels, depth;
    std::vector<uint8_t> pixels; // as the file has them, rows without filter bytes
    std::vector<uint8_t> file;
};

void Append(png_structp png, png_bytep data, size_t size)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// Noisy gradients written by libpng with the given filters forced, and
// image data in chunks of `chunkBytes`.
SPng Written(int width, int height, int channels, int depth, int filters, size_t chunkBytes = 8192)
{
    SPng p{width, height, channels, depth, {}, {}};
    const size_t rowBytes = size_t(width) * channels * (depth / 8);
    p.pixels.resize(rowBytes * height);
    uint32_t noise = 99u + uint32_t(width * 31 + height);
    for (size_t i = 0; i < p.pixels.size(); ++i) {
        noise = noise * 1103515245u + 12345u;
        p.pixels[i] = static_cast<uint8_t>((i % rowBytes) / 3 + (i / rowBytes) * 2 + (noise >> 16) % 7);
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        ADD_FAILURE() << "libpng could not write the test image";
        png_destroy_write_struct(&png, &info);
        return p;
    }
    png_set_write_fn(png, &p.file, &Append, nullptr);
    static const int kTypes[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                 PNG_COLOR_TYPE_RGB_ALPHA};
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), depth, kTypes[channels - 1],
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
    png_set_compression_buffer_size(png, chunkBytes);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, p.pixels.data() + rowBytes * y);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return p;
}

bool Read(const std::vector<uint8_t>& file, CHostDocument& doc, std::string& error)
{
    const CImageSource source("test.png", file.data(), file.size());
    return CImageFiles::Read(source, doc, error, CImageFiles::ReadOptions());
}

// Empty when the document holds the file's pixels, else the first difference.
std::string Difference(const SPng& p, const CHostDocument& doc)
{
    if (doc.width() != p.width || doc.height() != p.height || doc.channels() != p.channels || doc.depth() != p.depth)
        return "another size or layout";
    const size_t bytes = size_t(p.depth / 8);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            for (int c = 0; c < p.channels; ++c) {
                const uint8_t* at = p.pixels.data() + ((size_t(y) * p.width + x) * p.channels + c) * bytes;
                const uint16_t want =
                    bytes == 2 ? CHostDocument::FromFile16(static_cast<uint16_t>(at[0] << 8 | at[1])) : at[0];
                if (doc.sample(c, x, y) != want)
                    return "sample " + std::to_string(c) + " at " + std::to_string(x) + ", " + std::to_string(y);
            }
    return "";
}

uint32_t Big32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void PutBig32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}

// The file with its image data replaced by one IDAT chunk of `data`.
std::vector<uint8_t> WithImageData(const std::vector<uint8_t>& file, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> out(file.begin(), file.begin() + 8);
    bool written = false;
    for (size_t at = 8; at + 12 <= file.size();) {
        const size_t length = Big32(file.data() + at);
        const bool idat = std::memcmp(file.data() + at + 4, "IDAT", 4) == 0;
        if (!idat)
            out.insert(out.end(), file.begin() + long(at), file.begin() + long(at + 12 + length));
        else if (!written) {
            written = true;
            const size_t start = out.size();
            out.resize(start + 12 + data.size());
            PutBig32(out.data() + start, uint32_t(data.size()));
            std::memcpy(out.data() + start + 4, "IDAT", 4);
            std::memcpy(out.data() + start + 8, data.data(), data.size());
            PutBig32(out.data() + start + 8 + data.size(),
                     uint32_t(crc32(0, out.data() + start + 4, uInt(data.size() + 4))));
        }
        at += 12 + length;
    }
    return out;
}

std::vector<uint8_t> Compressed(const std::vector<uint8_t>& raw)
{
    std::vector<uint8_t> out(compressBound(uLong(raw.size())));
    uLongf size = uLongf(out.size());
    compress(out.data(), &size, raw.data(), uLong(raw.size()));
    out.resize(size);
    return out;
}

// The rows with a filter type byte of None before each.
std::vector<uint8_t> Unfiltered(const SPng& p)
{
    const size_t rowBytes = p.pixels.size() / size_t(p.height);
    std::vector<uint8_t> raw;
    for (int y = 0; y < p.height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), p.pixels.begin() + long(rowBytes * y), p.pixels.begin() + long(rowBytes * (y + 1)));
    }
    return raw;
}

TEST(PngReader, DecodesEveryLayoutDepthFilterAndOddSizeAsLibpng)
{
    struct Filter
    {
        const char* name;
        int flags;
    };
    const std::vector<Filter> filters = {{"none", PNG_FILTER_NONE}, {"sub", PNG_FILTER_SUB},
                                         {"up", PNG_FILTER_UP},     {"average", PNG_FILTER_AVG},
                                         {"paeth", PNG_FILTER_PAETH}, {"all", PNG_ALL_FILTERS}};
    const std::vector<std::pair<int, int>> sizes = {{1, 9}, {9, 1}, {1, 1}, {37, 23}};
    for (int channels = 1; channels <= 4; ++channels)
        for (int depth : {8, 16})
            for (const Filter& f : filters)
                for (const auto& [w, h] : sizes) {
                    SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(depth) + " bits, " +
                                 f.name + " filter, " + std::to_string(w) + " x " + std::to_string(h));
                    const SPng p = Written(w, h, channels, depth, f.flags);
                    CHostDocument doc;
                    std::string error;
                    ASSERT_TRUE(Read(p.file, doc, error)) << error;
                    EXPECT_EQ(Difference(p, doc), "");
                }
}

// Wide rows are unfiltered in upright strips, one thread to a strip, each
// behind the strip to its left; more strips than threads, or one thread
// alone, give the same samples, and a bad row stops every strip.
TEST(PngReader, WideRowsGiveTheSameSamplesForEveryThreadCount)
{
    for (int channels : {1, 3, 4})
        for (int depth : {8, 16}) {
            const SPng p = Written(2111, 29, channels, depth, PNG_ALL_FILTERS);
            std::vector<uint8_t> badFilter = Unfiltered(p);
            const size_t stride = size_t(p.width) * channels * (depth / 8) + 1;
            badFilter[stride * 17] = 7;
            const std::vector<uint8_t> bad = WithImageData(p.file, Compressed(badFilter));
            // As many strips as the arena has slots; slots kept for
            // threads that never come leave fewer threads than strips (and
            // ask the pool for one worker at most, which any machine has).
            for (auto [slots, unused] : {std::pair{1, 0}, {2, 0}, {7, 5}, {7, 6}}) {
                SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(depth) + " bits, " +
                             std::to_string(slots) + " strips, " + std::to_string(slots - unused) + " threads");
                tbb::task_arena arena(slots, unsigned(unused + 1));
                CHostDocument doc, none;
                std::string error, message;
                bool read = false, badRead = true;
                arena.execute([&] {
                    read = Read(p.file, doc, error);
                    badRead = Read(bad, none, message);
                });
                ASSERT_TRUE(read) << error;
                EXPECT_EQ(Difference(p, doc), "");
                EXPECT_FALSE(badRead);
                EXPECT_EQ(message, "test.png: damaged PNG file (bad adaptive filter value)");
            }
        }
}

TEST(PngReader, JoinsImageDataSplitIntoManyChunks)
{
    const SPng p = Written(301, 57, 3, 8, PNG_ALL_FILTERS, 100);
    CHostDocument doc;
    std::string error;
    ASSERT_TRUE(Read(p.file, doc, error)) << error;
    EXPECT_EQ(Difference(p, doc), "");
}

// The whole inflated data is counted; where the budget cannot hold it,
// libpng reads the rows a batch at a time.
TEST(PngReader, ReadsRowByRowWhenTheWholeDataDoesNotFit)
{
    const SPng p = Written(50, 400, 1, 8, PNG_ALL_FILTERS, 1000);
    const uint64_t document = 50 * 400, batches = 50 * 128, whole = 51 * 400 + p.file.size();
    struct Case
    {
        uint64_t limit;
        bool read;
    };
    for (const Case& k : std::vector<Case>{{document + whole, true}, {document + batches, true},
                                           {document + batches - 1, false}}) {
        SCOPED_TRACE("limit " + std::to_string(k.limit));
        CImageFiles::ReadOptions options;
        options.memoryLimit = k.limit;
        const CImageSource source("test.png", p.file.data(), p.file.size());
        CHostDocument doc;
        std::string error;
        ASSERT_EQ(CImageFiles::Read(source, doc, error, options), k.read) << error;
        if (k.read)
            EXPECT_EQ(Difference(p, doc), "");
        else
            EXPECT_NE(error.find("not enough memory to read test.png (50 × 400)"), std::string::npos) << error;
    }
}

TEST(PngReader, RefusesDamagedImageDataAsLibpngDoes)
{
    const SPng p = Written(40, 30, 3, 8, PNG_ALL_FILTERS);
    const std::vector<uint8_t> raw = Unfiltered(p);
    std::vector<uint8_t> badFilter = raw;
    badFilter[raw.size() / 2 / 121 * 121] = 5; // a row's type byte
    std::vector<uint8_t> shortRows(raw.begin(), raw.end() - 1);
    std::vector<uint8_t> longRows = raw;
    longRows.push_back(0);
    const std::vector<uint8_t> stream = Compressed(raw);
    std::vector<uint8_t> wrongCheck = stream;
    wrongCheck.back() ^= 1;
    std::vector<uint8_t> badCrc = p.file;
    for (size_t at = 8; at + 12 <= badCrc.size(); at += 12 + Big32(badCrc.data() + at))
        if (std::memcmp(badCrc.data() + at + 4, "IDAT", 4) == 0) {
            badCrc[at + 8 + Big32(badCrc.data() + at)] ^= 0x10;
            break;
        }
    struct Case
    {
        const char* name;
        std::vector<uint8_t> file;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"a bad filter type", WithImageData(p.file, Compressed(badFilter)), "bad adaptive filter value"},
        {"a row short", WithImageData(p.file, Compressed(shortRows)), "Not enough image data"},
        {"the stream cut short", WithImageData(p.file, std::vector<uint8_t>(stream.begin(), stream.end() - 40)),
         "Not enough image data"},
        {"a wrong data check", WithImageData(p.file, wrongCheck), "IDAT: incorrect data check"},
        {"a wrong chunk check", badCrc, "IDAT: CRC error"},
    };
    // The same data whole is read, so each case fails for its fault alone.
    CHostDocument doc;
    std::string error;
    ASSERT_TRUE(Read(WithImageData(p.file, stream), doc, error)) << error;
    EXPECT_EQ(Difference(p, doc), "");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CHostDocument none;
        std::string message;
        EXPECT_FALSE(Read(k.file, none, message));
        EXPECT_EQ(message, std::string("test.png: damaged PNG file (") + k.error + ")");
    }
    // Data after the image's rows is passed over, as libpng does.
    CHostDocument extra;
    ASSERT_TRUE(Read(WithImageData(p.file, Compressed(longRows)), extra, error)) << error;
    EXPECT_EQ(Difference(p, extra), "");
}

} // namespace
