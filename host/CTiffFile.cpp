/*
 * Reads and writes TIFF files held in memory, with libtiff calling back into an SMemoryFile
 * instead of a real file. Reading checks the tags, the strip table and the memory needed before it
 * allocates the image, then decodes strips in parallel or, failing that, row by row; both ways end
 * in SRowStore. Writing interleaves and compresses each strip on its own in parallel, then one
 * handle places the finished strips in order and adds the tags. A handle is used by one thread
 * only, and its SMemoryFile must stay at the same address until the handle is closed.
 */
#include "host/CTiffFile.h"

#include "Utility/Log.h"
#include "host/CImageSource.h"
#include "host/CInterrupt.h"

#include <tiffio.h>

#include <tbb/enumerable_thread_specific.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace {

// Beyond this the 32-bit offsets of a classic TIFF may not reach the end.
constexpr uint64_t kBigTiffFrom = 3500000000ull;
// Checking at every row would cost more than it gains; this many rows pass quickly enough for a
// prompt stop.
constexpr uint32_t kRowsPerInterruptCheck = 64;
// Strips of about this many bytes before compression: enough of them for
// every core, each small enough for a reader's buffer.
constexpr size_t kStripBytes = size_t(256) << 10;
// Room for the tags after the strips.
constexpr size_t kDirectoryReserve = 4096;
// Used only when neither the caller nor the document names a compression.
constexpr CHostDocument::Compression kDefaultCompression = CHostDocument::Compression::Lzw;
// Strips up to this size are decoded in parallel, a buffer of one for each
// thread; a file of larger ones is read a row at a time.
constexpr uint64_t kMaxParallelStripBytes = uint64_t(4) << 20;
// Also serves as a marker: Read compares the failure text with it to report an interruption as
// such and not as a damaged file.
const char* const kInterrupted = "interrupted";

// The file in memory, read or written through libtiff's client procedures.
struct SMemoryFile
{
    const uint8_t* data = nullptr; // reading
    CImageFiles::Bytes* out = nullptr; // writing
    // When writing, the end of the furthest byte written so far, which a seek alone does not move.
    uint64_t size = 0;
    uint64_t at = 0;
    // The last error libtiff reported for this file.
    std::string error;
};

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t count)
{
    auto* f = static_cast<SMemoryFile*>(handle);
    // At or past the end this gives 0, and a request that reaches over the end gives the bytes
    // that are left.
    if (!f->data || count < 0 || f->at >= f->size)
        return 0;
    const uint64_t n = std::min<uint64_t>(uint64_t(count), f->size - f->at);
    std::memcpy(buffer, f->data + f->at, n);
    f->at += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t WriteProc(thandle_t handle, void* buffer, tmsize_t count)
{
    auto* f = static_cast<SMemoryFile*>(handle);
    if (!f->out || count < 0)
        return -1;
    try {
        // The position may lie before the end: libtiff goes back to fill in offsets, and such a
        // write replaces bytes in place.
        const uint64_t end = f->at + uint64_t(count);
        const uint64_t had = f->out->size();
        if (end > had) {
            // Doubling keeps the number of copies small: with a capacity of 1000 and an end of
            // 1001, room for 2000 is made.
            if (end > f->out->capacity())
                f->out->reserve(std::max<uint64_t>(end, 2 * f->out->capacity()));
            f->out->resize(end);
            // A seek past the end leaves a gap; it reads as zeros.
            if (f->at > had)
                std::memset(f->out->data() + had, 0, f->at - had);
        }
        std::memcpy(f->out->data() + f->at, buffer, size_t(count));
        f->at = end;
        // The larger of the two, so that going back to patch earlier bytes does not shorten the
        // file.
        f->size = std::max(f->size, end);
        return count;
    } catch (const std::bad_alloc&) {
        // The exception must not travel through libtiff's C code, so it becomes a failed write.
        return -1;
    }
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence)
{
    auto* f = static_cast<SMemoryFile*>(handle);
    uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = f->at;
    else if (whence == SEEK_END)
        base = f->size;
    // toff_t is unsigned, so a step back arrives as a huge number and the sum wraps to the right
    // place: -8 from an end of 100 gives 92.
    const uint64_t target = base + offset;
    // A reader may not seek past the end of what it holds.
    if (f->data && target > f->size)
        return static_cast<toff_t>(-1);
    f->at = target;
    return target;
}

int CloseProc(thandle_t)
{
    // The memory belongs to the caller, so closing has nothing to release.
    return 0;
}

toff_t SizeProc(thandle_t handle)
{
    return static_cast<SMemoryFile*>(handle)->size;
}

int MapProc(thandle_t handle, void** base, toff_t* size)
{
    auto* f = static_cast<SMemoryFile*>(handle);
    // Only a file being read can be mapped; libtiff then takes bytes straight from the buffer. For
    // a written one the 0 makes it use the read and write procedures.
    if (!f->data)
        return 0;
    *base = const_cast<uint8_t*>(f->data);
    *size = f->size;
    return 1;
}

void UnmapProc(thandle_t, void*, toff_t)
{
}

// Each error replaces the one before. The text is cut to 511 characters, and returning 1 tells
// libtiff that the error is dealt with, so its global handler is not called.
int KeepError(TIFF*, void* user, const char* module, const char* format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    static_cast<SMemoryFile*>(user)->error = text;
    Log(2, "libtiff: %s: %s", module ? module : "", text);
    return 1;
}

// Warnings go to the log only and never into an error text, so a file that merely causes warnings
// still reads.
int LogWarning(TIFF*, void*, const char* module, const char* format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    Log(3, "libtiff: %s: %s", module ? module : "", text);
    return 1;
}

using TiffPtr = std::unique_ptr<TIFF, void (*)(TIFF*)>;

TiffPtr Open(SMemoryFile& file, const char* mode)
{
    // The options are needed only during the open call and can be freed right after it. If the
    // open fails the pointer is null, the reason is in file.error, and TIFFClose is not called.
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, &KeepError, &file);
    TIFFOpenOptionsSetWarningHandlerExtR(options, &LogWarning, &file);
    TIFF* tif = TIFFClientOpenExt("image", mode, &file, &ReadProc, &WriteProc, &SeekProc, &CloseProc, &SizeProc,
                                  &MapProc, &UnmapProc, options);
    TIFFOpenOptionsFree(options);
    return TiffPtr(tif, &TIFFClose);
}

// How many times its size a strip of this compression can grow when
// decoded, generously: what a file's strips can hold at most.
uint64_t MaxExpansion(uint16_t compression)
{
    // Read multiplies the stored bytes by this to refuse a truncated file early. 1000 bytes of LZW
    // count for at most 2048000, so an image of 3000000 bytes is refused. Too large a factor only
    // lets the decoder find the damage later; too small a one would turn good files away.
    switch (compression) {
    case COMPRESSION_NONE:
        return 1;
    case COMPRESSION_PACKBITS:
        return 64;
    case COMPRESSION_LZW:
        return 2048;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
        return 1100;
    default:
        return 65536;
    }
}

// Prefers libtiff's own message; the fallback is for failures it did not explain.
std::string Damaged(const SMemoryFile& file, const char* fallback)
{
    return "damaged TIFF file (" + (file.error.empty() ? std::string(fallback) : file.error) + ")";
}

// What the strips of a file share, set alike on the file and on the
// scratch files that compress its strips.
struct STiffLayout
{
    uint32_t width = 0;
    uint16_t samples = 1;
    uint16_t bits = 8;
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    uint16_t compression = COMPRESSION_NONE;
    uint16_t predictor = PREDICTOR_NONE;
    // One entry for each channel beyond the colours, in channel order.
    std::vector<uint16_t> extraKinds;
};

// Height and rows per strip are separate from the layout because a scratch file holds one strip
// only and gives the strip's rows for both. Everything in the layout affects how a strip is
// decoded and must be the same in both files.
void SetLayout(TIFF* tif, const STiffLayout& layout, uint32_t height, uint32_t stripRows)
{
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, layout.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, layout.samples);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, layout.bits);
    // TIFFSetField takes variable arguments, so constants are cast to the type that libtiff reads
    // for the tag.
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, uint16_t(SAMPLEFORMAT_UINT));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, layout.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, layout.compression);
    // The predictor tag belongs to the codec and is known only once the compression is set, so it
    // has to follow it.
    if (layout.predictor != PREDICTOR_NONE)
        TIFFSetField(tif, TIFFTAG_PREDICTOR, layout.predictor);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, stripRows);
    // Comes after the samples per pixel, against which libtiff checks the count.
    if (!layout.extraKinds.empty())
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(layout.extraKinds.size()), layout.extraKinds.data());
}

// One row of the document as the file has it: samples interleaved, 16-bit
// ones in the file's scale.
void Interleave(const CHostDocument& document, uint32_t y, uint8_t* line)
{
    const int samples = document.channels();
    const int w = document.width();
    const size_t offset = size_t(w) * y;
    // One channel at a time: with 3 channels, pixel 2 of channel 1 goes to sample 2 * 3 + 1 = 7.
    for (int c = 0; c < samples; ++c) {
        if (document.depth() == 16) {
            const uint16_t* in = document.channel16(c) + offset;
            // Written in the machine's byte order, which is also the order of the files that Open
            // creates here, so uncompressed strips need no swapping.
            uint16_t* out = reinterpret_cast<uint16_t*>(line);
            for (int x = 0; x < w; ++x)
                out[size_t(x) * samples + c] = CHostDocument::ToFile16(in[x]);
        } else {
            const uint8_t* in = document.channel8(c) + offset;
            for (int x = 0; x < w; ++x)
                line[size_t(x) * samples + c] = in[x];
        }
    }
}

// The strip compressed by libtiff's own codec, through a file of this one
// strip in memory (libtiff's codecs work on a file, and one file is not to
// be shared between threads).
bool CompressStrip(const STiffLayout& layout, uint32_t rows, std::vector<uint8_t>& lines,
                   CImageFiles::Bytes& strip, std::string& error)
{
    CImageFiles::Bytes scratch;
    scratch.reserve(lines.size() / 2 + kDirectoryReserve);
    // Declared before the handle and so destroyed after it: closing the handle may still write to
    // the file and to scratch.
    SMemoryFile file;
    file.out = &scratch;
    TiffPtr tif = Open(file, "w");
    if (!tif) {
        error = file.error.empty() ? "cannot create the TIFF file" : file.error;
        return false;
    }
    // Height and rows per strip are alike, so strip 0 is the whole scratch file.
    SetLayout(tif.get(), layout, rows, rows);
    // The codec may change the data in place (the predictor does).
    if (TIFFWriteEncodedStrip(tif.get(), 0, lines.data(), tmsize_t(lines.size())) < 0) {
        error = file.error.empty() ? "cannot compress the TIFF image data" : file.error;
        return false;
    }
    // libtiff has placed the compressed bytes by now, so the strip can be found without finishing
    // the scratch file.
    const uint64_t offset = TIFFGetStrileOffset(tif.get(), 0);
    const uint64_t count = TIFFGetStrileByteCount(tif.get(), 0);
    if (count == 0 || offset + count > scratch.size()) {
        error = "cannot compress the TIFF image data";
        return false;
    }
    // Only the strip's bytes are kept; the scratch header is dropped with the rest.
    strip.assign(scratch.begin() + ptrdiff_t(offset), scratch.begin() + ptrdiff_t(offset + count));
    return true;
}

// Rows of the file into the document's channels.
struct SRowStore
{
    CHostDocument* document;
    int perLine;   // samples in a row of the file
    bool separate; // a row holds one channel, the pass's

    void row(const uint8_t* line, uint32_t y, int pass) const
    {
        const uint32_t width = uint32_t(document->width());
        const size_t offset = size_t(width) * y;
        // With separate planes perLine is 1 and the pass chooses the channel; otherwise the row
        // holds all channels and k does.
        for (int k = 0; k < perLine; ++k) {
            const int channel = separate ? pass : k;
            if (document->depth() == 16) {
                uint16_t* out = document->channel16(channel) + offset;
                // libtiff has already brought the samples to the machine's byte order.
                const uint16_t* in = reinterpret_cast<const uint16_t*>(line);
                for (uint32_t x = 0; x < width; ++x)
                    out[x] = CHostDocument::FromFile16(in[size_t(x) * perLine + k]);
            } else {
                uint8_t* out = document->channel8(channel) + offset;
                for (uint32_t x = 0; x < width; ++x)
                    out[x] = line[size_t(x) * perLine + k];
            }
        }
    }
};

// The strips decoded on the thread pool, each thread through its own
// handle on the file in memory (a handle is not to be shared between
// threads). False with the first failure's reason in file.error.
bool ReadStrips(SMemoryFile& file, TIFF* tif, uint32_t height, uint64_t lineSize, const SRowStore& store)
{
    uint32_t rowsPerStrip = height;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    // A file without this tag gets libtiff's huge default, meaning one strip, which becomes the
    // image height; a 0 becomes 1, as the value is divided by below.
    rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, height);
    // Rounded up: 1000 rows in strips of 64 make (1000 + 63) / 64 = 16 strips, the last with 40
    // rows.
    const uint32_t stripsPerPass = (height + rowsPerStrip - 1) / rowsPerStrip;
    const uint32_t strips = TIFFNumberOfStrips(tif);
    const tmsize_t stripSize = TIFFStripSize(tif);
    struct SHandle
    {
        // Declared before the handle that points to it, so that it is destroyed after the handle
        // is closed.
        SMemoryFile file;
        TiffPtr tif{nullptr, &TIFFClose};
        std::vector<uint8_t> strip;
    };
    tbb::enumerable_thread_specific<SHandle> handles;
    std::mutex failureMutex;
    std::atomic<bool> failed{false};
    // Only the first failure is kept. The flag also makes the strips not yet begun return at once.
    auto fail = [&](const std::string& reason) {
        std::lock_guard<std::mutex> lock(failureMutex);
        if (!failed.exchange(true))
            file.error = reason;
    };
    tbb::parallel_for(uint32_t(0), strips, [&](uint32_t s) {
        if (failed)
            return;
        if (CInterrupt::Requested()) {
            fail(kInterrupted);
            return;
        }
        SHandle& h = handles.local();
        // Opened at a thread's first strip and used again for its later ones, so the tags are
        // parsed once per thread and not once per strip.
        if (!h.tif) {
            h.file.data = file.data;
            h.file.size = file.size;
            h.tif = Open(h.file, "r");
            if (!h.tif) {
                fail(h.file.error);
                return;
            }
            h.strip.resize(size_t(stripSize));
        }
        // With separate planes the strips of channel 0 come first, then those of channel 1. At 16
        // strips of 64 rows per plane, strip 35 is in pass 2, where it is strip 3 and starts at
        // row 192.
        const int pass = int(s / stripsPerPass);
        const uint32_t first = (s % stripsPerPass) * rowsPerStrip;
        const uint32_t rows = std::min(rowsPerStrip, height - first);
        // The last strip of a pass asks for its real rows only. Fewer decoded bytes than this
        // count as a failure, so no stale buffer contents reach the document.
        const tmsize_t wanted = tmsize_t(lineSize * rows);
        if (TIFFReadEncodedStrip(h.tif.get(), s, h.strip.data(), wanted) < wanted) {
            fail(h.file.error);
            return;
        }
        for (uint32_t r = 0; r < rows; ++r)
            store.row(h.strip.data() + lineSize * r, first + r, pass);
    });
    // All tasks have ended here, so the caller can read file.error without the lock.
    return !failed;
}

} // namespace

bool CTiffFile::Read(const CImageSource& source, const CImageFiles::ReadOptions& options, CHostDocument& document,
                     std::string& error)
{
    const std::string& name = source.name();
    SMemoryFile file;
    file.data = source.data();
    file.size = source.size();
    TiffPtr tif = Open(file, "r");
    if (!tif) {
        error = CImageFiles::Problem(name, Damaged(file, "cannot open the TIFF file"));
        return false;
    }
    // The values set here stay when a tag is absent, so a file without a width or height is
    // refused below as empty.
    uint32_t width = 0, height = 0;
    uint16_t samples = 1, bits = 1, photometric = 0, planar = PLANARCONFIG_CONTIG, sampleFormat = SAMPLEFORMAT_UINT;
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_COMPRESSION, &compression);
    auto refuse = [&](const std::string& reason) {
        error = CImageFiles::Problem(name, reason);
        return false;
    };
    // This tag has no default, and without it the samples cannot be interpreted.
    if (!TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric))
        return refuse("the TIFF file does not say its colour model");
    if (width < 1 || height < 1)
        return refuse("the TIFF image is empty");
    if (width > uint32_t(CHostDocument::kMaxSide) || height > uint32_t(CHostDocument::kMaxSide)) {
        error = CImageFiles::TooLarge(name, width, height);
        return false;
    }
    if (bits != 8 && bits != 16)
        return refuse("unsupported depth: " + std::to_string(bits) + " bits per sample (8 or 16 are supported)");
    if (sampleFormat != SAMPLEFORMAT_UINT)
        return refuse("unsupported TIFF samples: only unsigned integers are supported");
    // All that follows counts in strips and rows, which a tiled file does not have.
    if (TIFFIsTiled(tif.get()))
        return refuse("tiled TIFF files are not supported");

    CHostDocument::Mode mode;
    int colours;
    switch (photometric) {
    case PHOTOMETRIC_MINISBLACK: {
        // Grey with transparency says so; other extra channels make it multichannel.
        uint16_t extraCount = 0;
        uint16_t* extraKinds = nullptr;
        TIFFGetFieldDefaulted(tif.get(), TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds);
        const bool alpha = extraCount > 0 && extraKinds &&
                           (extraKinds[0] == EXTRASAMPLE_ASSOCALPHA || extraKinds[0] == EXTRASAMPLE_UNASSALPHA);
        // Only the first extra channel decides. Two samples with an unnamed second one become
        // Multichannel; with the second marked as alpha they are Grey.
        mode = samples == 1 || alpha ? CHostDocument::Mode::Grey : CHostDocument::Mode::Multichannel;
        colours = 1;
        break;
    }
    case PHOTOMETRIC_RGB:
        mode = CHostDocument::Mode::Rgb;
        colours = 3;
        break;
    case PHOTOMETRIC_SEPARATED: {
        uint16_t inkSet = INKSET_CMYK;
        TIFFGetFieldDefaulted(tif.get(), TIFFTAG_INKSET, &inkSet);
        if (inkSet != INKSET_CMYK)
            return refuse("unsupported TIFF colour model: separated inks other than CMYK");
        mode = CHostDocument::Mode::Cmyk;
        colours = 4;
        break;
    }
    default:
        return refuse("unsupported TIFF colour model (photometric " + std::to_string(photometric) +
                      "; grey, RGB and CMYK are supported)");
    }
    // More samples than colours are fine and become extra channels; fewer would leave a colour
    // without data.
    if (samples < colours)
        return refuse("the TIFF file has too few samples per pixel for its colour model");
    if (samples > CImageFiles::kMaxChannels)
        return refuse("the TIFF image has " + std::to_string(samples) + " channels; at most " +
                      std::to_string(CImageFiles::kMaxChannels) + " are supported");

    // What the strips can hold, before anything of the image's size exists:
    // each must lie inside the file, and together they must be able to
    // decode to the whole image.
    const tmsize_t lineSize = TIFFScanlineSize(tif.get());
    if (lineSize <= 0)
        return refuse(Damaged(file, "no image rows"));
    const bool separate = planar == PLANARCONFIG_SEPARATE;
    // With separate planes a row holds one channel, so it takes a pass for each. 100 by 50 pixels
    // of 8-bit RGB come to 15000 bytes either way: 300 * 50 * 1 or 100 * 50 * 3.
    const int passes = separate ? samples : 1;
    const uint64_t rawSize = uint64_t(lineSize) * height * uint64_t(passes);
    const uint32_t strips = TIFFNumberOfStrips(tif.get());
    uint64_t stripBytes = 0;
    for (uint32_t s = 0; s < strips; ++s) {
        const uint64_t offset = TIFFGetStrileOffset(tif.get(), s);
        const uint64_t count = TIFFGetStrileByteCount(tif.get(), s);
        // The offset is tested first, so the subtraction cannot wrap, as adding offset and count
        // could for values from a damaged file.
        if (count == 0 || offset > file.size || count > file.size - offset) {
            error = CImageFiles::EndsEarly(name);
            return false;
        }
        stripBytes += count;
    }
    if (strips == 0 || stripBytes * MaxExpansion(compression) < rawSize) {
        error = CImageFiles::EndsEarly(name);
        return false;
    }
    // A strip buffer for each thread that decodes strips; where the memory
    // cannot hold them, the strips are decoded one after the other.
    const tmsize_t stripSize = TIFFStripSize(tif.get());
    // A single strip gains nothing from threads, and large ones would need a large buffer for
    // each.
    bool parallel = strips > 1 && stripSize > 0 && uint64_t(stripSize) <= kMaxParallelStripBytes;
    // No more buffers than strips or threads: 100 strips of 256 KiB on 8 threads need 2 MiB.
    const uint64_t stripBuffers =
        parallel ? std::min<uint64_t>(strips, uint64_t(tbb::info::default_concurrency())) * uint64_t(stripSize) : 0;
    // Not shown to the user: when the buffers do not fit, the reader tries again with a single
    // row, and only that check's message counts.
    std::string parallelError;
    if (parallel &&
        !CImageFiles::FitsMemory(name, width, height, samples, bits, uint64_t(lineSize) + stripBuffers, options,
                                 parallelError))
        parallel = false;
    if (!parallel && !CImageFiles::FitsMemory(name, width, height, samples, bits, uint64_t(lineSize), options, error))
        return false;

    try {
        CHostDocument read(static_cast<int>(width), static_cast<int>(height), samples, bits, mode);
        // Points at `read`, not at the caller's document, which stays untouched if a strip or row
        // fails.
        SRowStore store{&read, separate ? 1 : samples, separate};
        if (parallel) {
            if (!ReadStrips(file, tif.get(), uint32_t(height), uint64_t(lineSize), store))
                return refuse(file.error == kInterrupted ? std::string(kInterrupted)
                                                         : Damaged(file, "cannot read the TIFF image data"));
        } else {
            std::vector<uint8_t> line(static_cast<size_t>(lineSize));
            for (int pass = 0; pass < passes; ++pass)
                for (uint32_t y = 0; y < height; ++y) {
                    // Also true for row 0, so each pass begins with a check.
                    if (y % kRowsPerInterruptCheck == 0 && CInterrupt::Requested())
                        return refuse(kInterrupted);
                    // Rows are asked for in rising order within a pass, as a compressed strip can
                    // only be decoded from its start.
                    if (TIFFReadScanline(tif.get(), line.data(), y, static_cast<uint16_t>(pass)) < 0)
                        return refuse(Damaged(file, "cannot read the TIFF image data"));
                    store.row(line.data(), y, pass);
                }
        }
        uint32_t profileSize = 0;
        void* profile = nullptr;
        // The profile's memory belongs to libtiff and goes when the handle closes, so it is copied
        // into the document.
        if (TIFFGetField(tif.get(), TIFFTAG_ICCPROFILE, &profileSize, &profile) && profile && profileSize > 0) {
            const auto* bytes = static_cast<const uint8_t*>(profile);
            read.setIccProfile(std::vector<uint8_t>(bytes, bytes + profileSize));
        }
        // Remembered so that Encode, when told no compression, writes the file as it was read.
        read.setFileCompression(compression == COMPRESSION_NONE ? CHostDocument::Compression::None
                                : compression == COMPRESSION_LZW ? CHostDocument::Compression::Lzw
                                : compression == COMPRESSION_ADOBE_DEFLATE || compression == COMPRESSION_DEFLATE
                                    ? CHostDocument::Compression::Deflate
                                    : CHostDocument::Compression::Unknown);
        document = std::move(read);
    } catch (const std::bad_alloc&) {
        error = CImageFiles::NotEnoughMemory(name, width, height);
        return false;
    }
    return true;
}

bool CTiffFile::Encode(const CHostDocument& document, CHostDocument::Compression compression,
                       CImageFiles::Bytes& bytes, std::string& error)
{
    const int samples = document.channels();
    const int w = document.width();
    const int h = document.height();
    const bool deep = document.depth() == 16;
    const size_t lineBytes = size_t(w) * samples * (deep ? 2 : 1);
    const uint64_t raw = uint64_t(lineBytes) * h;
    // The caller's choice comes first, then the one the document was read with, then the default.
    if (compression == CHostDocument::Compression::Unknown)
        compression = document.fileCompression();
    if (compression == CHostDocument::Compression::Unknown)
        compression = kDefaultCompression;

    STiffLayout layout;
    layout.width = uint32_t(w);
    layout.samples = uint16_t(samples);
    layout.bits = uint16_t(document.depth());
    switch (document.mode()) {
    case CHostDocument::Mode::Rgb:
        layout.photometric = PHOTOMETRIC_RGB;
        break;
    case CHostDocument::Mode::Cmyk:
        layout.photometric = PHOTOMETRIC_SEPARATED;
        break;
    case CHostDocument::Mode::Grey:
    case CHostDocument::Mode::Multichannel:
        break;
    }
    layout.compression = compression == CHostDocument::Compression::Lzw       ? COMPRESSION_LZW
                         : compression == CHostDocument::Compression::Deflate ? COMPRESSION_ADOBE_DEFLATE
                                                                              : COMPRESSION_NONE;
    // Photos compress far better as differences of neighbours.
    layout.predictor = layout.compression == COMPRESSION_NONE ? PREDICTOR_NONE : PREDICTOR_HORIZONTAL;
    // Multichannel is written as grey with unnamed extra channels.
    const int colours = document.mode() == CHostDocument::Mode::Multichannel ? 1 : document.colourChannels();
    // For RGB with alpha this is 4 - 3 = 1 entry; for a plain RGB image there are none and the tag
    // is not written.
    layout.extraKinds.assign(size_t(samples - colours), EXTRASAMPLE_UNSPECIFIED);
    // Alpha is the first channel after the colours, and the first entry is the one Read looks at
    // to recognise it.
    if (!layout.extraKinds.empty() && document.hasAlpha())
        layout.extraKinds[0] = EXTRASAMPLE_UNASSALPHA;
    // Rows of 12000 bytes give 262144 / 12000 = 21 rows a strip, and 3000 of them make 143 strips.
    // A row longer than the target gives a strip of one row.
    const uint32_t stripRows = uint32_t(std::clamp<size_t>(kStripBytes / lineBytes, 1, size_t(h)));
    const uint32_t stripCount = (uint32_t(h) + stripRows - 1) / stripRows;

    // Each strip is made and compressed on its own, so the file is the same
    // for any number of threads; libtiff then only places them.
    std::vector<CImageFiles::Bytes> strips(stripCount);
    // Each task writes only its own slots of the two vectors, so they need no lock; only the flag
    // is shared.
    std::vector<std::string> failures(stripCount);
    std::atomic<bool> failed{false};
    tbb::parallel_for(uint32_t(0), stripCount, [&](uint32_t s) {
        if (failed)
            return;
        const uint32_t first = s * stripRows;
        const uint32_t rows = std::min(stripRows, uint32_t(h) - first);
        std::vector<uint8_t> lines(lineBytes * rows);
        for (uint32_t r = 0; r < rows; ++r)
            Interleave(document, first + r, lines.data() + lineBytes * r);
        if (layout.compression == COMPRESSION_NONE) {
            // Uncompressed rows are already what the file holds, so no scratch file is needed.
            strips[s].assign(lines.begin(), lines.end());
            return;
        }
        if (!CompressStrip(layout, rows, lines, strips[s], failures[s]))
            failed = true;
    });
    if (failed) {
        // The first failure in strip order, whichever thread hit it first. CompressStrip sets a
        // reason whenever it fails, so one is found.
        for (const std::string& failure : failures)
            if (!failure.empty()) {
                error = failure;
                break;
            }
        return false;
    }

    bytes.clear();
    uint64_t total = 0;
    for (const CImageFiles::Bytes& strip : strips)
        total += strip.size();
    // Reserved for the whole file at once, so that placing the strips does not copy the buffer as
    // it grows.
    bytes.reserve(size_t(total) + kDirectoryReserve + document.iccProfile().size());
    SMemoryFile file;
    file.out = &bytes;
    // The larger of the two sizes, since data that does not compress can grow beyond its raw size.
    TiffPtr tif = Open(file, std::max(raw, total) >= kBigTiffFrom ? "w8" : "w");
    if (!tif) {
        error = file.error.empty() ? "cannot create the TIFF file" : file.error;
        return false;
    }
    // The tags must be set before the first strip is written, and with the same layout the strips
    // were compressed with.
    SetLayout(tif.get(), layout, uint32_t(h), stripRows);
    // Not in SetLayout, because it says nothing about how a strip is compressed and the scratch
    // files can do without it.
    if (document.mode() == CHostDocument::Mode::Cmyk)
        TIFFSetField(tif.get(), TIFFTAG_INKSET, uint16_t(INKSET_CMYK));
    const std::vector<uint8_t>& icc = document.iccProfile();
    if (!icc.empty())
        TIFFSetField(tif.get(), TIFFTAG_ICCPROFILE, uint32_t(icc.size()), icc.data());
    for (uint32_t s = 0; s < stripCount; ++s) {
        CImageFiles::Bytes& strip = strips[s];
        // The bytes go in as they are, with no second compression. Strips are written in order, so
        // the file's layout does not depend on which one was finished first.
        if (TIFFWriteRawStrip(tif.get(), s, strip.data(), tmsize_t(strip.size())) < 0) {
            error = file.error.empty() ? "cannot write the TIFF image data" : file.error;
            return false;
        }
        // Frees the strip once it is in the file, so that the compressed data is not held twice
        // until the end.
        strip = CImageFiles::Bytes();
    }
    // Writes the tags while a failure can still be reported; TIFFClose returns nothing.
    if (!TIFFFlush(tif.get())) {
        error = file.error.empty() ? "cannot finish the TIFF file" : file.error;
        return false;
    }
    // Closed before the final size is taken, because closing may still write through the handle
    // into `bytes`.
    tif.reset();
    bytes.resize(file.size);
    return true;
}
