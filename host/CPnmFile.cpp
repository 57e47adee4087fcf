#include "host/CPnmFile.h"

#include "Utility/ParallelMemory.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <sys/mman.h>
#include <sys/stat.h>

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

// A read-only mapping of a whole file; empty when the system refuses one.
class CMappedFile
{
public:
    CMappedFile(int fd, size_t size) : mSize(size)
    {
        void* p = size ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
        mData = p == MAP_FAILED ? nullptr : static_cast<const uint8_t*>(p);
    }
    ~CMappedFile()
    {
        if (mData)
            munmap(const_cast<uint8_t*>(mData), mSize);
    }
    CMappedFile(const CMappedFile&) = delete;
    CMappedFile& operator=(const CMappedFile&) = delete;
    const uint8_t* data() const { return mData; }

private:
    const uint8_t* mData = nullptr;
    size_t mSize;
};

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
    // The whole payload at once (mapped when the system allows), then its
    // rows converted in parallel: a large photo is read at the speed of the
    // disk, not of one core.
    const size_t rowSize = static_cast<size_t>(width) * channels * sampleBytes;
    const size_t payloadSize = rowSize * static_cast<size_t>(height);
    const long offset = std::ftell(file.get());
    struct stat info;
    if (offset < 0 || fstat(fileno(file.get()), &info) != 0 ||
        static_cast<size_t>(info.st_size) < static_cast<size_t>(offset) + payloadSize) {
        error = "the image data ends early (truncated file)";
        return false;
    }
    CMappedFile mapped(fileno(file.get()), static_cast<size_t>(info.st_size));
    ParallelMemory::DefaultInitAllocator<uint8_t> allocator;
    std::vector<uint8_t, ParallelMemory::DefaultInitAllocator<uint8_t>> copy(allocator);
    const uint8_t* payload = mapped.data() ? mapped.data() + offset : nullptr;
    if (!payload) {
        copy.resize(payloadSize);
        if (std::fread(copy.data(), 1, payloadSize, file.get()) != payloadSize) {
            error = "the image data ends early (truncated file)";
            return false;
        }
        payload = copy.data();
    }
    tbb::parallel_for(tbb::blocked_range<long>(0, height), [&](const tbb::blocked_range<long>& rows) {
        for (long y = rows.begin(); y != rows.end(); ++y) {
            const uint8_t* row = payload + rowSize * static_cast<size_t>(y);
            for (int c = 0; c < channels; ++c) {
                uint16_t* out = read.channel(c) + static_cast<size_t>(width) * y;
                if (sampleBytes == 2) {
                    for (long x = 0; x < width; ++x) {
                        const size_t i = static_cast<size_t>(x) * channels + c;
                        out[x] = CHostDocument::FromFile16(static_cast<uint16_t>(row[2 * i] << 8 | row[2 * i + 1]));
                    }
                } else {
                    for (long x = 0; x < width; ++x)
                        out[x] = row[static_cast<size_t>(x) * channels + c];
                }
            }
        }
    });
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
    const size_t rowSize = static_cast<size_t>(w) * channels * (deep ? 2 : 1);
    std::vector<uint8_t, ParallelMemory::DefaultInitAllocator<uint8_t>> payload(rowSize *
                                                                              static_cast<size_t>(document.height()));
    tbb::parallel_for(tbb::blocked_range<int>(0, document.height()), [&](const tbb::blocked_range<int>& rows) {
        for (int y = rows.begin(); y != rows.end(); ++y) {
            uint8_t* row = payload.data() + rowSize * static_cast<size_t>(y);
            for (int c = 0; c < channels; ++c) {
                const int source = document.colourChannels() >= 3 ? c : 0;
                const uint16_t* in = document.channel(source) + static_cast<size_t>(w) * y;
                if (deep) {
                    for (int x = 0; x < w; ++x) {
                        const size_t i = static_cast<size_t>(x) * channels + c;
                        const uint16_t f = CHostDocument::ToFile16(in[x]);
                        row[2 * i] = static_cast<uint8_t>(f >> 8);
                        row[2 * i + 1] = static_cast<uint8_t>(f & 0xff);
                    }
                } else {
                    for (int x = 0; x < w; ++x)
                        row[static_cast<size_t>(x) * channels + c] = static_cast<uint8_t>(in[x]);
                }
            }
        }
    });
    if (std::fwrite(payload.data(), 1, payload.size(), file.get()) != payload.size()) {
        error = std::strerror(errno);
        return false;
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
