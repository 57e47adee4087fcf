#pragma once

#include "host/CHostDocument.h"
#include "host/CImageFiles.h"

#include <string>

class CImageSource;

// PNG files through libpng, straight between the file and the document's
// channels: grey, grey with alpha, RGB and RGBA at 8 or 16 bits; palettes
// and grey of fewer bits are widened to 8, a transparent colour becomes an
// alpha channel. The colour profile (iCCP) and the Exif data (eXIf) are
// kept.
//
// A file is refused before anything of the image's size exists when its
// compressed data could not hold the image (deflate packs at most 1032
// bytes into one), and when it ends before its last chunk.
class CPngFile
{
public:
    static bool Read(const CImageSource& source, const CImageFiles::ReadOptions& options, CHostDocument& document,
                     std::string& error);
    // Level: zlib's 0 (stored) to 9 (smallest).
    static bool Encode(const CHostDocument& document, int level, CImageFiles::Bytes& bytes, std::string& error);
};
