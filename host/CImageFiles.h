#pragma once

#include "host/CHostDocument.h"

#include <string>

// Image files into and out of host documents. Reading recognises the format
// by the file's contents; writing takes it from the name's extension.
// Errors come back as one line of text without the path.
//
// What each format holds (a document it cannot hold is refused by CanWrite):
// - TIFF: grey, RGB, CMYK and multichannel, with any extra channels, 8 or
//   16 bits, with the colour profile.
// - PNG: grey, grey with alpha (written as RGBA, PNG writers here have no
//   grey with alpha), RGB, RGBA, 8 or 16 bits, with an RGB colour profile.
// - JPEG: grey and RGB at 8 bits; 16 bits are rounded to 8, alpha dropped.
// - PGM/PPM: grey (P5) and RGB (P6), maxval 255 or 65535; alpha dropped,
//   grey written to a .ppm as three equal channels.
class CImageFiles
{
public:
    enum class Format { Unknown, Png, Jpeg, Tiff, Ppm, Pgm };

    // By extension, case-insensitive: .png .jpg .jpeg .tif .tiff .ppm .pgm.
    static Format FormatOfPath(const std::string& path);
    static const char* FormatName(Format format);

    static bool Read(const std::string& path, CHostDocument& document, std::string& error);
    static bool CanWrite(const CHostDocument& document, Format format, std::string& error);
    static bool Write(const CHostDocument& document, const std::string& path, Format format, std::string& error);
    static bool Write(const CHostDocument& document, const std::string& path, std::string& error)
    {
        return Write(document, path, FormatOfPath(path), error);
    }
};
