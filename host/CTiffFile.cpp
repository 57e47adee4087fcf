#include "host/CTiffFile.h"

#include "Utility/Log.h"
#include "host/CImageSource.h"
#include "host/CInterrupt.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// Beyond this the 32-bit offsets of a classic TIFF may not reach the end.
constexpr uint64_t kBigTiffFrom = 3500000000ull;
constexpr uint32_t kRowsPerInterruptCheck = 64;

// The file in memory, read or written through libtiff's client procedures.
struct SMemoryFile
{
    const uint8_t* data = nullptr; // reading
    CImageFiles::Bytes* out = nullptr; // writing
    uint64_t size = 0;
    uint64_t at = 0;
    // The last error libtiff reported for this file.
    std::string error;
};

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t count)
{
    auto* f = static_cast<SMemoryFile*>(handle);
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
        const uint64_t end = f->at + uint64_t(count);
        const uint64_t had = f->out->size();
        if (end > had) {
            if (end > f->out->capacity())
                f->out->reserve(std::max<uint64_t>(end, 2 * f->out->capacity()));
            f->out->resize(end);
            // A seek past the end leaves a gap; it reads as zeros.
            if (f->at > had)
                std::memset(f->out->data() + had, 0, f->at - had);
        }
        std::memcpy(f->out->data() + f->at, buffer, size_t(count));
        f->at = end;
        f->size = std::max(f->size, end);
        return count;
    } catch (const std::bad_alloc&) {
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
    const uint64_t target = base + offset;
    // A reader may not seek past the end of what it holds.
    if (f->data && target > f->size)
        return static_cast<toff_t>(-1);
    f->at = target;
    return target;
}

int CloseProc(thandle_t)
{
    return 0;
}

toff_t SizeProc(thandle_t handle)
{
    return static_cast<SMemoryFile*>(handle)->size;
}

int MapProc(thandle_t handle, void** base, toff_t* size)
{
    auto* f = static_cast<SMemoryFile*>(handle);
    if (!f->data)
        return 0;
    *base = const_cast<uint8_t*>(f->data);
    *size = f->size;
    return 1;
}

void UnmapProc(thandle_t, void*, toff_t)
{
}

int KeepError(TIFF*, void* user, const char* module, const char* format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    static_cast<SMemoryFile*>(user)->error = text;
    Log(2, "libtiff: %s: %s", module ? module : "", text);
    return 1;
}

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

std::string Damaged(const SMemoryFile& file, const char* fallback)
{
    return "damaged TIFF file (" + (file.error.empty() ? std::string(fallback) : file.error) + ")";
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
    const int passes = separate ? samples : 1;
    const uint64_t rawSize = uint64_t(lineSize) * height * uint64_t(passes);
    const uint32_t strips = TIFFNumberOfStrips(tif.get());
    uint64_t stripBytes = 0;
    for (uint32_t s = 0; s < strips; ++s) {
        const uint64_t offset = TIFFGetStrileOffset(tif.get(), s);
        const uint64_t count = TIFFGetStrileByteCount(tif.get(), s);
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
    if (!CImageFiles::FitsMemory(name, width, height, samples, bits, uint64_t(lineSize), options, error))
        return false;

    try {
        CHostDocument read(static_cast<int>(width), static_cast<int>(height), samples, bits, mode);
        std::vector<uint8_t> line(static_cast<size_t>(lineSize));
        const int perLine = separate ? 1 : samples;
        for (int pass = 0; pass < passes; ++pass)
            for (uint32_t y = 0; y < height; ++y) {
                if (y % kRowsPerInterruptCheck == 0 && CInterrupt::Requested())
                    return refuse("interrupted");
                if (TIFFReadScanline(tif.get(), line.data(), y, static_cast<uint16_t>(pass)) < 0)
                    return refuse(Damaged(file, "cannot read the TIFF image data"));
                for (int k = 0; k < perLine; ++k) {
                    const int channel = separate ? pass : k;
                    const size_t offset = size_t(width) * y;
                    if (bits == 16) {
                        uint16_t* out = read.channel16(channel) + offset;
                        const uint16_t* in = reinterpret_cast<const uint16_t*>(line.data());
                        for (uint32_t x = 0; x < width; ++x)
                            out[x] = CHostDocument::FromFile16(in[size_t(x) * perLine + k]);
                    } else {
                        uint8_t* out = read.channel8(channel) + offset;
                        for (uint32_t x = 0; x < width; ++x)
                            out[x] = line[size_t(x) * perLine + k];
                    }
                }
            }
        uint32_t profileSize = 0;
        void* profile = nullptr;
        if (TIFFGetField(tif.get(), TIFFTAG_ICCPROFILE, &profileSize, &profile) && profile && profileSize > 0) {
            const auto* bytes = static_cast<const uint8_t*>(profile);
            read.setIccProfile(std::vector<uint8_t>(bytes, bytes + profileSize));
        }
        document = std::move(read);
    } catch (const std::bad_alloc&) {
        error = CImageFiles::NotEnoughMemory(name, width, height);
        return false;
    }
    return true;
}

bool CTiffFile::Encode(const CHostDocument& document, CImageFiles::Bytes& bytes, std::string& error)
{
    const int samples = document.channels();
    const int w = document.width();
    const int h = document.height();
    const bool deep = document.depth() == 16;
    const uint64_t raw = uint64_t(w) * h * samples * (deep ? 2 : 1);
    bytes.clear();
    SMemoryFile file;
    file.out = &bytes;
    TiffPtr tif = Open(file, raw >= kBigTiffFrom ? "w8" : "w");
    if (!tif) {
        error = file.error.empty() ? "cannot create the TIFF file" : file.error;
        return false;
    }

    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    switch (document.mode()) {
    case CHostDocument::Mode::Rgb:
        photometric = PHOTOMETRIC_RGB;
        break;
    case CHostDocument::Mode::Cmyk:
        photometric = PHOTOMETRIC_SEPARATED;
        break;
    case CHostDocument::Mode::Grey:
    case CHostDocument::Mode::Multichannel:
        break;
    }
    TIFFSetField(tif.get(), TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(tif.get(), TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, uint16_t(samples));
    TIFFSetField(tif.get(), TIFFTAG_BITSPERSAMPLE, uint16_t(document.depth()));
    TIFFSetField(tif.get(), TIFFTAG_SAMPLEFORMAT, uint16_t(SAMPLEFORMAT_UINT));
    TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC, photometric);
    if (document.mode() == CHostDocument::Mode::Cmyk)
        TIFFSetField(tif.get(), TIFFTAG_INKSET, uint16_t(INKSET_CMYK));
    TIFFSetField(tif.get(), TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tif.get(), TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_LZW));
    TIFFSetField(tif.get(), TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif.get(), 0));

    // Multichannel is written as grey with unnamed extra channels.
    const int colours = document.mode() == CHostDocument::Mode::Multichannel ? 1 : document.colourChannels();
    const int extra = samples - colours;
    if (extra > 0) {
        std::vector<uint16_t> kinds(extra, EXTRASAMPLE_UNSPECIFIED);
        if (document.hasAlpha())
            kinds[0] = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif.get(), TIFFTAG_EXTRASAMPLES, uint16_t(extra), kinds.data());
    }
    const std::vector<uint8_t>& icc = document.iccProfile();
    if (!icc.empty())
        TIFFSetField(tif.get(), TIFFTAG_ICCPROFILE, uint32_t(icc.size()), icc.data());

    std::vector<uint8_t> line(static_cast<size_t>(w) * samples * (deep ? 2 : 1));
    for (int y = 0; y < h; ++y) {
        for (int c = 0; c < samples; ++c) {
            const size_t offset = size_t(w) * y;
            if (deep) {
                const uint16_t* in = document.channel16(c) + offset;
                uint16_t* out = reinterpret_cast<uint16_t*>(line.data());
                for (int x = 0; x < w; ++x)
                    out[size_t(x) * samples + c] = CHostDocument::ToFile16(in[x]);
            } else {
                const uint8_t* in = document.channel8(c) + offset;
                for (int x = 0; x < w; ++x)
                    line[size_t(x) * samples + c] = in[x];
            }
        }
        if (TIFFWriteScanline(tif.get(), line.data(), uint32_t(y), 0) < 0) {
            error = file.error.empty() ? "cannot write the TIFF image data" : file.error;
            return false;
        }
    }
    if (!TIFFFlush(tif.get())) {
        error = file.error.empty() ? "cannot finish the TIFF file" : file.error;
        return false;
    }
    tif.reset();
    bytes.resize(file.size);
    return true;
}
