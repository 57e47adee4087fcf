#pragma once

// Image files built byte by byte, for the tests of the readers: small valid
// files of each format, and the hostile ones (headers that declare more than
// the file holds, files cut short, odd sample counts). Each is a few hundred
// bytes unless it says otherwise.

#include <cstdint>
#include <string>
#include <vector>

namespace CraftedImages {

struct Case
{
    const char* name;    // a file name with the format's extension
    std::string bytes;
    const char* problem; // what the refusal must say
};

// The hostile files: each must be refused without allocating anything of
// the size it declares.
std::vector<Case> HostileFiles();

// A binary PGM/PPM header (P5 or P6) and as many payload bytes.
std::string Pnm(char variant, long width, long height, long maxval, size_t payloadBytes);

// A PNG of the given header, with these zlib-compressed bytes as its image
// data and, unless cut, the end chunk.
std::string Png(uint32_t width, uint32_t height, int bitDepth, int colourType, const std::string& zlibData,
                bool withEnd = true);
// A chunk with its length and checksum.
std::string PngChunk(const char type[4], const std::string& data);
// A PNG whose rows are all zero (filter byte and samples): it compresses
// about a thousandfold.
std::string ZeroPng(uint32_t width, uint32_t height, int bitDepth, int colourType);
std::string Zlib(const std::string& raw);

// A baseline grey JPEG whose Huffman tables hold one one-bit code each, so
// that every 8 x 8 block takes two bits and zero bytes decode to flat grey.
// dataBytes below FlatJpegDataBytes(width, height) cut the image short.
std::string FlatJpeg(uint32_t width, uint32_t height, size_t dataBytes);
size_t FlatJpegDataBytes(uint32_t width, uint32_t height);

// An arithmetic-coded grey JPEG header of the given size with three bytes of
// data: any size fits into so few bytes.
std::string ArithmeticJpeg(uint32_t width, uint32_t height);

// A little-endian grey TIFF header and directory (uncompressed, one strip
// at stripOffset of stripBytes), samples per pixel as given; the caller
// adds the strip data or leaves it out.
std::string GreyTiff(uint32_t width, uint32_t height, uint16_t samples, uint32_t stripOffset, uint32_t stripBytes);

} // namespace CraftedImages
