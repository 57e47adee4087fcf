#pragma once

#include "host/CHostDocument.h"
#include "host/CImageFiles.h"

#include <string>

class CImageSource;

// JPEG files through libjpeg-turbo, straight between the file and the
// document's channels. Grey files are read as grey, colour (YCbCr or RGB)
// as RGB and CMYK as RGB the way photo editors convert it; the colour
// profile (ICC, in APP2 markers) and the Exif data (APP1, with the
// orientation tag) are kept as they are and written back unchanged.
//
// A file whose data ends before its image is complete is refused, even
// though the decoder would fill in the rest: so is a file too short for
// the image its header declares, before anything of that size exists.
class CJpegFile
{
public:
    static bool Read(const CImageSource& source, const CImageFiles::ReadOptions& options, CHostDocument& document,
                     std::string& error);
    // Quality 1..100. Sampling Unknown: the chroma resolution of the file
    // the document was read from, else 4:2:0 as cameras write it.
    static bool Encode(const CHostDocument& document, int quality, CHostDocument::Sampling sampling,
                       CImageFiles::Bytes& bytes, std::string& error);
};
