#include "host/CPngFile.h"

#include "Utility/Log.h"
#include "host/CImageSource.h"
#include "host/CInterrupt.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

// libpng reports errors by a jump out of the library: the functions that
// call into it hold nothing that needs destroying, and keep their state in
// structures owned by their callers.

namespace {

// Deflate's largest ratio: one 258-byte match per two bits.
constexpr uint64_t kMaxDeflateRatio = 1032;
constexpr png_uint_32 kRowsPerInterruptCheck = 64;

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

    ~SReader()
    {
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

void ConvertRow(const SReader& r, const png_byte* in, png_uint_32 y, CHostDocument& document)
{
    const size_t offset = size_t(r.width) * y;
    for (int c = 0; c < r.channels; ++c) {
        if (r.bitDepth == 16) {
            uint16_t* out = document.channel16(c) + offset;
            for (png_uint_32 x = 0; x < r.width; ++x) {
                const size_t i = (size_t(x) * r.channels + c) * 2;
                out[x] = CHostDocument::FromFile16(static_cast<uint16_t>(in[i] << 8 | in[i + 1]));
            }
        } else {
            uint8_t* out = document.channel8(c) + offset;
            for (png_uint_32 x = 0; x < r.width; ++x)
                out[x] = in[size_t(x) * r.channels + c];
        }
    }
}

bool ReadRows(SReader& r, CHostDocument& document, png_byte* rows, png_bytep* rowPointers)
{
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    if (r.passes == 1) {
        for (png_uint_32 y = 0; y < r.height; ++y) {
            png_read_row(r.png, rows, nullptr);
            ConvertRow(r, rows, y, document);
            if (y % kRowsPerInterruptCheck == 0 && CInterrupt::Requested()) {
                r.interrupted = true;
                return false;
            }
        }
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

bool WriteImage(SWriter& w, const CHostDocument& document, png_byte* row)
{
    if (setjmp(png_jmpbuf(w.png)))
        return false;
    png_set_write_fn(w.png, &w, &WriteData, &Flush);
    // A profile libpng finds unfit for the image is left out with a warning.
    png_set_benign_errors(w.png, 1);
    // Colour and transparency; further extra channels have no place in PNG.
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
    const int width = document.width();
    for (int y = 0; y < document.height(); ++y) {
        const size_t offset = size_t(width) * y;
        for (int c = 0; c < channels; ++c) {
            if (deep) {
                const uint16_t* in = document.channel16(c) + offset;
                for (int x = 0; x < width; ++x) {
                    const size_t i = (size_t(x) * channels + c) * 2;
                    const uint16_t v = CHostDocument::ToFile16(in[x]);
                    row[i] = static_cast<png_byte>(v >> 8);
                    row[i + 1] = static_cast<png_byte>(v & 0xff);
                }
            } else {
                const uint8_t* in = document.channel8(c) + offset;
                for (int x = 0; x < width; ++x)
                    row[size_t(x) * channels + c] = in[x];
            }
        }
        png_write_row(w.png, row);
    }
    png_write_end(w.png, w.info);
    return true;
}

} // namespace

bool CPngFile::Read(const CImageSource& source, const CImageFiles::ReadOptions& options, CHostDocument& document,
                    std::string& error)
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
    const uint64_t rowsBytes = uint64_t(r.rowBytes) * (r.passes == 1 ? 1 : r.height);
    if (!CImageFiles::FitsMemory(name, width, height, r.channels, r.bitDepth == 16 ? 16 : 8, rowsBytes, options,
                                  error))
        return false;

    try {
        CHostDocument read(int(width), int(height), r.channels, r.bitDepth == 16 ? 16 : 8);
        std::vector<png_byte> rows(static_cast<size_t>(rowsBytes));
        std::vector<png_bytep> rowPointers;
        if (r.passes > 1)
            for (png_uint_32 y = 0; y < r.height; ++y)
                rowPointers.push_back(rows.data() + r.rowBytes * y);
        if (!ReadRows(r, read, rows.data(), rowPointers.data())) {
            error = r.outOfMemory ? CImageFiles::NotEnoughMemory(name, width, height) : failure();
            return false;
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

bool CPngFile::Encode(const CHostDocument& document, CImageFiles::Bytes& bytes, std::string& error)
{
    SWriter w;
    w.out = &bytes;
    bytes.resize(size_t(1) << 16);
    w.png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, static_cast<SPngState*>(&w), &OnError, &OnWarning,
                                      static_cast<SPngState*>(&w), &Allocate, &Release);
    w.info = w.png ? png_create_info_struct(w.png) : nullptr;
    if (!w.info)
        throw std::bad_alloc();
    std::vector<png_byte> row(size_t(document.width()) * document.channels() * (document.depth() == 16 ? 2 : 1));
    if (!WriteImage(w, document, row.data())) {
        bytes = CImageFiles::Bytes();
        if (w.outOfMemory)
            throw std::bad_alloc();
        error = std::string("cannot write the PNG image (") + w.message + ")";
        return false;
    }
    bytes.resize(w.used);
    return true;
}
