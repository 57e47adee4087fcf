#pragma once

#include "host/CHostDocument.h"
#include "host/CImageFiles.h"

#include <string>

class CImageSource;

// Binary PGM (P5) and PPM (P6) files, maxval 255 (8 bits) or 65535 (16 bits,
// big-endian). Only the first image of a file is read.
class CPnmFile
{
public:
    static bool Read(const CImageSource& source, const CImageFiles::ReadOptions& options, CHostDocument& document,
                     std::string& error);
    // P5 when grey is set (the first channel), else P6 (the first three
    // channels; a grey document's one channel three times).
    static bool Encode(const CHostDocument& document, bool grey, CImageFiles::Bytes& bytes, std::string& error);
    // The same bytes, made a piece of whole rows (about pieceBytes, at
    // least one row) at a time while the sink takes the one before.
    static constexpr size_t kPieceBytes = size_t(8) << 20;
    static bool EncodeTo(const CHostDocument& document, bool grey, const CImageFiles::Sink& sink,
                         std::string& error, size_t pieceBytes = kPieceBytes);
};
