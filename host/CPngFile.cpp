#include "host/CPngFile.h"

#include "Utility/Log.h"
#include "host/CImageSource.h"
#include "host/CInterrupt.h"
#include "host/CPngRowFilter.h"

#include <libdeflate.h>
#include <png.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <vector>

// libpng reports errors by a jump out of the library: the functions that
// call into it hold nothing that needs destroying, and keep their state in
// structures owned by their callers.

namespace {

// Deflate's largest ratio: one 258-byte match per two bits.
constexpr uint64_t kMaxDeflateRatio = 1032;
constexpr png_uint_32 kRowsPerBatch = 64;
// Image data chunks checked and copied by one task of the join.
constexpr size_t kChunksPerJoinTask = 16;
// The narrowest strip of the image unfiltered by one thread.
constexpr size_t kMinStripBytes = 1024;
// A thread waiting for the strip to its left looks this often before it
// yields.
constexpr int kSpinsBeforeYield = 64;
// The image data is compressed in pieces of about this many bytes.
constexpr size_t kPieceBytes = size_t(512) << 10;
constexpr int kWindowBits = 15;
constexpr int kMemLevel = 8;
// What a sync flush may add to deflate's bound.
constexpr size_t kFlushMarkerBytes = 16;
// Length, type and check of a chunk.
constexpr size_t kChunkOverhead = 12;
// Room for the signature, the header and the end.
constexpr size_t kHeaderReserve = 4096;

struct SPngState
{
    bool endedEarly = false;
    bool outOfMemory = false;
    bool interrupted = false;
    char message[256] = {};
};

void OnError(png_structp png, png_const_charp message)
{
    auto* state = static_cast<SPngState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    Log(2, "libpng: %s", message);
    png_longjmp(png, 1);
}

void OnWarning(png_structp png, png_const_charp message)
{
    Log(2, "libpng: %s", message);
}

png_voidp Allocate(png_structp png, png_alloc_size_t size)
{
    void* p = std::malloc(size);
    if (!p)
        static_cast<SPngState*>(png_get_mem_ptr(png))->outOfMemory = true;
    return p;
}

void Release(png_structp, png_voidp p)
{
    std::free(p);
}

struct SReader : SPngState
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t at = 0;

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0, fileChannels = 0;
    int channels = 0, passes = 1;
    size_t rowBytes = 0;
    tbb::task_group conversions;

    ~SReader()
    {
        conversions.wait();
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

uint32_t BigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Whether every chunk up to the end chunk lies inside the file. libpng
// allocates what a chunk's length declares before it reads the chunk, so a
// lying length is caught here, before anything of its size exists.
bool ChunksFitTheFile(const uint8_t* data, size_t size)
{
    constexpr size_t kSignatureBytes = 8, kLengthAndType = 8, kChecksum = 4;
    if (size < kSignatureBytes)
        return false;
    size_t at = kSignatureBytes;
    while (size - at >= kLengthAndType + kChecksum) {
        const uint64_t length = BigEndian32(data + at);
        if (length > size - at - kLengthAndType - kChecksum)
            return false;
        if (std::memcmp(data + at + 4, "IEND", 4) == 0)
            return true;
        at += kLengthAndType + length + kChecksum;
    }
    return false;
}

void ReadData(png_structp png, png_bytep out, size_t count)
{
    auto* r = static_cast<SReader*>(png_get_io_ptr(png));
    if (count > r->size - r->at) {
        r->endedEarly = true;
        png_error(png, "the file ends early");
    }
    std::memcpy(out, r->data + r->at, count);
    r->at += count;
}

bool ReadHeader(SReader& r)
{
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    png_set_read_fn(r.png, &r, &ReadData);
    // An odd colour profile or the like is a warning, not a refusal.
    png_set_benign_errors(r.png, 1);
    png_read_info(r.png, r.info);
    png_get_IHDR(r.png, r.info, &r.width, &r.height, &r.bitDepth, &r.colourType, &r.interlace, nullptr, nullptr);
    r.fileChannels = png_get_channels(r.png, r.info);
    return true;
}

// Palettes and narrow grey widened to 8 bits, a transparent colour as alpha.
bool SetTransforms(SReader& r)
{
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    if (r.colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(r.png);
    if (r.colourType == PNG_COLOR_TYPE_GRAY && r.bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(r.png);
    if (png_get_valid(r.png, r.info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(r.png);
    r.passes = png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    r.channels = png_get_channels(r.png, r.info);
    r.rowBytes = png_get_rowbytes(r.png, r.info);
    return true;
}

template <int kChannels, bool kDeep>
void ConvertRowOf(png_uint_32 width, const png_byte* in, size_t offset, CHostDocument& document)
{
    for (int c = 0; c < kChannels; ++c) {
        if (kDeep) {
            uint16_t* out = document.channel16(c) + offset;
            for (png_uint_32 x = 0; x < width; ++x) {
                const size_t i = (size_t(x) * kChannels + c) * 2;
                out[x] = CHostDocument::FromFile16(static_cast<uint16_t>(in[i] << 8 | in[i + 1]));
            }
        } else {
            uint8_t* out = document.channel8(c) + offset;
            for (png_uint_32 x = 0; x < width; ++x)
                out[x] = in[size_t(x) * kChannels + c];
        }
    }
}

// Pixels [x, x + count) of row y, `in` pointing at the first of them.
void ConvertPixels(const SReader& r, const png_byte* in, png_uint_32 x, png_uint_32 count, png_uint_32 y,
                   CHostDocument& document)
{
    const size_t offset = size_t(r.width) * y + x;
    const bool deep = r.bitDepth == 16;
    switch (r.channels) {
    case 1:
        return deep ? ConvertRowOf<1, true>(count, in, offset, document)
                    : ConvertRowOf<1, false>(count, in, offset, document);
    case 2:
        return deep ? ConvertRowOf<2, true>(count, in, offset, document)
                    : ConvertRowOf<2, false>(count, in, offset, document);
    case 3:
        return deep ? ConvertRowOf<3, true>(count, in, offset, document)
                    : ConvertRowOf<3, false>(count, in, offset, document);
    default:
        return deep ? ConvertRowOf<4, true>(count, in, offset, document)
                    : ConvertRowOf<4, false>(count, in, offset, document);
    }
}

void ConvertRow(const SReader& r, const png_byte* in, png_uint_32 y, CHostDocument& document)
{
    ConvertPixels(r, in, 0, r.width, y, document);
}

// Rows are decoded a batch at a time into one of two buffers while the
// batch before is moved into the document on the thread pool.
bool ReadRows(SReader& r, CHostDocument& document, png_byte* rows, png_bytep* rowPointers)
{
    if (setjmp(png_jmpbuf(r.png))) {
        r.conversions.wait();
        return false;
    }
    if (r.passes == 1) {
        png_byte* batches[2] = {rows, rows + r.rowBytes * kRowsPerBatch};
        int current = 0;
        for (png_uint_32 first = 0; first < r.height; first += kRowsPerBatch) {
            const png_uint_32 count = std::min(kRowsPerBatch, r.height - first);
            png_byte* batch = batches[current];
            for (png_uint_32 i = 0; i < count; ++i)
                png_read_row(r.png, batch + r.rowBytes * i, nullptr);
            r.conversions.wait();
            const SReader* layout = &r;
            CHostDocument* into = &document;
            r.conversions.run([layout, into, batch, first, count] {
                tbb::parallel_for(png_uint_32(0), count, [&](png_uint_32 i) {
                    ConvertRow(*layout, batch + layout->rowBytes * i, first + i, *into);
                });
            });
            current ^= 1;
            if (CInterrupt::Requested()) {
                r.conversions.wait();
                r.interrupted = true;
                return false;
            }
        }
        r.conversions.wait();
    } else {
        png_read_image(r.png, rowPointers);
        for (png_uint_32 y = 0; y < r.height; ++y)
            ConvertRow(r, rowPointers[y], y, document);
    }
    // The chunks after the image, to the end: a file cut after its image
    // data has still lost something.
    png_read_end(r.png, r.info);
    return true;
}

// Whether the check of a chunk (of the type and data at `type`) is right.
bool ChunkCheckIsRight(const uint8_t* type, size_t length)
{
    return libdeflate_crc32(0, type, length + 4) == BigEndian32(type + 4 + length);
}

// The image data of a plain file, found by walking its chunks (which fit
// the file): the one run of IDAT chunks (whose checks the join checks),
// and after it only ancillary chunks that libpng would just pass over (not
// eXIf, which it would keep), with a right check, to the end chunk.
bool PlainImageChunks(const uint8_t* data, size_t size, std::vector<std::pair<size_t, size_t>>& idats)
{
    constexpr size_t kSignatureBytes = 8, kLengthAndType = 8;
    bool seenIdat = false, afterIdat = false;
    for (size_t at = kSignatureBytes; size - at >= kChunkOverhead;) {
        const size_t length = BigEndian32(data + at);
        const uint8_t* type = data + at + 4;
        const bool isIdat = std::memcmp(type, "IDAT", 4) == 0;
        const bool isEnd = std::memcmp(type, "IEND", 4) == 0;
        if (seenIdat && !isIdat && !ChunkCheckIsRight(type, length))
            return false;
        if (isIdat) {
            if (afterIdat)
                return false;
            seenIdat = true;
            idats.emplace_back(at + kLengthAndType, length);
        } else if (isEnd) {
            return seenIdat && length == 0;
        } else if (seenIdat) {
            afterIdat = true;
            const bool ancillary = (type[0] & 0x20) != 0;
            if (!ancillary || std::memcmp(type, "eXIf", 4) == 0)
                return false;
        }
        at += kChunkOverhead + length;
    }
    return false;
}

// Fresh memory's pages are found and cleared by the system as they are
// first written; touched on the thread pool, the clearing of the large
// buffers below is spread over the cores instead of held by one thread.
// Asked for in huge pages, where the system gives them, they are found in
// a five-hundredth of the faults.
void TouchInParallel(uint8_t* p, size_t size)
{
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t first = (uintptr_t(p) + page - 1) & ~(page - 1), last = (uintptr_t(p) + size) & ~(page - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE); // advice only
    constexpr size_t kBlock = size_t(2) << 20;
    tbb::parallel_for(size_t(0), (size + kBlock - 1) / kBlock, [&](size_t b) {
        std::memset(p + b * kBlock, 0, std::min(kBlock, size - b * kBlock));
    });
}

// The document's planes, touched before the rows come.
void TouchPlanes(CHostDocument& document)
{
    const size_t samples = size_t(document.width()) * size_t(document.height());
    for (int c = 0; c < document.channels(); ++c) {
        if (document.depth() == 16)
            TouchInParallel(reinterpret_cast<uint8_t*>(document.channel16(c)), samples * sizeof(uint16_t));
        else
            TouchInParallel(document.channel8(c), samples);
    }
}

struct SDecompressor
{
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    ~SDecompressor()
    {
        if (d)
            libdeflate_free_decompressor(d);
    }
};

enum class EFastRead { Read, Interrupted, NotPlain };

// The chunks' data, checked and joined into one stream (in `joined`, when
// there are several) on the thread pool; false for a wrong check.
bool JoinImageData(const uint8_t* data, const std::vector<std::pair<size_t, size_t>>& idats, uint8_t* joined)
{
    std::vector<size_t> at(idats.size() + 1, 0);
    for (size_t i = 0; i < idats.size(); ++i)
        at[i + 1] = at[i] + idats[i].second;
    std::atomic<bool> right{true};
    tbb::parallel_for(tbb::blocked_range<size_t>(0, idats.size(), kChunksPerJoinTask),
                      [&](const tbb::blocked_range<size_t>& chunks) {
                          for (size_t i = chunks.begin(); i != chunks.end(); ++i) {
                              const auto& [offset, length] = idats[i];
                              if (!ChunkCheckIsRight(data + offset - 4, length))
                                  right.store(false, std::memory_order_relaxed);
                              if (joined)
                                  std::memcpy(joined + at[i], data + offset, length);
                          }
                      });
    return right.load();
}

// How many rows a strip of the image has done, on a cache line of its own:
// the strip to its right waits on it, and its neighbours are written by
// other threads.
struct alignas(64) SStripProgress
{
    std::atomic<png_uint_32> rows{0};
};

// The image data inflated whole by libdeflate, then unfiltered and moved
// into the document on the thread pool. A byte needs the bytes to its left
// and above, so the image is cut into upright strips, each taken by one
// thread from the top down, a row behind the strip to its left. A strip is
// taken only after the strips to its left, by threads that keep it to the
// bottom, so the strips move with any number of threads; a thread seldom
// waits, since the strip to its left starts a row earlier.
// Anything but plain, well-formed data (a stream of another size, a bad
// filter type, a wrong check) is left to libpng, which reads the file again
// and says what is wrong with it.
EFastRead ReadRowsFast(SReader& r, CHostDocument& document, const std::vector<std::pair<size_t, size_t>>& idats,
                       std::unique_ptr<uint8_t[]>& joined, uint8_t* inflated, size_t inflatedSize)
{
    if (!JoinImageData(r.data, idats, joined.get()))
        return EFastRead::NotPlain;
    const uint8_t* stream = joined ? joined.get() : r.data + idats.front().first;
    size_t streamSize = 0;
    for (const auto& idat : idats)
        streamSize += idat.second;
    SDecompressor decompressor;
    if (!decompressor.d)
        throw std::bad_alloc();
    // Inflating holds one thread; the others meanwhile make the planes ready.
    tbb::task_group touching;
    touching.run([&document] { TouchPlanes(document); });
    size_t consumed = 0;
    const bool inflatedWhole = libdeflate_zlib_decompress_ex(decompressor.d, stream, streamSize, inflated,
                                                             inflatedSize, &consumed, nullptr) == LIBDEFLATE_SUCCESS &&
                               consumed == streamSize;
    touching.wait();
    if (!inflatedWhole)
        return EFastRead::NotPlain;
    joined.reset();

    const size_t stride = r.rowBytes + 1;
    const size_t bpp = size_t(r.channels) * (r.bitDepth == 16 ? 2 : 1);
    const png_uint_32 height = r.height;
    const png_uint_32 threads = png_uint_32(tbb::this_task_arena::max_concurrency());
    const png_uint_32 stripWidth = std::max(png_uint_32(kMinStripBytes / bpp), (r.width + threads - 1) / threads);
    const png_uint_32 strips = (r.width + stripWidth - 1) / stripWidth;
    const std::vector<uint8_t> zeros(r.rowBytes, 0);
    std::vector<SStripProgress> progress(strips);
    std::atomic<png_uint_32> nextStrip{0};
    std::atomic<bool> stop{false}, plain{true}, interrupted{false};
    tbb::parallel_for(tbb::blocked_range<png_uint_32>(0, strips, 1), [&](const tbb::blocked_range<png_uint_32>&) {
        const png_uint_32 strip = nextStrip.fetch_add(1);
        const png_uint_32 x = strip * stripWidth, count = std::min(stripWidth, r.width - x);
        const size_t begin = x * bpp, end = begin + count * bpp;
        std::atomic<png_uint_32>& done = progress[strip].rows;
        const std::atomic<png_uint_32>* left = strip > 0 ? &progress[strip - 1].rows : nullptr;
        for (png_uint_32 y = 0; y < height; ++y) {
            if (left)
                for (int spins = 0; left->load(std::memory_order_acquire) <= y && !stop.load(); ++spins)
                    if (spins >= kSpinsBeforeYield)
                        std::this_thread::yield();
            if (stop.load(std::memory_order_relaxed))
                break;
            if (CInterrupt::Requested()) {
                interrupted = true;
                stop = true;
                break;
            }
            uint8_t* row = inflated + stride * y + 1;
            const uint8_t* above = y == 0 ? zeros.data() : row - stride;
            if (!CPngRowFilter::Unfilter(row[-1], row, above, begin, end, bpp)) {
                plain = false;
                stop = true;
                break;
            }
            ConvertPixels(r, row + begin, x, count, y, document);
            done.store(y + 1, std::memory_order_release);
        }
    }, tbb::simple_partitioner());
    if (!plain)
        return EFastRead::NotPlain;
    return interrupted ? EFastRead::Interrupted : EFastRead::Read;
}

struct SWriter : SPngState
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    CImageFiles::Bytes* out = nullptr;
    size_t used = 0;

    ~SWriter()
    {
        if (png)
            png_destroy_write_struct(&png, info ? &info : nullptr);
    }
};

void WriteData(png_structp png, png_bytep data, size_t count)
{
    auto* w = static_cast<SWriter*>(png_get_io_ptr(png));
    if (count > w->out->size() - w->used) {
        bool grown = true;
        try {
            w->out->resize(std::max(w->used + count, 2 * w->out->size()));
        } catch (const std::bad_alloc&) {
            grown = false;
        }
        if (!grown) {
            w->outOfMemory = true;
            png_error(png, "Out of memory");
        }
    }
    std::memcpy(w->out->data() + w->used, data, count);
    w->used += count;
}

void Flush(png_structp)
{
}

// The image's rows as the file has them (interleaved, 16-bit samples big
// end first), without the filter byte.
void FileRow(const CHostDocument& document, int channels, int y, uint8_t* row)
{
    const int width = document.width();
    const size_t offset = size_t(width) * y;
    for (int c = 0; c < channels; ++c) {
        if (document.depth() == 16) {
            const uint16_t* in = document.channel16(c) + offset;
            for (int x = 0; x < width; ++x) {
                const size_t i = (size_t(x) * channels + c) * 2;
                const uint16_t v = CHostDocument::ToFile16(in[x]);
                row[i] = static_cast<uint8_t>(v >> 8);
                row[i + 1] = static_cast<uint8_t>(v & 0xff);
            }
        } else {
            const uint8_t* in = document.channel8(c) + offset;
            for (int x = 0; x < width; ++x)
                row[size_t(x) * channels + c] = in[x];
        }
    }
}

uint8_t Paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// The row less its prediction by one filter, and the sum of the result's
// bytes taken as signed magnitudes.
template <class Predict>
uint64_t Filtered(const uint8_t* row, const uint8_t* above, size_t size, size_t bpp, uint8_t* out, Predict predict)
{
    uint64_t sum = 0;
    for (size_t i = 0; i < size; ++i) {
        const int a = i >= bpp ? row[i - bpp] : 0;
        const int c = i >= bpp ? above[i - bpp] : 0;
        const uint8_t v = static_cast<uint8_t>(row[i] - predict(a, above[i], c));
        out[i] = v;
        sum += static_cast<uint64_t>(std::abs(int(static_cast<int8_t>(v))));
    }
    return sum;
}

// The row filtered the way the format's authors recommend for photos, and
// libpng does by default: each of the five filters is tried and the one
// whose bytes, taken as signed, have the least sum of magnitudes is kept.
// `out` gets the filter byte and the filtered row; `trial` is scratch of
// the row's size; the first row has a row of zeros above it.
void FilterRow(const uint8_t* row, const uint8_t* above, size_t size, size_t bpp, uint8_t* out, uint8_t* trial)
{
    uint64_t best = Filtered(row, above, size, bpp, out + 1, [](int, int, int) { return 0; });
    out[0] = 0;
    auto consider = [&](uint8_t filter, uint64_t sum) {
        if (sum < best) {
            best = sum;
            out[0] = filter;
            std::memcpy(out + 1, trial, size);
        }
    };
    consider(1, Filtered(row, above, size, bpp, trial, [](int a, int, int) { return a; }));
    consider(2, Filtered(row, above, size, bpp, trial, [](int, int b, int) { return b; }));
    consider(3, Filtered(row, above, size, bpp, trial, [](int a, int b, int) { return (a + b) >> 1; }));
    consider(4, Filtered(row, above, size, bpp, trial, [](int a, int b, int c) { return Paeth(a, b, c); }));
}

// A run of rows compressed on its own: a part of the image data's deflate
// stream that ends on a byte (a sync flush), or the stream's end.
struct SPiece
{
    std::vector<uint8_t> data;
    uLong adler = 1;
    uLong crc = 0; // of `data`
    size_t filteredSize = 0;
};

bool Deflate(const uint8_t* in, size_t size, const uint8_t* dictionary, size_t dictionarySize, int level,
             bool last, std::vector<uint8_t>& out)
{
    z_stream z = {};
    // zlib's own strategy, not the one for filtered data that libpng picks:
    // on noisy photos it is about a fifth faster and a little smaller, on
    // smooth ones the same.
    if (deflateInit2(&z, level, Z_DEFLATED, -kWindowBits, kMemLevel, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    if (dictionarySize > 0)
        deflateSetDictionary(&z, dictionary, uInt(dictionarySize));
    out.resize(deflateBound(&z, uLong(size)) + kFlushMarkerBytes);
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = uInt(size);
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const int result = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    const bool done = last ? result == Z_STREAM_END : result == Z_OK && z.avail_in == 0 && z.avail_out > 0;
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return done;
}

void PutBig32(uint8_t* at, uint32_t value)
{
    at[0] = uint8_t(value >> 24);
    at[1] = uint8_t(value >> 16);
    at[2] = uint8_t(value >> 8);
    at[3] = uint8_t(value);
}

// The image data of the file: the rows filtered and compressed in pieces
// of a fixed number of rows on the thread pool, each piece primed with the
// rows before it (as one stream would see them), and joined into one zlib
// stream that one IDAT chunk per piece carries. The pieces depend on the
// image only, so the file is the same for any number of threads.
bool ImageChunks(const CHostDocument& document, int channels, int level, CImageFiles::Bytes& chunks)
{
    const size_t bpp = size_t(channels) * (document.depth() == 16 ? 2 : 1);
    const size_t rowBytes = size_t(document.width()) * bpp;
    const int height = document.height();
    const int pieceRows = int(std::clamp<size_t>(kPieceBytes / (rowBytes + 1), 1, size_t(height)));
    const int pieceCount = (height + pieceRows - 1) / pieceRows;
    const size_t dictionaryRows = (size_t(1) << kWindowBits) / (rowBytes + 1) + 1;
    std::vector<SPiece> pieces(static_cast<size_t>(pieceCount));
    std::atomic<bool> failed{false};
    tbb::parallel_for(0, pieceCount, [&](int p) {
        if (failed)
            return;
        // The piece's rows with the ones before it that reach into its window.
        const int first = p * pieceRows;
        const int rows = std::min(pieceRows, height - first);
        const int primed = p == 0 ? 0 : int(std::min<size_t>(dictionaryRows, size_t(first)));
        std::vector<uint8_t> raw(rowBytes * size_t(primed + rows + 1));
        std::vector<uint8_t> filtered((rowBytes + 1) * size_t(primed + rows));
        std::vector<uint8_t> trial(rowBytes);
        const std::vector<uint8_t> zeros(rowBytes, 0);
        const int from = first - primed;
        // Row r of the run is raw[r + 1]; raw[0] is the row above the run.
        if (from > 0)
            FileRow(document, channels, from - 1, raw.data());
        for (int r = 0; r < primed + rows; ++r) {
            uint8_t* row = raw.data() + rowBytes * size_t(r + 1);
            FileRow(document, channels, from + r, row);
            FilterRow(row, from + r > 0 ? row - rowBytes : zeros.data(), rowBytes, bpp,
                      filtered.data() + (rowBytes + 1) * size_t(r), trial.data());
        }
        const size_t dictionarySize = std::min((rowBytes + 1) * size_t(primed), size_t(1) << kWindowBits);
        const uint8_t* own = filtered.data() + (rowBytes + 1) * size_t(primed);
        const size_t ownSize = (rowBytes + 1) * size_t(rows);
        SPiece& piece = pieces[size_t(p)];
        if (!Deflate(own, ownSize, own - dictionarySize, dictionarySize, level, p == pieceCount - 1, piece.data)) {
            failed = true;
            return;
        }
        piece.adler = adler32(1, own, uInt(ownSize));
        piece.filteredSize = ownSize;
        piece.crc = crc32(0, piece.data.data(), uInt(piece.data.size()));
    });
    if (failed)
        return false;

    // The zlib header and, after the last piece, the check of all the data.
    const uint8_t levelFlag = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    uint8_t header[2] = {0x78, uint8_t(levelFlag << 6)};
    header[1] = uint8_t(header[1] + (31 - (header[0] * 256 + header[1]) % 31) % 31);
    uLong adler = 1;
    size_t total = 0;
    for (const SPiece& piece : pieces) {
        adler = adler32_combine(adler, piece.adler, z_off_t(piece.filteredSize));
        total += piece.data.size() + kChunkOverhead;
    }
    uint8_t check[4];
    PutBig32(check, uint32_t(adler));
    chunks.resize(total + sizeof header + sizeof check);
    uint8_t* out = chunks.data();
    static const uint8_t kIdat[4] = {'I', 'D', 'A', 'T'};
    for (size_t p = 0; p < pieces.size(); ++p) {
        SPiece& piece = pieces[p];
        const bool isFirst = p == 0, isLast = p + 1 == pieces.size();
        const size_t length = piece.data.size() + (isFirst ? sizeof header : 0) + (isLast ? sizeof check : 0);
        PutBig32(out, uint32_t(length));
        std::memcpy(out + 4, kIdat, 4);
        uLong crc = crc32(0, kIdat, 4);
        out += 8;
        if (isFirst) {
            std::memcpy(out, header, sizeof header);
            crc = crc32(crc, header, sizeof header);
            out += sizeof header;
        }
        std::memcpy(out, piece.data.data(), piece.data.size());
        crc = crc32_combine(crc, piece.crc, z_off_t(piece.data.size()));
        out += piece.data.size();
        if (isLast) {
            std::memcpy(out, check, sizeof check);
            crc = crc32(crc, check, sizeof check);
            out += sizeof check;
        }
        PutBig32(out, uint32_t(crc));
        out += 4;
        piece.data = std::vector<uint8_t>();
    }
    chunks.resize(size_t(out - chunks.data()));
    return true;
}

bool WriteImage(SWriter& w, const CHostDocument& document, const CImageFiles::Bytes& imageChunks)
{
    if (setjmp(png_jmpbuf(w.png)))
        return false;
    png_set_write_fn(w.png, &w, &WriteData, &Flush);
    // A profile libpng finds unfit for the image is left out with a warning.
    png_set_benign_errors(w.png, 1);
    const int channels = document.colourChannels() + (document.hasAlpha() ? 1 : 0);
    const bool deep = document.depth() == 16;
    static const int kColourTypes[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                       PNG_COLOR_TYPE_RGB_ALPHA};
    png_set_IHDR(w.png, w.info, png_uint_32(document.width()), png_uint_32(document.height()), deep ? 16 : 8,
                 kColourTypes[channels - 1], PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    const std::vector<uint8_t>& icc = document.iccProfile();
    if (!icc.empty())
        png_set_iCCP(w.png, w.info, "ICC profile", PNG_COMPRESSION_TYPE_BASE, icc.data(), png_uint_32(icc.size()));
    const std::vector<uint8_t>& exif = document.exif();
    if (!exif.empty())
        png_set_eXIf_1(w.png, w.info, png_uint_32(exif.size()), const_cast<png_bytep>(exif.data()));
    png_write_info(w.png, w.info);
    // The image data comes whole, chunked and checked; then the end.
    WriteData(w.png, const_cast<png_bytep>(imageChunks.data()), imageChunks.size());
    png_write_chunk(w.png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
    return true;
}

} // namespace

namespace {

// Reads the file with libpng, or with `fast` its plain image data through
// libdeflate; `notPlain` says the fast read found the data not plain, and
// that the file is to be read again without it.
bool ReadPng(const CImageSource& source, const CImageFiles::ReadOptions& options, CHostDocument& document,
             std::string& error, bool fast, bool& notPlain)
{
    const std::string& name = source.name();
    if (!ChunksFitTheFile(source.data(), source.size())) {
        error = CImageFiles::EndsEarly(name);
        return false;
    }
    SReader r;
    r.data = source.data();
    r.size = source.size();
    r.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, static_cast<SPngState*>(&r), &OnError, &OnWarning,
                                     static_cast<SPngState*>(&r), &Allocate, &Release);
    r.info = r.png ? png_create_info_struct(r.png) : nullptr;
    if (!r.info)
        throw std::bad_alloc();
    auto failure = [&]() {
        if (r.endedEarly)
            return CImageFiles::EndsEarly(name);
        if (r.interrupted)
            return CImageFiles::Problem(name, "interrupted");
        return CImageFiles::Problem(name, std::string("damaged PNG file (") + r.message + ")");
    };
    if (!ReadHeader(r)) {
        error = r.outOfMemory ? "not enough memory to read " + name : failure();
        return false;
    }
    const long width = long(r.width), height = long(r.height);
    if (width > CHostDocument::kMaxSide || height > CHostDocument::kMaxSide) {
        error = CImageFiles::TooLarge(name, width, height);
        return false;
    }
    const uint64_t fileRowBytes = (uint64_t(r.width) * r.bitDepth * r.fileChannels + 7) / 8;
    if ((fileRowBytes + 1) * r.height > kMaxDeflateRatio * uint64_t(source.size())) {
        error = CImageFiles::EndsEarly(name);
        return false;
    }
    if (!SetTransforms(r)) {
        error = failure();
        return false;
    }
    if (r.channels < 1 || r.channels > 4) {
        error = CImageFiles::Problem(name, "unsupported PNG layout");
        return false;
    }
    const int depth = r.bitDepth == 16 ? 16 : 8;
    // The plain layouts, which the file holds as the document wants them.
    std::vector<std::pair<size_t, size_t>> idats;
    fast = fast && r.passes == 1 && r.colourType != PNG_COLOR_TYPE_PALETTE && r.bitDepth >= 8 &&
           !png_get_valid(r.png, r.info, PNG_INFO_tRNS) && r.rowBytes == fileRowBytes &&
           PlainImageChunks(source.data(), source.size(), idats);
    // The inflated data is whole in memory, with the image data joined
    // when it comes in several chunks.
    size_t joinedBytes = 0;
    for (const auto& idat : idats)
        joinedBytes += idat.second;
    if (idats.size() < 2)
        joinedBytes = 0;
    const uint64_t inflatedBytes = (uint64_t(r.rowBytes) + 1) * r.height;
    std::string scratch;
    fast = fast && CImageFiles::FitsMemory(name, width, height, r.channels, depth, inflatedBytes + joinedBytes,
                                           options, scratch);
    const uint64_t rowsBytes =
        fast ? 0 : uint64_t(r.rowBytes) * (r.passes == 1 ? 2 * kRowsPerBatch : r.height);
    if (!fast && !CImageFiles::FitsMemory(name, width, height, r.channels, depth, rowsBytes, options, error))
        return false;

    try {
        // Every row is written before the read succeeds.
        CHostDocument read(int(width), int(height), r.channels, depth,
                           r.channels <= 2 ? CHostDocument::Mode::Grey : CHostDocument::Mode::Rgb,
                           CHostDocument::Samples::Unset);
        if (fast) {
            std::unique_ptr<uint8_t[]> joined(joinedBytes > 0 ? new uint8_t[joinedBytes] : nullptr);
            const std::unique_ptr<uint8_t[]> inflated(new uint8_t[size_t(inflatedBytes)]);
            TouchInParallel(joined.get(), joinedBytes);
            TouchInParallel(inflated.get(), size_t(inflatedBytes));
            const EFastRead result = ReadRowsFast(r, read, idats, joined, inflated.get(), size_t(inflatedBytes));
            if (result == EFastRead::NotPlain) {
                notPlain = true;
                return false;
            }
            if (result == EFastRead::Interrupted) {
                error = CImageFiles::Problem(name, "interrupted");
                return false;
            }
        } else {
            std::vector<png_byte> rows(static_cast<size_t>(rowsBytes));
            std::vector<png_bytep> rowPointers;
            if (r.passes > 1)
                for (png_uint_32 y = 0; y < r.height; ++y)
                    rowPointers.push_back(rows.data() + r.rowBytes * y);
            if (!ReadRows(r, read, rows.data(), rowPointers.data())) {
                error = r.outOfMemory ? CImageFiles::NotEnoughMemory(name, width, height) : failure();
                return false;
            }
        }
        png_charp profileName = nullptr;
        int compression = 0;
        png_bytep profile = nullptr;
        png_uint_32 profileSize = 0;
        if (png_get_iCCP(r.png, r.info, &profileName, &compression, &profile, &profileSize) && profile &&
            profileSize > 0)
            read.setIccProfile(std::vector<uint8_t>(profile, profile + profileSize));
        png_bytep exif = nullptr;
        png_uint_32 exifSize = 0;
        if (png_get_eXIf_1(r.png, r.info, &exifSize, &exif) && exif && exifSize > 0)
            read.setExif(std::vector<uint8_t>(exif, exif + exifSize));
        document = std::move(read);
    } catch (const std::bad_alloc&) {
        error = CImageFiles::NotEnoughMemory(name, width, height);
        return false;
    }
    return true;
}

} // namespace

bool CPngFile::Read(const CImageSource& source, const CImageFiles::ReadOptions& options, CHostDocument& document,
                    std::string& error)
{
    bool notPlain = false;
    const bool read = ReadPng(source, options, document, error, true, notPlain);
    if (read || !notPlain)
        return read;
    return ReadPng(source, options, document, error, false, notPlain);
}

bool CPngFile::Encode(const CHostDocument& document, int level, CImageFiles::Bytes& bytes, std::string& error)
{
    // Colour and transparency; further extra channels have no place in PNG.
    const int channels = document.colourChannels() + (document.hasAlpha() ? 1 : 0);
    CImageFiles::Bytes imageChunks;
    if (!ImageChunks(document, channels, std::clamp(level, 0, 9), imageChunks))
        throw std::bad_alloc(); // deflate fails only for want of memory
    SWriter w;
    w.out = &bytes;
    bytes.resize(imageChunks.size() + document.iccProfile().size() + document.exif().size() + kHeaderReserve);
    w.png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, static_cast<SPngState*>(&w), &OnError, &OnWarning,
                                      static_cast<SPngState*>(&w), &Allocate, &Release);
    w.info = w.png ? png_create_info_struct(w.png) : nullptr;
    if (!w.info)
        throw std::bad_alloc();
    if (!WriteImage(w, document, imageChunks)) {
        bytes = CImageFiles::Bytes();
        if (w.outOfMemory)
            throw std::bad_alloc();
        error = std::string("cannot write the PNG image (") + w.message + ")";
        return false;
    }
    bytes.resize(w.used);
    return true;
}
