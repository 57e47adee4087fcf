#include "host/CPnmFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// The next header number, past blanks and '#' comments; -1 when there is none.
long ReadHeaderNumber(std::FILE* file)
{
    int c = std::fgetc(file);
    for (;;) {
        while (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')
            c = std::fgetc(file);
        if (c != '#')
            break;
        while (c != '\n' && c != '\r' && c != EOF)
            c = std::fgetc(file);
    }
    if (c < '0' || c > '9')
        return -1;
    long value = 0;
    while (c >= '0' && c <= '9') {
        value = value * 10 + (c - '0');
        if (value > 1000000000L)
            return -1;
        c = std::fgetc(file);
    }
    // One blank ends the number; after maxval it is the last header byte.
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f')
        return -1;
    return value;
}

} // namespace

bool CPnmFile::Read(const std::string& path, CHostDocument& document, std::string& error)
{
    FilePtr file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        error = std::strerror(errno);
        return false;
    }
    char magic[2] = {};
    if (std::fread(magic, 1, 2, file.get()) != 2 || magic[0] != 'P') {
        error = "not a PGM or PPM file";
        return false;
    }
    if (magic[1] != '5' && magic[1] != '6') {
        error = std::string("unsupported Netpbm variant P") + magic[1] + " (binary P5 and P6 are supported)";
        return false;
    }
    const int channels = magic[1] == '5' ? 1 : 3;
    const long width = ReadHeaderNumber(file.get());
    const long height = ReadHeaderNumber(file.get());
    const long maxval = ReadHeaderNumber(file.get());
    if (width < 1 || height < 1 || maxval < 1 || maxval > 65535) {
        error = "damaged PGM/PPM header";
        return false;
    }
    if (width > CHostDocument::kMaxSide || height > CHostDocument::kMaxSide) {
        error = "image of " + std::to_string(width) + "x" + std::to_string(height) + " is larger than "
                + std::to_string(CHostDocument::kMaxSide) + " pixels on a side";
        return false;
    }
    if (maxval != 255 && maxval != 65535) {
        error = "unsupported depth: maxval " + std::to_string(maxval) + " (255 or 65535 are supported)";
        return false;
    }
    const int sampleBytes = maxval == 65535 ? 2 : 1;
    CHostDocument read(static_cast<int>(width), static_cast<int>(height), channels, sampleBytes * 8);
    std::vector<uint8_t> row(static_cast<size_t>(width) * channels * sampleBytes);
    for (int y = 0; y < height; ++y) {
        if (std::fread(row.data(), 1, row.size(), file.get()) != row.size()) {
            error = "the image data ends early (truncated file)";
            return false;
        }
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                const size_t i = static_cast<size_t>(x) * channels + c;
                const uint16_t v =
                    sampleBytes == 2
                        ? CHostDocument::FromFile16(static_cast<uint16_t>(row[2 * i] << 8 | row[2 * i + 1]))
                        : row[i];
                read.setSample(c, x, y, v);
            }
    }
    document = std::move(read);
    return true;
}

bool CPnmFile::Write(const CHostDocument& document, const std::string& path, bool grey, std::string& error)
{
    FilePtr file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) {
        error = std::strerror(errno);
        return false;
    }
    const bool deep = document.depth() == 16;
    const int channels = grey ? 1 : 3;
    const int w = document.width();
    std::fprintf(file.get(), "P%c\n%d %d\n%d\n", grey ? '5' : '6', w, document.height(), deep ? 65535 : 255);
    std::vector<uint8_t> row(static_cast<size_t>(w) * channels * (deep ? 2 : 1));
    for (int y = 0; y < document.height(); ++y) {
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c) {
                const int source = document.colourChannels() >= 3 ? c : 0;
                const uint16_t v = document.sample(source, x, y);
                const size_t i = static_cast<size_t>(x) * channels + c;
                if (deep) {
                    const uint16_t f = CHostDocument::ToFile16(v);
                    row[2 * i] = static_cast<uint8_t>(f >> 8);
                    row[2 * i + 1] = static_cast<uint8_t>(f & 0xff);
                } else {
                    row[i] = static_cast<uint8_t>(v);
                }
            }
        if (std::fwrite(row.data(), 1, row.size(), file.get()) != row.size()) {
            error = std::strerror(errno);
            return false;
        }
    }
    if (std::fflush(file.get()) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (std::fclose(file.release()) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}
