#include "host/CPnmFile.h"

#include "host/CImageSource.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

bool IsBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The next header number at *at, past blanks and '#' comments; -1 when
// there is none. One blank ends the number; after maxval it is the last
// header byte.
long ReadHeaderNumber(const uint8_t* data, size_t size, size_t& at)
{
    auto next = [&]() -> int { return at < size ? data[at++] : EOF; };
    int c = next();
    for (;;) {
        while (IsBlank(c))
            c = next();
        if (c != '#')
            break;
        while (c != '\n' && c != '\r' && c != EOF)
            c = next();
    }
    if (c < '0' || c > '9')
        return -1;
    long value = 0;
    while (c >= '0' && c <= '9') {
        value = value * 10 + (c - '0');
        if (value > 1000000000L)
            return -1;
        c = next();
    }
    return IsBlank(c) ? value : -1;
}

} // namespace

bool CPnmFile::Read(const CImageSource& source, const CImageFiles::ReadOptions& options, CHostDocument& document,
                    std::string& error)
{
    const std::string& name = source.name();
    const uint8_t* data = source.data();
    const size_t size = source.size();
    if (size < 2 || data[0] != 'P') {
        error = CImageFiles::Problem(name, "not a PGM or PPM file");
        return false;
    }
    if (data[1] != '5' && data[1] != '6') {
        error = CImageFiles::Problem(name, std::string("unsupported Netpbm variant P") + char(data[1]) +
                                               " (binary P5 and P6 are supported)");
        return false;
    }
    const int channels = data[1] == '5' ? 1 : 3;
    size_t at = 2;
    const long width = ReadHeaderNumber(data, size, at);
    const long height = ReadHeaderNumber(data, size, at);
    const long maxval = ReadHeaderNumber(data, size, at);
    if (width < 1 || height < 1 || maxval < 1 || maxval > 65535) {
        error = CImageFiles::Problem(name, "damaged PGM/PPM header");
        return false;
    }
    if (width > CHostDocument::kMaxSide || height > CHostDocument::kMaxSide) {
        error = CImageFiles::TooLarge(name, width, height);
        return false;
    }
    if (maxval != 255 && maxval != 65535) {
        error = CImageFiles::Problem(name, "unsupported depth: maxval " + std::to_string(maxval) +
                                               " (255 or 65535 are supported)");
        return false;
    }
    const int sampleBytes = maxval == 65535 ? 2 : 1;
    const size_t rowSize = static_cast<size_t>(width) * channels * sampleBytes;
    const size_t payloadSize = rowSize * static_cast<size_t>(height);
    // The file must hold the whole payload before any of it is allocated.
    if (size - at < payloadSize) {
        error = CImageFiles::EndsEarly(name);
        return false;
    }
    if (!CImageFiles::FitsMemory(name, width, height, channels, 0, options, error))
        return false;
    try {
        // Every sample is written below.
        CHostDocument read(static_cast<int>(width), static_cast<int>(height), channels, sampleBytes * 8,
                           channels == 1 ? CHostDocument::Mode::Grey : CHostDocument::Mode::Rgb,
                           CHostDocument::Samples::Unset);
        // Rows converted in parallel: a large photo is read at the speed of
        // the disk, not of one core.
        const uint8_t* payload = data + at;
        tbb::parallel_for(tbb::blocked_range<long>(0, height), [&](const tbb::blocked_range<long>& rows) {
            for (long y = rows.begin(); y != rows.end(); ++y) {
                const uint8_t* row = payload + rowSize * static_cast<size_t>(y);
                const size_t offset = static_cast<size_t>(width) * y;
                if (sampleBytes == 2) {
                    for (int c = 0; c < channels; ++c) {
                        uint16_t* out = read.channel16(c) + offset;
                        for (long x = 0; x < width; ++x) {
                            const size_t i = static_cast<size_t>(x) * channels + c;
                            out[x] =
                                CHostDocument::FromFile16(static_cast<uint16_t>(row[2 * i] << 8 | row[2 * i + 1]));
                        }
                    }
                } else if (channels == 1) {
                    std::memcpy(read.channel8(0) + offset, row, static_cast<size_t>(width));
                } else {
                    uint8_t* red = read.channel8(0) + offset;
                    uint8_t* green = read.channel8(1) + offset;
                    uint8_t* blue = read.channel8(2) + offset;
                    for (long x = 0; x < width; ++x) {
                        red[x] = row[3 * x];
                        green[x] = row[3 * x + 1];
                        blue[x] = row[3 * x + 2];
                    }
                }
            }
        });
        document = std::move(read);
    } catch (const std::bad_alloc&) {
        error = CImageFiles::NotEnoughMemory(name, width, height);
        return false;
    }
    return true;
}

namespace {

struct SLayout
{
    bool grey;
    bool deep;
    int channels; // in the file
    size_t rowSize;
};

SLayout LayoutOf(const CHostDocument& document, bool grey)
{
    const bool deep = document.depth() == 16;
    const int channels = grey ? 1 : 3;
    return {grey, deep, channels, static_cast<size_t>(document.width()) * channels * (deep ? 2 : 1)};
}

std::string Header(const CHostDocument& document, const SLayout& layout)
{
    char header[64];
    const int size = std::snprintf(header, sizeof header, "P%c\n%d %d\n%d\n", layout.grey ? '5' : '6',
                                   document.width(), document.height(), layout.deep ? 65535 : 255);
    return std::string(header, static_cast<size_t>(size));
}

// Rows first..last (exclusive) of the payload into out, in parallel.
void EncodeRows(const CHostDocument& document, const SLayout& layout, int first, int last, uint8_t* out)
{
    const int w = document.width();
    const int channels = layout.channels;
    // A grey document gives its one channel to each of P6's three.
    const int colours = document.colourChannels() >= 3 ? 3 : 1;
    tbb::parallel_for(tbb::blocked_range<int>(first, last), [&](const tbb::blocked_range<int>& rows) {
        for (int y = rows.begin(); y != rows.end(); ++y) {
            uint8_t* row = out + layout.rowSize * static_cast<size_t>(y - first);
            const size_t offset = static_cast<size_t>(w) * y;
            if (layout.deep) {
                for (int c = 0; c < channels; ++c) {
                    const uint16_t* in = document.channel16(colours == 3 ? c : 0) + offset;
                    for (int x = 0; x < w; ++x) {
                        const size_t i = static_cast<size_t>(x) * channels + c;
                        const uint16_t f = CHostDocument::ToFile16(in[x]);
                        row[2 * i] = static_cast<uint8_t>(f >> 8);
                        row[2 * i + 1] = static_cast<uint8_t>(f & 0xff);
                    }
                }
            } else if (channels == 1) {
                std::memcpy(row, document.channel8(0) + offset, static_cast<size_t>(w));
            } else {
                const uint8_t* red = document.channel8(0) + offset;
                const uint8_t* green = document.channel8(colours == 3 ? 1 : 0) + offset;
                const uint8_t* blue = document.channel8(colours == 3 ? 2 : 0) + offset;
                for (int x = 0; x < w; ++x) {
                    row[3 * x] = red[x];
                    row[3 * x + 1] = green[x];
                    row[3 * x + 2] = blue[x];
                }
            }
        }
    });
}

} // namespace

bool CPnmFile::Encode(const CHostDocument& document, bool grey, CImageFiles::Bytes& bytes, std::string& error)
{
    const SLayout layout = LayoutOf(document, grey);
    const std::string header = Header(document, layout);
    bytes.resize(header.size() + layout.rowSize * static_cast<size_t>(document.height()));
    std::memcpy(bytes.data(), header.data(), header.size());
    EncodeRows(document, layout, 0, document.height(), bytes.data() + header.size());
    (void)error;
    return true;
}

bool CPnmFile::EncodeTo(const CHostDocument& document, bool grey, const CImageFiles::Sink& sink,
                        std::string& error, size_t pieceBytes)
{
    const SLayout layout = LayoutOf(document, grey);
    const std::string header = Header(document, layout);
    if (!sink(reinterpret_cast<const uint8_t*>(header.data()), header.size(), error))
        return false;
    const int height = document.height();
    const int rowsPerPiece = static_cast<int>(std::max<size_t>(1, pieceBytes / layout.rowSize));
    CImageFiles::Bytes pieces[2];
    for (CImageFiles::Bytes& piece : pieces)
        piece.resize(layout.rowSize * static_cast<size_t>(std::min(rowsPerPiece, height)));
    EncodeRows(document, layout, 0, std::min(rowsPerPiece, height), pieces[0].data());
    // The scheduler's workers make each piece while this thread hands the
    // one before to the sink.
    tbb::task_group next;
    bool taken = true;
    for (int first = 0, k = 0; first < height && taken; first += rowsPerPiece, ++k) {
        const int last = std::min(first + rowsPerPiece, height);
        const int after = std::min(last + rowsPerPiece, height);
        if (after > last)
            next.run([&, last, after, k] { EncodeRows(document, layout, last, after, pieces[(k + 1) % 2].data()); });
        taken = sink(pieces[k % 2].data(), layout.rowSize * static_cast<size_t>(last - first), error);
        next.wait();
    }
    return taken;
}
