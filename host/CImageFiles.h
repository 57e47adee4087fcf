#pragma once

#include "Utility/ParallelMemory.h"
#include "host/CHostDocument.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CImageSource;

// Image files into and out of host documents. Reading recognises the format
// by the file's contents; writing takes it from the name's extension or
// from the caller. Errors come back as one line of text that names the file.
//
// Before it allocates anything of the image's size, a read checks that the
// file can hold the image it declares (a truncated file, or a header that
// claims more than its data can carry, is refused as ending early) and that
// the image and the work after the read fit into the memory the process may
// use. A file that ends early is refused in every format.
//
// What each format holds (a document it cannot hold is refused by CanWrite):
// - TIFF: grey, RGB, CMYK and multichannel, with extra channels up to five
//   channels in all, 8 or 16 bits, with the colour profile; uncompressed,
//   LZW or deflate.
// - PNG: grey, grey with alpha, RGB, RGBA, 8 or 16 bits, with the colour
//   profile and the Exif data.
// - JPEG: grey and RGB at 8 bits (16 bits are rounded to 8, alpha dropped),
//   with the colour profile and the Exif data (and so its orientation) as
//   they were.
// - PGM/PPM: grey (P5) and RGB (P6); read with any maximum value (1 to 255
//   as 8 bits, 256 to 65535 as 16), written with 255 or 65535; alpha
//   dropped, grey written to a .ppm as three equal channels.
class CImageFiles
{
public:
    enum class Format { Unknown, Png, Jpeg, Tiff, Ppm, Pgm };
    using Bytes = std::vector<uint8_t, ParallelMemory::DefaultInitAllocator<uint8_t>>;

    // The most channels a document read from a file may have: the host
    // exchange reads up to five.
    static constexpr int kMaxChannels = 5;
    static constexpr int kDefaultJpegQuality = 92;
    // zlib's own default: the usual balance of size and time.
    static constexpr int kDefaultPngLevel = 6;

    struct ReadOptions
    {
        // What the work after the read needs per pixel besides the document
        // (the engine's planes, say); it is counted into the memory check.
        uint32_t workBytesPerPixel = 0;
        // The memory the read and that work may take; 0: what the system
        // allows at the time of the read.
        uint64_t memoryLimit = 0;
    };
    struct WriteOptions
    {
        int jpegQuality = kDefaultJpegQuality; // 1..100
        // Unknown keeps what the document's file had: a TIFF's compression
        // (LZW for a document from another format), a JPEG's chroma
        // resolution (4:2:0, as cameras write it, for one from another).
        CHostDocument::Compression tiffCompression = CHostDocument::Compression::Unknown;
        CHostDocument::Sampling jpegSampling = CHostDocument::Sampling::Unknown;
        int pngLevel = kDefaultPngLevel; // zlib's 0..9
    };
    // By the names of the command line: none, lzw, deflate; 444, 422, 420
    // (Unknown for another name, and the empty name for Unknown).
    static CHostDocument::Compression CompressionOfName(const std::string& name);
    static CHostDocument::Sampling SamplingOfName(const std::string& name);
    static const char* NameOf(CHostDocument::Compression compression);
    static const char* NameOf(CHostDocument::Sampling sampling);

    // By the first bytes (any Netpbm variant is Ppm, P5 Pgm).
    static Format FormatOfContents(const uint8_t* bytes, size_t size);
    // By extension, case-insensitive: .png .jpg .jpeg .tif .tiff .ppm .pgm.
    static Format FormatOfPath(const std::string& path);
    // By the name of a --format option: png, jpg, jpeg, tif, tiff, ppm, pgm.
    static Format FormatOfName(const std::string& name);
    static const char* FormatName(Format format);
    // The usual extension, with its dot.
    static const char* ExtensionOf(Format format);

    // "-" reads standard input.
    static bool Read(const std::string& path, CHostDocument& document, std::string& error,
                     const ReadOptions& options);
    static bool Read(const std::string& path, CHostDocument& document, std::string& error);
    static bool Read(const CImageSource& source, CHostDocument& document, std::string& error,
                     const ReadOptions& options);

    static bool CanWrite(const CHostDocument& document, Format format, std::string& error);
    // The file's bytes in memory; the error does not name a file.
    static bool Encode(const CHostDocument& document, Format format, const WriteOptions& options, Bytes& bytes,
                       std::string& error);
    // Takes the next bytes of a file; false, with the reason, to stop.
    using Sink = std::function<bool(const uint8_t* bytes, size_t size, std::string& error)>;
    // The file's bytes handed to the sink in order: PGM and PPM a piece at
    // a time, made while the sink takes the piece before, the other
    // formats whole. False with the encoder's or the sink's reason.
    static bool EncodeTo(const CHostDocument& document, Format format, const WriteOptions& options,
                         const Sink& sink, std::string& error);
    // Writes the file in place (CImageOutput writes it whole or not at all).
    static bool Write(const CHostDocument& document, const std::string& path, Format format, std::string& error,
                      const WriteOptions& options);
    static bool Write(const CHostDocument& document, const std::string& path, Format format, std::string& error);
    static bool Write(const CHostDocument& document, const std::string& path, std::string& error);

    // The shared texts and checks of the readers.
    static std::string Problem(const std::string& name, const std::string& reason);
    static std::string EndsEarly(const std::string& name);
    static std::string NotEnoughMemory(const std::string& name, long width, long height);
    static std::string TooLarge(const std::string& name, long width, long height);
    // Whether a width x height document of this many channels and depth (8
    // or 16 bits), with readerBytes of the reader's own and the work after
    // the read on top, fits the memory; else the error names the size and
    // the memory needed.
    static bool FitsMemory(const std::string& name, long width, long height, int channels, int depth,
                           uint64_t readerBytes, const ReadOptions& options, std::string& error);
};
