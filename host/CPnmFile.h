#pragma once

#include "host/CHostDocument.h"
#include "host/CImageFiles.h"

#include <cstdint>
#include <string>

class CImageSource;

// Binary PGM (P5) and PPM (P6) files. Any maximum value from 1 to 65535 is
// read, scaled to the document's white: up to 255 (one byte a sample) into
// 8 bits, above (two bytes, big-endian) into 16 bits. Files are written with
// 255 or 65535. Only the first image of a file is read.
class CPnmFile
{
public:
    struct SHeader
    {
        int channels = 0;
        long width = 0, height = 0, maxval = 0;
        int sampleBytes = 0;
        size_t payloadAt = 0;     // the first byte of the samples
        uint64_t payloadBytes = 0; // of the first image
    };
    // The header at the start of the bytes; false with the problem (not
    // naming the file) when there is none.
    static bool ParseHeader(const uint8_t* data, size_t size, SHeader& header, std::string& reason);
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
