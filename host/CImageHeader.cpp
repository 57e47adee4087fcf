/*
 * Works out the size, channels and depth an image file declares from the bytes read so far, so
 * that a stream can be judged before the rest of it is read. Probe recognises the format and hands
 * the same bytes to that format's parser, which fills the header or returns a status telling the
 * caller how to go on. Nothing is kept between calls: after NeedMore the caller passes a longer
 * run of bytes, again from the file's start, and parsing begins anew. Once the status is Known,
 * maxFileBytes turns the fields into a limit for the reading.
 */
#include "host/CImageHeader.h"

#include "host/CPnmFile.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

using Status = CImageHeader::Status;

// The caller checks that the bytes are there, at most 8 of them. Byte i of the loop is the i-th
// least significant: 01 02 gives 513 little-endian and 258 big-endian.
uint64_t Get(const uint8_t* p, int bytes, bool littleEndian)
{
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= uint64_t(p[littleEndian ? i : bytes - 1 - i]) << (8 * i);
    return value;
}

uint64_t BigEndian(const uint8_t* p, int bytes)
{
    return Get(p, bytes, false);
}

// The count is a total from the file's start, not the number of bytes still missing.
Status NeedMore(uint64_t bytes, uint64_t& neededBytes)
{
    neededBytes = bytes;
    return Status::NeedMore;
}

Status ProbePng(const uint8_t* data, size_t size, CImageHeader& header, uint64_t& neededBytes)
{
    // The signature, then the header chunk's length, type and 13 bytes.
    constexpr size_t kHeaderEnd = 8 + 8 + 13;
    if (size < kHeaderEnd)
        return NeedMore(kHeaderEnd, neededBytes);
    if (BigEndian(data + 8, 4) != 13 || std::memcmp(data + 12, "IHDR", 4) != 0)
        return Status::ReadAll;
    header.width = long(BigEndian(data + 16, 4));
    header.height = long(BigEndian(data + 20, 4));
    const int bitDepth = data[24];
    switch (data[25]) {
    case 0:
        header.channels = 1;
        break;
    // A palette file holds one index per pixel, but the document gets three channels, so the size
    // limit worked out from them errs on the high side.
    case 2:
    case 3: // a palette, as RGB
        header.channels = 3;
        break;
    case 4:
        header.channels = 2;
        break;
    case 6:
        header.channels = 4;
        break;
    default:
        return Status::ReadAll;
    }
    // Samples of fewer than 8 bits become 8-bit ones in the document and are counted as a whole
    // byte in the file.
    header.depth = bitDepth == 16 ? 16 : 8;
    header.fileSampleBytes = bitDepth == 16 ? 2 : 1;
    return Status::Known;
}

bool IsFrameMarker(int marker)
{
    // 0xc4 (Huffman tables), 0xc8 (reserved) and 0xcc (arithmetic conditioning) lie in the range
    // but start no frame.
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

// Only meaningful after IsFrameMarker: markers above 0xcf would pass here too.
bool IsArithmeticFrame(int marker)
{
    return marker >= 0xc9 && marker != 0xcc;
}

// The markers up to the frame header. An arithmetic-coded file's frame
// declares nothing the reader can check (it refuses such files): the
// markers up to its scan are read, and the reader says so from them.
Status ProbeJpeg(const uint8_t* data, size_t size, CImageHeader& header, uint64_t& neededBytes)
{
    bool arithmetic = false;
    // Past the two bytes of the start marker.
    size_t at = 2;
    for (;;) {
        if (at + 2 > size)
            return NeedMore(at + 2, neededBytes);
        if (data[at] != 0xff)
            return Status::ReadAll;
        while (at < size && data[at] == 0xff)
            ++at; // fill bytes
        if (at >= size)
            return NeedMore(at + 1, neededBytes);
        const int marker = data[at++];
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
            continue; // no length
        if (marker == 0x00 || marker == 0xd8 || marker == 0xd9 || (marker == 0xda && !arithmetic))
            return Status::ReadAll; // a scan or the end before any frame
        if (at + 2 > size)
            return NeedMore(at + 2, neededBytes);
        const size_t length = size_t(BigEndian(data + at, 2));
        if (length < 2)
            return Status::ReadAll;
        // Only an arithmetic-coded file gets here; the scan's header must be complete before the
        // reader is asked.
        if (marker == 0xda)
            return at + length > size ? NeedMore(at + length, neededBytes) : Status::Decide;
        if (IsFrameMarker(marker) && !arithmetic) {
            // Length, precision, height, width, components.
            if (at + 8 > size)
                return NeedMore(at + 8, neededBytes);
            if (IsArithmeticFrame(marker)) {
                // From here on further frame markers are skipped like other segments, until the
                // scan.
                arithmetic = true;
            } else {
                header.height = long(BigEndian(data + at + 3, 2));
                header.width = long(BigEndian(data + at + 5, 2));
                header.channels = data[at + 7] == 1 ? 1 : 3;
                header.depth = 8;
                header.fileSampleBytes = 1;
                // A height of 0 is given later in the data (DNL): the reader refuses it.
                return header.width > 0 && header.height > 0 ? Status::Known : Status::ReadAll;
            }
        }
        // The length counts its own two bytes, so this lands on the next marker. It may lie beyond
        // the bytes read; the check at the top of the loop then asks for more.
        at += length;
    }
}

// The first image directory's size, depth and samples per pixel, wherever
// in the file it lies.
Status ProbeTiff(const uint8_t* data, size_t size, CImageHeader& header, uint64_t& neededBytes)
{
    const bool little = data[0] == 'I';
    // 43 marks a BigTIFF, whose offsets and counts are 8 bytes wide; a classic file has 42.
    const bool big = Get(data + 2, 2, little) == 43;
    const size_t headerBytes = big ? 16 : 8;
    if (size < headerBytes)
        return NeedMore(headerBytes, neededBytes);
    if (big && (Get(data + 4, 2, little) != 8 || Get(data + 6, 2, little) != 0))
        return Status::ReadAll;
    const uint64_t directory = big ? Get(data + 8, 8, little) : Get(data + 4, 4, little);
    const int countBytes = big ? 8 : 2, entryBytes = big ? 20 : 12, valueBytes = big ? 8 : 4;
    // The upper bound keeps the sums below from wrapping.
    if (directory < headerBytes || directory > (uint64_t(1) << 62))
        return Status::ReadAll;
    if (size < directory + countBytes)
        return NeedMore(directory + countBytes, neededBytes);
    const uint64_t count = Get(data + directory, countBytes, little);
    if (count == 0 || count > 65535)
        return Status::ReadAll;
    // A classic directory at 8 with 10 entries ends at 8 + 2 + 10 * 12 = 130.
    const uint64_t end = directory + countBytes + count * entryBytes;
    if (size < end)
        return NeedMore(end, neededBytes);
    // libtiff reads a tag given twice the first time, of any integer type.
    uint64_t width = 0, height = 0, samples = 1, bits = 1;
    bool seen[4] = {};
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* entry = data + directory + countBytes + i * entryBytes;
        const uint64_t tag = Get(entry, 2, little), type = Get(entry + 2, 2, little);
        const int which = tag == 256 ? 0 : tag == 257 ? 1 : tag == 258 ? 2 : tag == 277 ? 3 : -1;
        if (which < 0 || seen[which])
            continue;
        // Set before the type is checked, so a repeated tag stays ignored even if the first one
        // was unusable.
        seen[which] = true;
        static constexpr int sizes[] = {0, 1, 0, 2, 4, 0, 1, 0, 2, 4, 0, 0, 0, 4, 0, 0, 8, 8, 8};
        const int valueSize = type < sizeof sizes / sizeof sizes[0] ? sizes[type] : 0;
        if (valueSize == 0 || (valueSize == 8 && !big))
            continue; // not an integer: the reader refuses it
        const uint64_t values = Get(entry + 4, big ? 8 : 4, little);
        const uint8_t* field = entry + 4 + (big ? 8 : 4);
        // The first value: in the entry if all of them fit there, else where
        // the field points, if that has been read (the sizes of a pixel's
        // samples often follow the directory).
        const uint8_t* first = field;
        // Three 2-byte depths of an RGB image do not fit a classic entry's 4 bytes (3 > 4 / 2), so
        // the field holds their offset.
        if (values > uint64_t(valueBytes / valueSize)) {
            const uint64_t at = Get(field, valueBytes, little);
            // Compared by subtraction, so that a huge offset cannot wrap. A value not read yet
            // keeps its default rather than asking for more.
            if (at > size || size - at < uint64_t(valueSize))
                continue;
            first = data + at;
        }
        const uint64_t value = Get(first, valueSize, little);
        (which == 0 ? width : which == 1 ? height : which == 2 ? bits : samples) = value;
    }
    header.width = long(std::min<uint64_t>(width, uint64_t(1) << 31));
    header.height = long(std::min<uint64_t>(height, uint64_t(1) << 31));
    // A width or height without a usable entry is still 0 here.
    if (header.width < 1 || header.height < 1 || samples < 1)
        return Status::ReadAll;
    header.channels = int(std::min<uint64_t>(samples, 65535));
    header.depth = bits == 16 ? 16 : 8;
    header.fileSampleBytes = bits == 16 ? 2 : 1;
    return Status::Known;
}

// There is no NeedMore here: a header that does not parse from these bytes ends in Decide.
Status ProbePnm(const uint8_t* data, size_t size, CImageHeader& header)
{
    CPnmFile::SHeader pnm;
    std::string reason;
    if (!CPnmFile::ParseHeader(data, size, pnm, reason))
        return Status::Decide;
    header.width = pnm.width;
    header.height = pnm.height;
    header.channels = pnm.channels;
    header.depth = pnm.sampleBytes * 8;
    header.fileSampleBytes = pnm.sampleBytes;
    header.exactFileBytes = pnm.payloadAt + pnm.payloadBytes;
    return Status::Known;
}

} // namespace

CImageHeader::Status CImageHeader::Probe(const uint8_t* data, size_t size, CImageHeader& header,
                                         uint64_t& neededBytes)
{
    // Clears what an earlier call left. Unless the result is Known, only the format is to be
    // relied on, as a parser may have filled some fields before giving up.
    header = CImageHeader();
    neededBytes = 0;
    header.format = CImageFiles::FormatOfContents(data, size);
    switch (header.format) {
    case CImageFiles::Format::Png:
        return ProbePng(data, size, header, neededBytes);
    case CImageFiles::Format::Jpeg:
        return ProbeJpeg(data, size, header, neededBytes);
    case CImageFiles::Format::Tiff:
        return ProbeTiff(data, size, header, neededBytes);
    case CImageFiles::Format::Ppm:
    case CImageFiles::Format::Pgm:
        return ProbePnm(data, size, header);
    case CImageFiles::Format::Unknown:
        break;
    }
    return Status::Decide;
}

// For a 100 x 50 RGB image at 8 bits: 15000 samples * 8 + 67108864 = 67228864 bytes. Only
// meaningful after Known.
uint64_t CImageHeader::maxFileBytes() const
{
    if (exactFileBytes > 0)
        return exactFileBytes;
    const uint64_t samples = uint64_t(width) * uint64_t(height) * uint64_t(channels) * uint64_t(fileSampleBytes);
    return samples * kMaxBytesPerSample + kMetadataBytes;
}
