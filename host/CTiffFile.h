#pragma once

#include "host/CHostDocument.h"
#include "host/CImageFiles.h"

#include <string>

class CImageSource;

// TIFF files through libtiff: grey (min-is-black), RGB and CMYK, each with
// extra channels up to five channels in all (the first extra written as
// unassociated alpha), 8 or 16 bits per sample, strips in either planar
// layout; the colour profile (ICC) is kept. Only the first image of a file
// is read; tiles, palettes and other colour models are refused.
//
// Files are written uncompressed, or LZW or deflate with the horizontal
// predictor, in strips of about 256 kB compressed in parallel.
class CTiffFile
{
public:
    static bool Read(const CImageSource& source, const CImageFiles::ReadOptions& options, CHostDocument& document,
                     std::string& error);
    // Unknown: the compression of the file the document was read from,
    // else LZW.
    static bool Encode(const CHostDocument& document, CHostDocument::Compression compression,
                       CImageFiles::Bytes& bytes, std::string& error);
};
