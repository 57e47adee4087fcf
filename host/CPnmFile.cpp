/*
 * Reads and writes binary PGM and PPM images as documents of separate channels. Reading goes from
 * ParseHeader, which only looks at the header, through checks of side, payload length and memory,
 * to a parallel conversion of the rows; the caller's document is replaced only when all of them
 * were good. Writing starts from a small layout record that Header and EncodeRows share, so the
 * header and the row size agree. Encode puts the whole file in one buffer, while EncodeTo hands it
 * to a sink in pieces and keeps just two of them in memory.
 */
#include "host/CPnmFile.h"

#include "host/CImageSource.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Takes an int so that EOF can be passed: it matches none of the six and so ends the skipping of
// blanks.
bool IsBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The next header number at *at, past blanks and '#' comments; -1 when
// there is none. One blank ends the number; after maxval it is the last
// header byte.
long ReadHeaderNumber(const uint8_t* data, size_t size, size_t& at)
{
    // Takes one byte and moves on; at the end of the data it gives EOF each time and leaves `at`
    // where it is, so `at` never passes size.
    auto next = [&]() -> int { return at < size ? data[at++] : EOF; };
    int c = next();
    // Blanks and comments may alternate, so the loop goes round until something else turns up,
    // which must then be a digit.
    for (;;) {
        while (IsBlank(c))
            c = next();
        if (c != '#')
            break;
        // Stops on the line end without skipping it: the next round takes it as a blank.
        while (c != '\n' && c != '\r' && c != EOF)
            c = next();
    }
    if (c < '0' || c > '9')
        return -1;
    long value = 0;
    while (c >= '0' && c <= '9') {
        value = value * 10 + (c - '0');
        // Checked after each digit, so a long run of digits is given up early: 1000000000 still
        // passes, 1000000001 does not. ParseHeader relies on this limit for its product.
        if (value > 1000000000L)
            return -1;
        c = next();
    }
    // The byte after the digits is already consumed. It must be a blank, so "255#" and a file that
    // stops right after its last digit both count as having no number.
    return IsBlank(c) ? value : -1;
}

} // namespace

bool CPnmFile::ParseHeader(const uint8_t* data, size_t size, SHeader& header, std::string& reason)
{
    // Both magic bytes must be there before data[1] is looked at.
    if (size < 2 || data[0] != 'P') {
        reason = "not a PGM or PPM file";
        return false;
    }
    if (data[1] != '5' && data[1] != '6') {
        reason = std::string("unsupported Netpbm variant P") + char(data[1]) + " (binary P5 and P6 are supported)";
        return false;
    }
    header.channels = data[1] == '5' ? 1 : 3;
    size_t at = 2;
    // The three calls share `at`, so their order is the order of the numbers in the file: width,
    // height, maximum value.
    header.width = ReadHeaderNumber(data, size, at);
    header.height = ReadHeaderNumber(data, size, at);
    header.maxval = ReadHeaderNumber(data, size, at);
    // A number that could not be read is -1 and is caught here by the lower limits.
    if (header.width < 1 || header.height < 1 || header.maxval < 1 || header.maxval > 65535) {
        reason = "damaged PGM/PPM header";
        return false;
    }
    // For "P5 4 2 255" and a line end this is 11, with 8 payload bytes to follow. It is at most
    // size, so Read can subtract it from size without wrapping.
    header.payloadAt = at;
    // Netpbm: one byte a sample up to 255, else two, most significant first.
    header.sampleBytes = header.maxval > 255 ? 2 : 1;
    // Cannot overflow: with both sides at the reader's limit of 1000000000, three channels and two
    // bytes, it is 6 * 10^18, which fits 64 bits.
    header.payloadBytes = uint64_t(header.width) * uint64_t(header.height) * uint64_t(header.channels) *
                          uint64_t(header.sampleBytes);
    return true;
}

namespace {

// A file sample 0..maxval to the document's scale, rounded to nearest:
// 0..255 for a maxval up to 255, the host's 0..32768 above. 65535 gives
// exactly the 16-bit mapping of the other formats.
std::vector<uint16_t> SampleTable(long maxval)
{
    // One entry for each value from 0 to maxval, both included. Adding m / 2 before the division
    // rounds: with a maxval of 100, the sample 50 gives (50 * 255 + 50) / 100 = 128.
    const uint32_t m = uint32_t(maxval);
    const uint32_t white = maxval > 255 ? CHostDocument::kWhite16 : CHostDocument::kWhite8;
    std::vector<uint16_t> table(size_t(m) + 1);
    for (uint32_t v = 0; v <= m; ++v)
        table[v] = static_cast<uint16_t>((uint64_t(v) * white + m / 2) / m);
    return table;
}

} // namespace

bool CPnmFile::Read(const CImageSource& source, const CImageFiles::ReadOptions& options, CHostDocument& document,
                    std::string& error)
{
    const std::string& name = source.name();
    const uint8_t* data = source.data();
    const size_t size = source.size();
    SHeader header;
    std::string reason;
    if (!ParseHeader(data, size, header, reason)) {
        error = CImageFiles::Problem(name, reason);
        return false;
    }
    const long width = header.width, height = header.height, maxval = header.maxval;
    const int channels = header.channels;
    // ParseHeader lets through sides up to its own far looser limit. The document takes them as
    // int, so they are bounded before the casts below.
    if (width > CHostDocument::kMaxSide || height > CHostDocument::kMaxSide) {
        error = CImageFiles::TooLarge(name, width, height);
        return false;
    }
    const int sampleBytes = header.sampleBytes;
    const size_t rowSize = static_cast<size_t>(width) * channels * sampleBytes;
    // The file must hold the whole payload before any of it is allocated.
    if (size - header.payloadAt < header.payloadBytes) {
        error = CImageFiles::EndsEarly(name);
        return false;
    }
    // The two usual maxima need no table: 255 is copied as it is and 65535 goes through
    // FromFile16. No sample can exceed these two either, so only the scaled path looks for samples
    // that are too large.
    const bool scaled = maxval != 255 && maxval != 65535;
    // At most 131070 bytes, for a maxval of 65534. It is counted in the memory check because it
    // exists beside the document.
    const uint64_t tableBytes = scaled ? (uint64_t(maxval) + 1) * sizeof(uint16_t) : 0;
    if (!CImageFiles::FitsMemory(name, width, height, channels, sampleBytes * 8, tableBytes, options, error))
        return false;
    try {
        // Inside the try block, as the table and the document may both fail to be allocated.
        const std::vector<uint16_t> table = scaled ? SampleTable(maxval) : std::vector<uint16_t>();
        // Every sample is written below.
        CHostDocument read(static_cast<int>(width), static_cast<int>(height), channels, sampleBytes * 8,
                           channels == 1 ? CHostDocument::Mode::Grey : CHostDocument::Mode::Rgb,
                           CHostDocument::Samples::Unset);
        // A sample above maxval has no meaning in the format: the file is damaged.
        std::atomic<bool> aboveMaxval{false};
        // Rows converted in parallel: a large photo is read at the speed of
        // the disk, not of one core.
        const uint8_t* payload = data + header.payloadAt;
        // Each range writes only its own rows of each channel and reads shared data that does not
        // change, so no lock is needed.
        tbb::parallel_for(tbb::blocked_range<long>(0, height), [&](const tbb::blocked_range<long>& rows) {
            // Kept local to the range, so that the shared flag is touched at most once per range
            // and not once per sample.
            bool above = false;
            for (long y = rows.begin(); y != rows.end(); ++y) {
                const uint8_t* row = payload + rowSize * static_cast<size_t>(y);
                const size_t offset = static_cast<size_t>(width) * y;
                if (scaled) {
                    for (int c = 0; c < channels; ++c) {
                        for (long x = 0; x < width; ++x) {
                            // Index of the sample within the interleaved row: pixel 1, channel 2
                            // of a PPM is sample 5, which at two bytes a sample lies in bytes 10
                            // and 11.
                            const size_t i = static_cast<size_t>(x) * channels + c;
                            const uint32_t v = sampleBytes == 2 ? uint32_t(row[2 * i] << 8 | row[2 * i + 1]) : row[i];
                            above |= v > uint32_t(maxval);
                            // The clamp keeps the index inside the table for a bad sample too. The
                            // row is still finished, and the file is refused after the loop.
                            const uint16_t s = table[std::min(v, uint32_t(maxval))];
                            if (sampleBytes == 2)
                                read.channel16(c)[offset + size_t(x)] = s;
                            else
                                read.channel8(c)[offset + size_t(x)] = static_cast<uint8_t>(s);
                        }
                    }
                } else if (sampleBytes == 2) {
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
            if (above)
                aboveMaxval = true;
        });
        // Looked at after all rows are done. The half-good pixels are in `read`, so the caller's
        // document is still as it was.
        if (aboveMaxval) {
            error = CImageFiles::Problem(name, "damaged PGM/PPM file (a sample above the maximum value " +
                                                   std::to_string(maxval) + ")");
            return false;
        }
        document = std::move(read);
    } catch (const std::bad_alloc&) {
        error = CImageFiles::NotEnoughMemory(name, width, height);
        return false;
    }
    return true;
}

namespace {

// What the header and the row encoder must agree on. The number of channels comes from the wanted
// file type, not from the document.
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
    // Bytes in one row of the file, without padding: 100 pixels of 16-bit PPM take 100 * 3 * 2 =
    // 600.
    return {grey, deep, channels, static_cast<size_t>(document.width()) * channels * (deep ? 2 : 1)};
}

std::string Header(const CHostDocument& document, const SLayout& layout)
{
    // The longest text the format can give, with any int for the sides, is 33 characters, so it is
    // never cut and size is its true length.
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
            // The output is counted from `first`, the document's rows from the top, so a piece
            // from the middle of the image lands at the start of its buffer.
            uint8_t* row = out + layout.rowSize * static_cast<size_t>(y - first);
            const size_t offset = static_cast<size_t>(w) * y;
            if (layout.deep) {
                for (int c = 0; c < channels; ++c) {
                    // With one channel in the file c is 0, so a PGM from a colour document holds
                    // its first channel.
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
    // `bytes` is sized once for header and rows, then filled in place. An allocation failure
    // leaves as an exception, not through `error`.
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
    // The header goes out alone and first; if the sink refuses it, no buffers are made.
    if (!sink(reinterpret_cast<const uint8_t*>(header.data()), header.size(), error))
        return false;
    const int height = document.height();
    // With 8 MiB pieces and rows of 12000 bytes this is 699 rows. A row longer than a piece would
    // give 0, which is raised to 1 so that the loop advances.
    const int rowsPerPiece = static_cast<int>(std::max<size_t>(1, pieceBytes / layout.rowSize));
    CImageFiles::Bytes pieces[2];
    for (CImageFiles::Bytes& piece : pieces)
        piece.resize(layout.rowSize * static_cast<size_t>(std::min(rowsPerPiece, height)));
    // The first piece is made before the loop, which sets up its rule: on entering round k,
    // pieces[k % 2] holds the rows from first to last.
    EncodeRows(document, layout, 0, std::min(rowsPerPiece, height), pieces[0].data());
    // The scheduler's workers make each piece while this thread hands the
    // one before to the sink.
    tbb::task_group next;
    bool taken = true;
    // With 10 rows in pieces of 4, round 0 sends rows 0 to 3 while 4 to 7 are made, round 1 sends
    // those while 8 and 9 are made, and round 2 sends the last two and starts no task.
    for (int first = 0, k = 0; first < height && taken; first += rowsPerPiece, ++k) {
        const int last = std::min(first + rowsPerPiece, height);
        const int after = std::min(last + rowsPerPiece, height);
        if (after > last)
            next.run([&, last, after, k] { EncodeRows(document, layout, last, after, pieces[(k + 1) % 2].data()); });
        taken = sink(pieces[k % 2].data(), layout.rowSize * static_cast<size_t>(last - first), error);
        // Waited for even when the sink has refused: the task writes into `pieces` and uses other
        // locals, so it must end before they do. It also completes the buffer that the next round
        // sends.
        next.wait();
    }
    return taken;
}
