/*
 * Turns image files and streams into a CHostDocument and a document back into file bytes, leaving
 * the formats' details to one reader and writer class each. Reading goes by the first bytes of the
 * contents, writing by a format the caller gives or the path's extension implies. A source that is
 * not complete after opening is first buffered by ReadStream, which checks the declared size
 * before reading on; then ReadFormat hands it to the matching reader. Writing passes CanWrite
 * first, then encodes in memory or, for PPM and PGM, can go to a sink. Failures come back as false
 * with a message in error.
 */
#include "host/CImageFiles.h"

#include "host/CImageHeader.h"
#include "host/CImageSource.h"
#include "host/CJpegFile.h"
#include "host/CMemoryBudget.h"
#include "host/CPngFile.h"
#include "host/CPnmFile.h"
#include "host/CTiffFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <new>

namespace {

std::string Lower(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char holding a non-ASCII byte can be.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string LowerExtension(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder: in "/tmp/v1.2/scan" the dot is at 7 and the
    // slash at 9, so the extension is empty, not "2/scan".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    return Lower(path.substr(dot + 1));
}

// The signature's length is passed in because some signatures contain zero bytes, where strlen
// would stop. The size test comes first, so a source shorter than the signature is never compared
// past its end.
bool StartsWith(const uint8_t* bytes, size_t size, const char* magic, size_t magicSize)
{
    return size >= magicSize && std::memcmp(bytes, magic, magicSize) == 0;
}

std::string Size(long width, long height)
{
    return std::to_string(width) + " \u00d7 " + std::to_string(height);
}

// The reader of the source's format.
bool ReadFormat(const CImageSource& source, CHostDocument& document, std::string& error,
                const CImageFiles::ReadOptions& options)
{
    try {
        // Each known format returns from its case; only Unknown leaves the switch and reaches the
        // message after the catch.
        switch (CImageFiles::FormatOfContents(source.data(), source.size())) {
        case CImageFiles::Format::Png:
            return CPngFile::Read(source, options, document, error);
        case CImageFiles::Format::Jpeg:
            return CJpegFile::Read(source, options, document, error);
        case CImageFiles::Format::Tiff:
            return CTiffFile::Read(source, options, document, error);
        case CImageFiles::Format::Ppm:
        case CImageFiles::Format::Pgm:
            return CPnmFile::Read(source, options, document, error);
        case CImageFiles::Format::Unknown:
            break;
        }
    } catch (const std::bad_alloc&) {
        // The readers name the size where they know it; this is the last resort.
        document = CHostDocument();
        error = "not enough memory to read " + source.name();
        return false;
    }
    error = CImageFiles::Problem(source.name(), "not an image format this host reads (PNG, JPEG, TIFF, PGM, PPM)");
    return false;
}

// The rest of a stream, as far as the image its first bytes declare can
// need, once that image has passed the checks its reader makes before it
// allocates: a stream that is no image, or whose image is too large, is
// refused before any more of it is read. A PGM or PPM is read to the end
// of its first image; another format to the end of the stream, unless the
// stream goes on past what a file of its image can hold.
bool ReadStream(CImageSource& source, const CImageFiles::ReadOptions& options, std::string& error)
{
    const std::string& name = source.name();
    // A memoryLimit of 0 means no limit was set, and the budget is asked instead. FitsMemory uses
    // the same rule, so both judge by the same kind of figure.
    const uint64_t available = options.memoryLimit ? options.memoryLimit : CMemoryBudget::Available();
    CImageHeader header;
    // Each pass probes all bytes held so far and, if the header is not settled, reads until the
    // source holds needed bytes. That number is a total from the start of the stream, not an
    // increment, as the size test at the end of the pass shows.
    for (;;) {
        uint64_t needed = 0;
        const CImageHeader::Status status = CImageHeader::Probe(source.data(), source.size(), header, needed);
        if (status == CImageHeader::Status::Decide)
            return true; // the reader says what is wrong with what came
        if (status == CImageHeader::Status::Known)
            break;
        if (status == CImageHeader::Status::ReadAll) {
            // One byte beyond the budget is asked for, so that a stream that just fits can still
            // show its end: with 1000 bytes available up to 1001 are requested, and a stream of
            // 1000 ends before that.
            if (!source.readMore(available + 1, error))
                return false;
            if (!source.complete())
                error = "not enough memory to read " + name;
            return source.complete();
        }
        // Tested before the read, so a header that claims a huge length is refused without
        // buffering it.
        if (needed > available) {
            error = "not enough memory to read " + name;
            return false;
        }
        if (!source.readMore(needed, error))
            return false;
        if (source.size() < needed)
            return true; // it ended within its header
    }
    // The side limit goes before the memory check, so an oversized image is reported by its
    // dimensions and not as a lack of memory.
    if (header.width > CHostDocument::kMaxSide || header.height > CHostDocument::kMaxSide) {
        error = CImageFiles::TooLarge(name, header.width, header.height);
        return false;
    }
    // Too many channels: the reader names them.
    if (header.channels > CImageFiles::kMaxChannels)
        return true;
    if (!CImageFiles::FitsMemory(name, header.width, header.height, header.channels, header.depth,
                                 header.exactFileBytes, options, error))
        return false;
    const uint64_t most = header.maxFileBytes();
    // With an exact size known, reading stops there and the end of the stream is not required, so
    // whatever follows the first image stays unread. A stream that ends sooner is left for the
    // reader to report.
    if (header.exactFileBytes > 0)
        return source.readMore(most, error);
    // The extra byte tells a stream that ends in time from one that goes on. With most at 5000 and
    // plenty of memory, holding 5001 bytes without an end means the stream is too long; with only
    // 3000 available, reading stops at 3000 and memory is the reason given below.
    if (!source.readMore(std::min(most + 1, available), error))
        return false;
    if (source.complete())
        return true;
    if (source.size() > most)
        error = CImageFiles::Problem(name, "the stream goes on past the most a file of a " +
                                               Size(header.width, header.height) + " image can need (" +
                                               CMemoryBudget::Format(most) + ")");
    else
        error = CImageFiles::NotEnoughMemory(name, header.width, header.height);
    return false;
}

} // namespace

CImageFiles::Format CImageFiles::FormatOfContents(const uint8_t* bytes, size_t size)
{
    if (StartsWith(bytes, size, "\x89PNG\r\n\x1a\n", 8))
        return Format::Png;
    if (StartsWith(bytes, size, "\xff\xd8\xff", 3))
        return Format::Jpeg;
    // TIFF in both byte orders, II little-endian and MM big-endian: the number 42 ('*') marks
    // classic TIFF and 43 ('+') BigTIFF.
    if (StartsWith(bytes, size, "II*\0", 4) || StartsWith(bytes, size, "MM\0*", 4) ||
        StartsWith(bytes, size, "II+\0", 4) || StartsWith(bytes, size, "MM\0+", 4))
        return Format::Tiff;
    // Only P5 is reported as Pgm; the other digits, P2 included, come back as Ppm. For reading the
    // difference has no effect, since ReadFormat sends both to CPnmFile.
    if (size >= 2 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '7')
        return bytes[1] == '5' ? Format::Pgm : Format::Ppm;
    return Format::Unknown;
}

// Goes by the name alone, without opening the file; a path without an extension gives Unknown.
CImageFiles::Format CImageFiles::FormatOfPath(const std::string& path)
{
    return FormatOfName(LowerExtension(path));
}

// Expects the name without a dot, in any case: "JPEG" gives Jpeg, ".jpg" gives Unknown.
CImageFiles::Format CImageFiles::FormatOfName(const std::string& name)
{
    const std::string n = Lower(name);
    if (n == "png")
        return Format::Png;
    if (n == "jpg" || n == "jpeg")
        return Format::Jpeg;
    if (n == "tif" || n == "tiff")
        return Format::Tiff;
    if (n == "ppm")
        return Format::Ppm;
    if (n == "pgm")
        return Format::Pgm;
    return Format::Unknown;
}

namespace {

struct SCompressionName
{
    CHostDocument::Compression compression;
    const char* name;
};
// Both directions, name to value and value to name, search this one table, so a new entry serves
// both. Names must be lower case, because CompressionOfName lowers its input before comparing.
const SCompressionName kCompressionNames[] = {{CHostDocument::Compression::None, "none"},
                                              {CHostDocument::Compression::Lzw, "lzw"},
                                              {CHostDocument::Compression::Deflate, "deflate"}};

struct SSamplingName
{
    CHostDocument::Sampling sampling;
    const char* name;
};
// Shared by SamplingOfName and NameOf in the same way; the names are digits, so the lookup needs
// no lowering.
const SSamplingName kSamplingNames[] = {{CHostDocument::Sampling::S444, "444"},
                                        {CHostDocument::Sampling::S422, "422"},
                                        {CHostDocument::Sampling::S420, "420"}};

} // namespace

CHostDocument::Compression CImageFiles::CompressionOfName(const std::string& name)
{
    const std::string n = Lower(name);
    for (const SCompressionName& k : kCompressionNames)
        if (n == k.name)
            return k.compression;
    return CHostDocument::Compression::Unknown;
}

CHostDocument::Sampling CImageFiles::SamplingOfName(const std::string& name)
{
    for (const SSamplingName& k : kSamplingNames)
        if (name == k.name)
            return k.sampling;
    return CHostDocument::Sampling::Unknown;
}

const char* CImageFiles::NameOf(CHostDocument::Compression compression)
{
    for (const SCompressionName& k : kCompressionNames)
        if (compression == k.compression)
            return k.name;
    // Reached for a value without a table entry, such as Unknown; callers get an empty string, not
    // null.
    return "";
}

const char* CImageFiles::NameOf(CHostDocument::Sampling sampling)
{
    for (const SSamplingName& k : kSamplingNames)
        if (sampling == k.sampling)
            return k.name;
    return "";
}

const char* CImageFiles::FormatName(Format format)
{
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // here when a format is added.
    switch (format) {
    case Format::Png:
        return "PNG";
    case Format::Jpeg:
        return "JPEG";
    case Format::Tiff:
        return "TIFF";
    case Format::Ppm:
        return "PPM";
    case Format::Pgm:
        return "PGM";
    case Format::Unknown:
        break;
    }
    return "unknown";
}

// The result includes the dot, so it can be appended to a base name. FormatOfPath maps each of
// these back to the same format, while FormatOfName would not.
const char* CImageFiles::ExtensionOf(Format format)
{
    switch (format) {
    case Format::Png:
        return ".png";
    case Format::Jpeg:
        return ".jpg";
    case Format::Tiff:
        return ".tif";
    case Format::Ppm:
        return ".ppm";
    case Format::Pgm:
        return ".pgm";
    case Format::Unknown:
        break;
    }
    return "";
}

bool CImageFiles::Read(const std::string& path, CHostDocument& document, std::string& error,
                       const ReadOptions& options)
{
    CImageSource source;
    // ReadStream runs only if open left the source incomplete. When either step fails, document
    // has not been touched.
    if (!source.open(path, error) || (!source.complete() && !ReadStream(source, options, error)))
        return false;
    return Read(source, document, error, options);
}

bool CImageFiles::Read(const std::string& path, CHostDocument& document, std::string& error)
{
    return Read(path, document, error, ReadOptions());
}

bool CImageFiles::Read(const CImageSource& source, CHostDocument& document, std::string& error,
                       const ReadOptions& options)
{
    // A file cut short while it was read ends early, whatever the reader
    // made of the zeros in place of its lost end.
    const bool read = ReadFormat(source, document, error, options);
    // Asked only after the reader is done, because the file can shrink at any moment while it is
    // being read. The answer overrides even a successful read, and the document is emptied so that
    // no invented pixels reach the caller.
    if (!source.wasCut())
        return read;
    document = CHostDocument();
    error = EndsEarly(source.name());
    return false;
}

// TIFF takes every mode; PNG, JPEG and PPM take grey and RGB; PGM takes grey only. Error is set
// only on refusal.
bool CImageFiles::CanWrite(const CHostDocument& document, Format format, std::string& error)
{
    const CHostDocument::Mode mode = document.mode();
    const bool greyOrRgb = mode == CHostDocument::Mode::Grey || mode == CHostDocument::Mode::Rgb;
    switch (format) {
    case Format::Tiff:
        return true;
    case Format::Png:
    case Format::Jpeg:
    case Format::Ppm:
        if (greyOrRgb)
            return true;
        break;
    case Format::Pgm:
        if (mode == CHostDocument::Mode::Grey)
            return true;
        error = std::string("a ") + CHostDocument::ModeName(mode) + " image cannot be written as PGM (grey only)";
        return false;
    case Format::Unknown:
        error = "unknown output format (use .png, .jpg, .jpeg, .tif, .tiff, .ppm or .pgm)";
        return false;
    }
    // Only PNG, JPEG and PPM get here, with a mode other than grey or RGB, so the advice to use
    // TIFF always applies.
    error = std::string("a ") + CHostDocument::ModeName(mode) + " image cannot be written as " + FormatName(format)
            + " (use .tif or .tiff)";
    return false;
}

bool CImageFiles::Encode(const CHostDocument& document, Format format, const WriteOptions& options, Bytes& bytes,
                         std::string& error)
{
    // Refusing first means the encoders for PNG, JPEG, PPM and PGM are called only with modes
    // listed for them, and that Unknown never reaches the switch below.
    if (!CanWrite(document, format, error))
        return false;
    try {
        switch (format) {
        case Format::Tiff:
            return CTiffFile::Encode(document, options.tiffCompression, bytes, error);
        case Format::Png:
            return CPngFile::Encode(document, options.pngLevel, bytes, error);
        case Format::Jpeg:
            return CJpegFile::Encode(document, options.jpegQuality, options.jpegSampling, bytes, error);
        case Format::Ppm:
        case Format::Pgm:
            return CPnmFile::Encode(document, format == Format::Pgm, bytes, error);
        case Format::Unknown:
            break;
        }
    } catch (const std::bad_alloc&) {
        // Drops whatever was encoded so far before the message needs memory of its own, and leaves
        // the caller no partial file.
        bytes = Bytes();
        error = "not enough memory to write the image (" + Size(document.width(), document.height()) + ")";
    }
    return false;
}

bool CImageFiles::EncodeTo(const CHostDocument& document, Format format, const WriteOptions& options,
                           const Sink& sink, std::string& error)
{
    // These two formats are handed the sink directly, without a buffer for the whole file here.
    // They bypass Encode, so the mode check and the memory handler are repeated.
    if (format == Format::Ppm || format == Format::Pgm) {
        if (!CanWrite(document, format, error))
            return false;
        try {
            return CPnmFile::EncodeTo(document, format == Format::Pgm, sink, error);
        } catch (const std::bad_alloc&) {
            error = "not enough memory to write the image (" + Size(document.width(), document.height()) + ")";
            return false;
        }
    }
    Bytes bytes;
    // For the other formats the sink is called once with the complete file, and not at all if
    // encoding fails.
    return Encode(document, format, options, bytes, error) && sink(bytes.data(), bytes.size(), error);
}

bool CImageFiles::Write(const CHostDocument& document, const std::string& path, Format format, std::string& error,
                        const WriteOptions& options)
{
    Bytes bytes;
    // Encoding comes before open because O_TRUNC empties an existing file: an image that cannot be
    // encoded leaves the old file as it was.
    if (!Encode(document, format, options, bytes, error))
        return false;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    size_t done = 0;
    // write may take fewer bytes than offered, so the loop goes on from done: if 4096 of 10000
    // bytes are taken, the next call offers the remaining 5904.
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        // A signal interrupted the call before anything was written, so the same range is offered
        // again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // The message is taken before close, which may change errno.
            error = std::strerror(errno);
            close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // Some file systems report a failed write only on close, so its result decides whether the
    // file counts as written.
    if (close(fd) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

bool CImageFiles::Write(const CHostDocument& document, const std::string& path, Format format, std::string& error)
{
    return Write(document, path, format, error, WriteOptions());
}

bool CImageFiles::Write(const CHostDocument& document, const std::string& path, std::string& error)
{
    // An extension that is missing or not known becomes Unknown, which Encode refuses before the
    // path is opened.
    return Write(document, path, FormatOfPath(path), error, WriteOptions());
}

std::string CImageFiles::Problem(const std::string& name, const std::string& reason)
{
    return name + ": " + reason;
}

std::string CImageFiles::EndsEarly(const std::string& name)
{
    return Problem(name, "the image data ends early (truncated file)");
}

std::string CImageFiles::NotEnoughMemory(const std::string& name, long width, long height)
{
    // Ends without a full stop or reason because FitsMemory appends the figures to it.
    return "not enough memory to read " + name + " (" + Size(width, height) + ")";
}

std::string CImageFiles::TooLarge(const std::string& name, long width, long height)
{
    return Problem(name, "image of " + Size(width, height) + " is larger than " +
                             std::to_string(CHostDocument::kMaxSide) + " pixels on a side");
}

bool CImageFiles::FitsMemory(const std::string& name, long width, long height, int channels, int depth,
                             uint64_t readerBytes, const ReadOptions& options, std::string& error)
{
    // Both sides are widened before multiplying: 100000 by 100000 is 10,000,000,000 pixels, more
    // than 32 bits hold.
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    // A document keeps each sample in its own width: one byte at 8 bits.
    const uint64_t sampleBytes = depth == 16 ? 2 : 1;
    // Adds the document's samples, the caller's working memory per pixel and the reader's own
    // bytes. A 4000 by 3000 image with 3 channels of 16 bits, 15 working bytes and no reader bytes
    // needs 12,000,000 * (2 * 3 + 15) = 252,000,000 bytes.
    const uint64_t needed = pixels * (sampleBytes * uint64_t(channels) + options.workBytesPerPixel) + readerBytes;
    const uint64_t available = options.memoryLimit ? options.memoryLimit : CMemoryBudget::Available();
    if (needed <= available)
        return true;
    error = NotEnoughMemory(name, width, height) + ": it needs about " + CMemoryBudget::Format(needed) + ", and " +
            CMemoryBudget::Format(available) + " are available";
    return false;
}
