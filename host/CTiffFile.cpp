#include "host/CTiffFile.h"

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// libtiff reports through process-wide handlers; the last error of this
// thread is what a failed call returns.
thread_local std::string tLastTiffError;

void KeepTiffError(const char* module, const char* format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    tLastTiffError = text;
}

void IgnoreTiffWarning(const char*, const char*, va_list)
{
}

void InstallHandlers()
{
    TIFFSetErrorHandler(&KeepTiffError);
    TIFFSetWarningHandler(&IgnoreTiffWarning);
    tLastTiffError.clear();
}

std::string TiffError(const char* fallback)
{
    return tLastTiffError.empty() ? std::string(fallback) : tLastTiffError;
}

using TiffPtr = std::unique_ptr<TIFF, void (*)(TIFF*)>;

// Beyond this the 32-bit offsets of a classic TIFF may not reach the end.
constexpr uint64_t kBigTiffFrom = 3500000000ull;

} // namespace

bool CTiffFile::Read(const std::string& path, CHostDocument& document, std::string& error)
{
    InstallHandlers();
    TiffPtr tif(TIFFOpen(path.c_str(), "r"), &TIFFClose);
    if (!tif) {
        error = TiffError("cannot open the TIFF file");
        return false;
    }
    uint32_t width = 0, height = 0;
    uint16_t samples = 1, bits = 1, photometric = 0, planar = PLANARCONFIG_CONTIG, sampleFormat = SAMPLEFORMAT_UINT;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    if (!TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric)) {
        error = "the TIFF file does not say its colour model";
        return false;
    }
    if (width < 1 || height < 1) {
        error = "the TIFF image is empty";
        return false;
    }
    if (width > uint32_t(CHostDocument::kMaxSide) || height > uint32_t(CHostDocument::kMaxSide)) {
        error = "image of " + std::to_string(width) + "x" + std::to_string(height) + " is larger than "
                + std::to_string(CHostDocument::kMaxSide) + " pixels on a side";
        return false;
    }
    if (bits != 8 && bits != 16) {
        error = "unsupported depth: " + std::to_string(bits) + " bits per sample (8 or 16 are supported)";
        return false;
    }
    if (sampleFormat != SAMPLEFORMAT_UINT) {
        error = "unsupported TIFF samples: only unsigned integers are supported";
        return false;
    }
    if (TIFFIsTiled(tif.get())) {
        error = "tiled TIFF files are not supported";
        return false;
    }

    CHostDocument::Mode mode;
    int colours;
    switch (photometric) {
    case PHOTOMETRIC_MINISBLACK: {
        // Grey with transparency says so; other extra channels make it multichannel.
        uint16_t extraCount = 0;
        uint16_t* extraKinds = nullptr;
        TIFFGetFieldDefaulted(tif.get(), TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds);
        const bool alpha = extraCount > 0 && extraKinds
                           && (extraKinds[0] == EXTRASAMPLE_ASSOCALPHA || extraKinds[0] == EXTRASAMPLE_UNASSALPHA);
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
        if (inkSet != INKSET_CMYK) {
            error = "unsupported TIFF colour model: separated inks other than CMYK";
            return false;
        }
        mode = CHostDocument::Mode::Cmyk;
        colours = 4;
        break;
    }
    default:
        error = "unsupported TIFF colour model (photometric " + std::to_string(photometric)
                + "; grey, RGB and CMYK are supported)";
        return false;
    }
    if (samples < colours) {
        error = "the TIFF file has too few samples per pixel for its colour model";
        return false;
    }

    CHostDocument read(static_cast<int>(width), static_cast<int>(height), samples, bits, mode);
    const tmsize_t lineSize = TIFFScanlineSize(tif.get());
    std::vector<uint8_t> line(static_cast<size_t>(lineSize));
    const bool separate = planar == PLANARCONFIG_SEPARATE;
    const int perLine = separate ? 1 : samples;
    const int passes = separate ? samples : 1;
    for (int pass = 0; pass < passes; ++pass)
        for (uint32_t y = 0; y < height; ++y) {
            if (TIFFReadScanline(tif.get(), line.data(), y, static_cast<uint16_t>(pass)) < 0) {
                error = TiffError("cannot read the TIFF image data");
                return false;
            }
            for (uint32_t x = 0; x < width; ++x)
                for (int k = 0; k < perLine; ++k) {
                    const size_t i = static_cast<size_t>(x) * perLine + k;
                    const uint16_t v =
                        bits == 16 ? CHostDocument::FromFile16(reinterpret_cast<const uint16_t*>(line.data())[i])
                                   : line[i];
                    read.setSample(separate ? pass : k, static_cast<int>(x), static_cast<int>(y), v);
                }
        }

    uint32_t profileSize = 0;
    void* profile = nullptr;
    if (TIFFGetField(tif.get(), TIFFTAG_ICCPROFILE, &profileSize, &profile) && profile && profileSize > 0) {
        const auto* bytes = static_cast<const uint8_t*>(profile);
        read.setIccProfile(std::vector<uint8_t>(bytes, bytes + profileSize));
    }
    document = std::move(read);
    return true;
}

bool CTiffFile::Write(const CHostDocument& document, const std::string& path, std::string& error)
{
    InstallHandlers();
    const int samples = document.channels();
    const int w = document.width();
    const int h = document.height();
    const bool deep = document.depth() == 16;
    const uint64_t bytes = uint64_t(w) * h * samples * (deep ? 2 : 1);
    TiffPtr tif(TIFFOpen(path.c_str(), bytes >= kBigTiffFrom ? "w8" : "w"), &TIFFClose);
    if (!tif) {
        error = TiffError("cannot create the TIFF file");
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
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < samples; ++c) {
                const size_t i = static_cast<size_t>(x) * samples + c;
                const uint16_t v = document.sample(c, x, y);
                if (deep)
                    reinterpret_cast<uint16_t*>(line.data())[i] = CHostDocument::ToFile16(v);
                else
                    line[i] = static_cast<uint8_t>(v);
            }
        if (TIFFWriteScanline(tif.get(), line.data(), uint32_t(y), 0) < 0) {
            error = TiffError("cannot write the TIFF image data");
            return false;
        }
    }
    if (!TIFFFlush(tif.get())) {
        error = TiffError("cannot finish the TIFF file");
        return false;
    }
    return true;
}
