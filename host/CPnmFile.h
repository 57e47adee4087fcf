#pragma once

#include "host/CHostDocument.h"

#include <string>

// Binary PGM (P5) and PPM (P6) files, maxval 255 (8 bits) or 65535 (16 bits,
// big-endian). Only the first image of a file is read.
class CPnmFile
{
public:
    static bool Read(const std::string& path, CHostDocument& document, std::string& error);
    // P5 when grey is set (the first channel), else P6 (the first three
    // channels; a grey document's one channel three times).
    static bool Write(const CHostDocument& document, const std::string& path, bool grey, std::string& error);
};
