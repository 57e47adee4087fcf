/*
 * Builds image files in memory as byte strings, so that a test controls the header fields and how
 * much data follows them. Byte-order helpers, a checksum and the segment and chunk writers do the
 * low-level work; the format builders join their results in file order. Pnm, Png, FlatJpeg and
 * GreyTiff take sizes and payloads as given and do not compare them, which lets a header promise
 * more than the file holds. HostileFiles relies on this and pairs each broken file with the text
 * expected in its refusal.
 */
#include "CraftedImages.h"

#include <QByteArray>

#include <cstring>

namespace CraftedImages {

namespace {

std::string BigEndian32(uint32_t v)
{
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

std::string BigEndian16(uint16_t v)
{
    return std::string{char(v >> 8), char(v)};
}

std::string LittleEndian32(uint32_t v)
{
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

std::string LittleEndian16(uint16_t v)
{
    return std::string{char(v), char(v >> 8)};
}

// Bitwise CRC-32 with the low bit first, as PNG chunks use it. Subtracting the low bit from zero
// gives a mask of all ones or all zeros, so the polynomial is mixed in only when a one is shifted
// out. Bytes are read as unsigned char because a negative char would sign-extend and spoil the
// upper bits.
uint32_t Crc32(const std::string& bytes)
{
    uint32_t crc = 0xffffffffu;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

std::string JpegSegment(unsigned char marker, const std::string& data)
{
    // The length field counts its own two bytes but not the marker: the 65 bytes of a quantization
    // table give 67. Data beyond 65533 bytes would wrap it.
    return std::string{char(0xff), char(marker)} + BigEndian16(uint16_t(data.size() + 2)) + data;
}

std::string JpegHeader(uint32_t width, uint32_t height)
{
    std::string quant(1, '\0');
    quant += std::string(64, '\1');
    std::string frame = std::string(1, '\x08') + BigEndian16(uint16_t(height)) + BigEndian16(uint16_t(width));
    frame += std::string{'\x01', '\x01', '\x11', '\x00'};
    // One code of one bit: DC difference category 0, and end of block.
    std::string counts(16, '\0');
    counts[0] = 1;
    const std::string dc = std::string(1, '\x00') + counts + std::string(1, '\x00');
    const std::string ac = std::string(1, '\x10') + counts + std::string(1, '\x00');
    const std::string scan = std::string{'\x01', '\x01', '\x00', '\x00', '\x3f', '\x00'};
    return std::string{char(0xff), char(0xd8)} + JpegSegment(0xdb, quant) + JpegSegment(0xc0, frame) +
           JpegSegment(0xc4, dc) + JpegSegment(0xc4, ac) + JpegSegment(0xda, scan);
}

struct TiffEntry
{
    uint16_t tag, type;
    uint32_t value;
};

} // namespace

std::string Pnm(char variant, long width, long height, long maxval, size_t payloadBytes)
{
    return std::string("P") + variant + "\n" + std::to_string(width) + " " + std::to_string(height) + "\n" +
           std::to_string(maxval) + "\n" + std::string(payloadBytes, '\x55');
}

std::string PngChunk(const char type[4], const std::string& data)
{
    // The checksum covers type and data but not the length, so a changed length leaves the
    // checksum right.
    const std::string body = std::string(type, 4) + data;
    return BigEndian32(uint32_t(data.size())) + body + BigEndian32(Crc32(body));
}

std::string Png(uint32_t width, uint32_t height, int bitDepth, int colourType, const std::string& zlibData,
                bool withEnd)
{
    const std::string header = BigEndian32(width) + BigEndian32(height) +
                               std::string{char(bitDepth), char(colourType), '\0', '\0', '\0'};
    std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) + PngChunk("IDAT", zlibData);
    if (withEnd)
        png += PngChunk("IEND", "");
    return png;
}

std::string Zlib(const std::string& raw)
{
    // Qt's compression puts the length in four bytes before the zlib stream.
    const QByteArray packed = qCompress(QByteArray::fromRawData(raw.data(), int(raw.size())), 9);
    return std::string(packed.constData() + 4, size_t(packed.size() - 4));
}

std::string ZeroPng(uint32_t width, uint32_t height, int bitDepth, int colourType)
{
    const int channels = colourType == 0 ? 1 : colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    // One filter byte, then the samples rounded up to whole bytes: 10 grey pixels of 1 bit take 1
    // + (10 + 7) / 8 = 3 bytes.
    const size_t row = 1 + (size_t(width) * channels * bitDepth + 7) / 8;
    return Png(width, height, bitDepth, colourType, Zlib(std::string(row * height, '\0')));
}

size_t FlatJpegDataBytes(uint32_t width, uint32_t height)
{
    // Partial blocks count as whole ones, at two bits each: 256 x 256 gives 32 * 32 = 1024 blocks,
    // 2048 bits, 256 bytes. The product is taken in 64 bits so that large sizes do not overflow
    // it.
    const uint64_t blocks = uint64_t((width + 7) / 8) * ((height + 7) / 8);
    return size_t((blocks * 2 + 7) / 8);
}

std::string FlatJpeg(uint32_t width, uint32_t height, size_t dataBytes)
{
    // The end marker follows even when dataBytes is too small, so only the scan data is short.
    return JpegHeader(width, height) + std::string(dataBytes, '\0') + std::string{char(0xff), char(0xd9)};
}

std::string ArithmeticJpeg(uint32_t width, uint32_t height)
{
    std::string quant(1, '\0');
    quant += std::string(64, '\1');
    std::string frame = std::string(1, '\x08') + BigEndian16(uint16_t(height)) + BigEndian16(uint16_t(width));
    frame += std::string{'\x01', '\x01', '\x11', '\x00'};
    const std::string scan = std::string{'\x01', '\x01', '\x00', '\x00', '\x3f', '\x00'};
    return std::string{char(0xff), char(0xd8)} + JpegSegment(0xdb, quant) + JpegSegment(0xc9, frame) +
           JpegSegment(0xda, scan) + std::string{'\x1e', char(0xb7), char(0x80), char(0xff), char(0xd9)};
}

std::string GreyTiff(uint32_t width, uint32_t height, uint16_t samples, uint32_t stripOffset, uint32_t stripBytes)
{
    // TIFF wants directory entries in ascending tag order, so a new one must go in its place. Nine
    // entries make the result 8 + 2 + 9 * 12 + 4 = 122 bytes, which matters when choosing
    // stripOffset.
    const TiffEntry entries[] = {
        {256, 4, width},  {257, 4, height},     {258, 3, 8},          {259, 3, 1},          {262, 3, 1},
        {273, 4, stripOffset}, {277, 3, samples}, {278, 4, height}, {279, 4, stripBytes},
    };
    const uint32_t directoryAt = 8;
    std::string tiff = std::string("II*\0", 4) + LittleEndian32(directoryAt);
    tiff += LittleEndian16(uint16_t(sizeof entries / sizeof entries[0]));
    for (const TiffEntry& e : entries) {
        tiff += LittleEndian16(e.tag) + LittleEndian16(e.type) + LittleEndian32(1);
        // A 16-bit value fills the first two bytes of the four-byte field: 60000 is written as 60
        // ea 00 00.
        tiff += e.type == 3 ? LittleEndian16(uint16_t(e.value)) + LittleEndian16(0) : LittleEndian32(e.value);
    }
    tiff += LittleEndian32(0);
    return tiff;
}

std::vector<Case> HostileFiles()
{
    // A small valid PNG, cut in its image data and before its end chunk.
    std::string rows;
    for (int y = 0; y < 32; ++y) {
        rows += '\0';
        for (int x = 0; x < 32 * 3; ++x)
            rows += char((x * 7 + y * 13) % 251);
    }
    const std::string goodPng = Png(32, 32, 8, 2, Zlib(rows));
    const std::string pngNoEnd = Png(32, 32, 8, 2, Zlib(rows), false);
    std::string pngBadCrc = goodPng;
    // 33 is the 8-byte signature plus the 25-byte header chunk, and 8 skips the length and type of
    // the image data chunk.
    pngBadCrc[33 + 8 + 20] ^= 0x40; // a byte of the image data: its chunk's checksum fails
    const std::string tiffAt = GreyTiff(64, 64, 1, 128, 64 * 64);
    // A 24 x 16 PNG of 1 kB whose text chunk before the image data claims 2 GB.
    const std::string smallPng = Png(24, 16, 8, 2, Zlib(std::string((1 + 24 * 3) * 16, '\x20')));
    const std::string lyingText = PngChunk("tEXt", std::string("Comment\0hello", 13));
    std::string pngLyingChunk = smallPng.substr(0, 33) + BigEndian32(0x7fffffffu) + lyingText.substr(4) +
                                smallPng.substr(33);
    pngLyingChunk.resize(1024, '\0');

    // The too-wide PNG holds its whole row of 1 + 40000 bytes, and the last TIFF holds all 256
    // bytes of its declared strip, so width and sample count are what these two test.
    return {
        {"declares-32767-square.ppm", Pnm('6', 32767, 32767, 255, 0), "ends early"},
        {"short-payload.pgm", Pnm('5', 300, 200, 65535, 300), "ends early"},
        {"declares-32767-square.png", Png(32767, 32767, 8, 2, Zlib(std::string(2000, '\0'))), "ends early"},
        {"cut-in-data.png", goodPng.substr(0, goodPng.size() / 2), "ends early"},
        {"cut-before-end.png", pngNoEnd, "ends early"},
        {"wrong-checksum.png", pngBadCrc, "damaged PNG file"},
        {"chunk-longer-than-the-file.png", pngLyingChunk, "ends early"},
        {"too-wide.png", Png(40000, 1, 8, 0, Zlib(std::string(40001, '\0'))), "larger than 32767"},
        {"declares-32767-square.jpg", FlatJpeg(32767, 32767, 200), "ends early"},
        {"cut-in-data.jpg", FlatJpeg(256, 256, FlatJpegDataBytes(256, 256) / 3), "ends early"},
        {"arithmetic-declares-32767-square.jpg", ArithmeticJpeg(32767, 32767), "arithmetic-coded"},
        {"declares-32767-square.tif", GreyTiff(32767, 32767, 1, 8, 32767u * 32767u), "ends early"},
        {"strip-past-the-end.tif", tiffAt + std::string(200, '\x11'), "ends early"},
        {"sixty-thousand-samples.tif", GreyTiff(16, 16, 60000, 8, 16 * 16) + std::string(256, '\0'),
         "at most 5"},
    };
}

} // namespace CraftedImages
