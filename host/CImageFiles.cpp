#include "host/CImageFiles.h"

#include "host/CPnmFile.h"
#include "host/CQtImageFile.h"
#include "host/CTiffFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

std::string LowerExtension(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

bool StartsWith(const unsigned char* bytes, size_t size, const char* magic, size_t magicSize)
{
    return size >= magicSize && std::memcmp(bytes, magic, magicSize) == 0;
}

} // namespace

CImageFiles::Format CImageFiles::FormatOfPath(const std::string& path)
{
    const std::string ext = LowerExtension(path);
    if (ext == "png")
        return Format::Png;
    if (ext == "jpg" || ext == "jpeg")
        return Format::Jpeg;
    if (ext == "tif" || ext == "tiff")
        return Format::Tiff;
    if (ext == "ppm")
        return Format::Ppm;
    if (ext == "pgm")
        return Format::Pgm;
    return Format::Unknown;
}

const char* CImageFiles::FormatName(Format format)
{
    switch (format) {
    case Format::Png:
        return "PNG";
    case Format::Jpeg:
        return "JPEG";
    case Format::Tiff:
        return "TIFF";
    case Format::Ppm:
        return "PPM";
    case Format::Pgm:
        return "PGM";
    case Format::Unknown:
        break;
    }
    return "unknown";
}

bool CImageFiles::Read(const std::string& path, CHostDocument& document, std::string& error)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        error = "is a folder, not an image file";
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = std::strerror(errno);
        return false;
    }
    unsigned char magic[8] = {};
    const size_t got = std::fread(magic, 1, sizeof magic, file);
    std::fclose(file);

    if (StartsWith(magic, got, "\x89PNG\r\n\x1a\n", 8))
        return CQtImageFile::Read(path, Format::Png, document, error);
    if (StartsWith(magic, got, "\xff\xd8\xff", 3))
        return CQtImageFile::Read(path, Format::Jpeg, document, error);
    if (StartsWith(magic, got, "II*\0", 4) || StartsWith(magic, got, "MM\0*", 4) || StartsWith(magic, got, "II+\0", 4)
        || StartsWith(magic, got, "MM\0+", 4))
        return CTiffFile::Read(path, document, error);
    if (got >= 2 && magic[0] == 'P' && magic[1] >= '1' && magic[1] <= '7')
        return CPnmFile::Read(path, document, error);
    error = "not an image format this host reads (PNG, JPEG, TIFF, PGM, PPM)";
    return false;
}

bool CImageFiles::CanWrite(const CHostDocument& document, Format format, std::string& error)
{
    const CHostDocument::Mode mode = document.mode();
    const bool greyOrRgb = mode == CHostDocument::Mode::Grey || mode == CHostDocument::Mode::Rgb;
    switch (format) {
    case Format::Tiff:
        return true;
    case Format::Png:
    case Format::Jpeg:
    case Format::Ppm:
        if (greyOrRgb)
            return true;
        break;
    case Format::Pgm:
        if (mode == CHostDocument::Mode::Grey)
            return true;
        error = std::string("a ") + CHostDocument::ModeName(mode) + " image cannot be written as PGM (grey only)";
        return false;
    case Format::Unknown:
        error = "unknown output format (use .png, .jpg, .jpeg, .tif, .tiff, .ppm or .pgm)";
        return false;
    }
    error = std::string("a ") + CHostDocument::ModeName(mode) + " image cannot be written as " + FormatName(format)
            + " (use .tif or .tiff)";
    return false;
}

bool CImageFiles::Write(const CHostDocument& document, const std::string& path, Format format, std::string& error)
{
    if (!CanWrite(document, format, error))
        return false;
    switch (format) {
    case Format::Tiff:
        return CTiffFile::Write(document, path, error);
    case Format::Png:
    case Format::Jpeg:
        return CQtImageFile::Write(document, path, format, error);
    case Format::Ppm:
    case Format::Pgm:
        return CPnmFile::Write(document, path, format == Format::Pgm, error);
    case Format::Unknown:
        break;
    }
    return false;
}
