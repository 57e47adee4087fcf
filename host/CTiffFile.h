#pragma once

#include "host/CHostDocument.h"

#include <string>

// TIFF files through libtiff: grey (min-is-black), RGB and CMYK, each with
// any number of extra channels (the first written as unassociated alpha),
// 8 or 16 bits per sample, strips in either planar layout; the colour profile
// (ICC) is kept. Only the first image of a file is read; tiles, palettes and
// other colour models are refused.
class CTiffFile
{
public:
    static bool Read(const std::string& path, CHostDocument& document, std::string& error);
    static bool Write(const CHostDocument& document, const std::string& path, std::string& error);
};
