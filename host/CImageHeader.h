#pragma once

#include "host/CImageFiles.h"

#include <cstddef>
#include <cstdint>

// What the first bytes of an image file declare, for a stream that must be
// checked before the rest of it is read: the format, the size of the image
// and of the document it makes, and how many bytes a file of that image can
// need. The readers check the whole file again; this only has to know
// enough to refuse early and to bound the reading.
class CImageHeader
{
public:
    enum class Status {
        Known,    // the fields below hold
        NeedMore, // read up to neededBytes and ask again
        ReadAll,  // a header this cannot follow: read as far as the memory
                  // allows, and the reader says what is wrong with it
        Decide,   // not an image this host reads, or what is read so far
                  // shows what is wrong: the reader says it from that
    };

    // A stream holds at most this much more than its samples need: colour
    // profiles, Exif and other metadata.
    static constexpr uint64_t kMetadataBytes = uint64_t(64) << 20;
    // Compressed, no encoder spends more than this many bytes on a sample:
    // JPEG's longest codes take about 3.3, and stuffing can double them.
    static constexpr uint64_t kMaxBytesPerSample = 8;

    // From the bytes read so far.
    static Status Probe(const uint8_t* data, size_t size, CImageHeader& header, uint64_t& neededBytes);

    // The most bytes a file of this image can need: a PGM or PPM exactly its
    // header and samples (what follows is not read).
    uint64_t maxFileBytes() const;

    CImageFiles::Format format = CImageFiles::Format::Unknown;
    long width = 0, height = 0;
    // Of the document it makes.
    int channels = 0;
    int depth = 8;
    // The bytes of one sample in the file, uncompressed.
    int fileSampleBytes = 1;
    // A PGM or PPM: where its image ends.
    uint64_t exactFileBytes = 0;
};
