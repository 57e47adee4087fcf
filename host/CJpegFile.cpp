#include "host/CJpegFile.h"

#include "Utility/Log.h"
#include "host/CImageSource.h"
#include "host/CInterrupt.h"

#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include <tbb/parallel_for.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>

// The decoder and encoder report errors by a jump out of the library: the
// functions that call into it hold nothing that needs destroying, and keep
// their state in structures owned by their callers.

namespace {

// Rows decoded into one buffer while the previous buffer's rows are moved
// into the document on another thread.
constexpr JDIMENSION kRowsPerChunk = 64;
constexpr JDIMENSION kRowsPerCall = 16;
// An image is encoded in strips of this many rows of blocks, in parallel,
// joined by restart markers (the decoder's predictions start afresh at
// each); the strips depend on the image's size only, so the file does not
// depend on the number of threads.
constexpr int kStripBlockRows = 4;
constexpr uint64_t kStripsFromPixels = 1 << 20;
constexpr unsigned kMaxRestartInterval = 65535;
constexpr unsigned kExifSignatureSize = 6;
const char kExifSignature[kExifSignatureSize + 1] = "Exif\0";
// A marker segment holds at most this much after its length field.
constexpr size_t kMaxMarkerData = 65533;
// Each 8 x 8 block of a Huffman-coded scan takes at least one bit.
constexpr uint64_t kMinBitsPerBlock = 1;
// The coefficients a multi-scan (progressive) file keeps for the whole image.
constexpr uint64_t kCoefficientBytesPerBlock = DCTSIZE2 * sizeof(JCOEF);

struct SJpegError
{
    jpeg_error_mgr manager; // first: libjpeg hands out a pointer to it
    std::jmp_buf jump;
    bool endedEarly = false;
    bool outOfMemory = false;
    char message[JMSG_LENGTH_MAX] = {};
};

SJpegError& ErrorOf(j_common_ptr info)
{
    return *reinterpret_cast<SJpegError*>(info->err);
}

[[noreturn]] void OnError(j_common_ptr info)
{
    SJpegError& error = ErrorOf(info);
    if (info->err->msg_code == JERR_OUT_OF_MEMORY)
        error.outOfMemory = true;
    (*info->err->format_message)(info, error.message);
    std::longjmp(error.jump, 1);
}

void OnMessage(j_common_ptr info, int level)
{
    if (level >= 0)
        return; // traces
    SJpegError& error = ErrorOf(info);
    // The decoder makes up the rest of an image whose data runs out and
    // only warns: for this program that file ends early.
    const int code = info->err->msg_code;
    if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)
        error.endedEarly = true;
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    Log(2, "libjpeg: %s", text);
    info->err->num_warnings++;
}

void OnOutput(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    Log(3, "libjpeg: %s", text);
}

void Prepare(SJpegError& error, jpeg_error_mgr*& into)
{
    into = jpeg_std_error(&error.manager);
    error.manager.error_exit = &OnError;
    error.manager.emit_message = &OnMessage;
    error.manager.output_message = &OnOutput;
}

struct SDecoder
{
    jpeg_decompress_struct info;
    SJpegError error;
    bool created = false;
    JOCTET* icc = nullptr;
    unsigned iccSize = 0;
    bool interrupted = false;
    tbb::task_group conversions;

    SDecoder() { Prepare(error, info.err); }
    ~SDecoder()
    {
        conversions.wait();
        std::free(icc);
        if (created)
            jpeg_destroy_decompress(&info);
    }
};

bool ReadHeader(SDecoder& d, const uint8_t* data, size_t size)
{
    if (setjmp(d.error.jump))
        return false;
    jpeg_create_decompress(&d.info);
    d.created = true;
    jpeg_mem_src(&d.info, data, static_cast<unsigned long>(size));
    jpeg_save_markers(&d.info, JPEG_APP0 + 1, 0xffff);
    jpeg_save_markers(&d.info, JPEG_APP0 + 2, 0xffff);
    jpeg_read_header(&d.info, TRUE);
    jpeg_read_icc_profile(&d.info, &d.icc, &d.iccSize);
    return true;
}

// What a conversion of decoded rows needs to know, copied out of the
// decoder that goes on meanwhile.
struct SRowLayout
{
    JDIMENSION width = 0;
    J_COLOR_SPACE space = JCS_RGB;
    bool inverted = false; // Adobe's CMYK: 255 is no ink
};

void ConvertRows(const SRowLayout& layout, JSAMPARRAY rows, JDIMENSION first, JDIMENSION count,
                 CHostDocument& document)
{
    const JDIMENSION w = layout.width;
    for (JDIMENSION r = 0; r < count; ++r) {
        const JSAMPLE* in = rows[r];
        const size_t offset = size_t(w) * (first + r);
        if (layout.space == JCS_GRAYSCALE) {
            uint8_t* grey = document.channel8(0) + offset;
            for (JDIMENSION x = 0; x < w; ++x)
                grey[x] = in[x];
            continue;
        }
        uint8_t* red = document.channel8(0) + offset;
        uint8_t* green = document.channel8(1) + offset;
        uint8_t* blue = document.channel8(2) + offset;
        if (layout.space == JCS_RGB) {
            for (JDIMENSION x = 0; x < w; ++x) {
                red[x] = in[3 * x];
                green[x] = in[3 * x + 1];
                blue[x] = in[3 * x + 2];
            }
        } else {
            for (JDIMENSION x = 0; x < w; ++x) {
                const unsigned k = layout.inverted ? in[4 * x + 3] : 255u - in[4 * x + 3];
                for (int c = 0; c < 3; ++c) {
                    const unsigned ink = layout.inverted ? in[4 * x + c] : 255u - in[4 * x + c];
                    (c == 0 ? red : c == 1 ? green : blue)[x] = static_cast<uint8_t>(ink * k / 255u);
                }
            }
        }
    }
}

bool Decode(SDecoder& d, CHostDocument& document)
{
    if (setjmp(d.error.jump)) {
        d.conversions.wait();
        return false;
    }
    jpeg_start_decompress(&d.info);
    // A multi-scan file has been read whole by now.
    if (d.error.endedEarly)
        return false;
    SRowLayout layout;
    layout.width = d.info.output_width;
    layout.space = d.info.out_color_space;
    layout.inverted = d.info.saw_Adobe_marker;
    const JDIMENSION stride = d.info.output_width * JDIMENSION(d.info.output_components);
    JSAMPARRAY buffers[2];
    for (JSAMPARRAY& buffer : buffers)
        buffer = (*d.info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&d.info), JPOOL_IMAGE, stride,
                                              kRowsPerChunk);
    int current = 0;
    while (d.info.output_scanline < d.info.output_height) {
        const JDIMENSION first = d.info.output_scanline;
        JDIMENSION got = 0;
        while (got < kRowsPerChunk && d.info.output_scanline < d.info.output_height) {
            got += jpeg_read_scanlines(&d.info, buffers[current] + got, kRowsPerChunk - got);
            // A sequential file shows its end where it comes: stop there.
            if (d.error.endedEarly) {
                d.conversions.wait();
                return false;
            }
        }
        // The other buffer's rows are in the document; this one's go now.
        d.conversions.wait();
        JSAMPARRAY rows = buffers[current];
        d.conversions.run([layout, rows, first, got, &document] { ConvertRows(layout, rows, first, got, document); });
        current ^= 1;
        if (CInterrupt::Requested()) {
            d.conversions.wait();
            d.interrupted = true;
            return false;
        }
    }
    d.conversions.wait();
    jpeg_finish_decompress(&d.info);
    return !d.error.endedEarly;
}

std::vector<uint8_t> ExifOf(const jpeg_decompress_struct& info)
{
    for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next)
        if (m->marker == JPEG_APP0 + 1 && m->data_length > kExifSignatureSize &&
            std::memcmp(m->data, kExifSignature, kExifSignatureSize) == 0)
            return std::vector<uint8_t>(m->data + kExifSignatureSize, m->data + m->data_length);
    return {};
}

// The encoder's output, straight into the caller's bytes.
struct SDestination
{
    jpeg_destination_mgr manager; // first: libjpeg hands out a pointer to it
    CImageFiles::Bytes* bytes = nullptr;
    size_t firstSize = 0;
};

SDestination& DestinationOf(j_compress_ptr info)
{
    return *reinterpret_cast<SDestination*>(info->dest);
}

bool Grow(SDestination& d, size_t size)
{
    try {
        d.bytes->resize(size);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void InitDestination(j_compress_ptr info)
{
    SDestination& d = DestinationOf(info);
    if (!Grow(d, d.firstSize))
        ERREXIT(info, JERR_OUT_OF_MEMORY);
    d.manager.next_output_byte = d.bytes->data();
    d.manager.free_in_buffer = d.bytes->size();
}

boolean EmptyOutputBuffer(j_compress_ptr info)
{
    SDestination& d = DestinationOf(info);
    const size_t used = d.bytes->size();
    if (!Grow(d, 2 * used))
        ERREXIT(info, JERR_OUT_OF_MEMORY);
    d.manager.next_output_byte = d.bytes->data() + used;
    d.manager.free_in_buffer = d.bytes->size() - used;
    return TRUE;
}

void TermDestination(j_compress_ptr info)
{
    SDestination& d = DestinationOf(info);
    d.bytes->resize(d.bytes->size() - d.manager.free_in_buffer);
}

struct SEncoder
{
    jpeg_compress_struct info;
    SJpegError error;
    SDestination destination;
    bool created = false;

    SEncoder() { Prepare(error, info.err); }
    ~SEncoder()
    {
        if (created)
            jpeg_destroy_compress(&info);
    }
};

// How many luma samples one chroma sample spans, across and down.
struct SChroma
{
    int horizontal = 2;
    int vertical = 2;
};

SChroma ChromaOf(CHostDocument::Sampling sampling)
{
    switch (sampling) {
    case CHostDocument::Sampling::S444:
        return {1, 1};
    case CHostDocument::Sampling::S422:
        return {2, 1};
    case CHostDocument::Sampling::S420:
    case CHostDocument::Sampling::Unknown:
        break;
    }
    return {2, 2};
}

// The chroma resolution of a colour file, where it is one of the usual three.
CHostDocument::Sampling SamplingOf(const jpeg_decompress_struct& info)
{
    if (info.num_components != 3 || info.jpeg_color_space != JCS_YCbCr)
        return CHostDocument::Sampling::Unknown;
    const jpeg_component_info* c = info.comp_info;
    if (c[1].h_samp_factor != c[2].h_samp_factor || c[1].v_samp_factor != c[2].v_samp_factor ||
        c[0].h_samp_factor % c[1].h_samp_factor != 0 || c[0].v_samp_factor % c[1].v_samp_factor != 0)
        return CHostDocument::Sampling::Unknown;
    const int h = c[0].h_samp_factor / c[1].h_samp_factor, v = c[0].v_samp_factor / c[1].v_samp_factor;
    if (h == 1 && v == 1)
        return CHostDocument::Sampling::S444;
    if (h == 2 && v == 1)
        return CHostDocument::Sampling::S422;
    if (h == 2 && v == 2)
        return CHostDocument::Sampling::S420;
    return CHostDocument::Sampling::Unknown;
}

// Rows first .. first + count of the document as one JPEG file; the markers
// (Exif, profile, JFIF) go into the first strip only.
bool EncodeRows(SEncoder& e, const CHostDocument& document, int quality, const SChroma& chroma, int first,
                int count, bool markers, const std::vector<uint8_t>& exifMarker)
{
    if (setjmp(e.error.jump))
        return false;
    jpeg_create_compress(&e.info);
    e.created = true;
    e.destination.manager.init_destination = &InitDestination;
    e.destination.manager.empty_output_buffer = &EmptyOutputBuffer;
    e.destination.manager.term_destination = &TermDestination;
    e.info.dest = &e.destination.manager;

    const bool grey = document.colourChannels() == 1;
    e.info.image_width = JDIMENSION(document.width());
    e.info.image_height = JDIMENSION(count);
    e.info.input_components = grey ? 1 : 3;
    e.info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&e.info);
    jpeg_set_quality(&e.info, quality, TRUE);
    if (!grey) {
        e.info.comp_info[0].h_samp_factor = chroma.horizontal;
        e.info.comp_info[0].v_samp_factor = chroma.vertical;
    }
    // Exif belongs right after the start of the file, without JFIF.
    if (!markers || !exifMarker.empty())
        e.info.write_JFIF_header = FALSE;
    jpeg_start_compress(&e.info, TRUE);
    if (markers && !exifMarker.empty())
        jpeg_write_marker(&e.info, JPEG_APP0 + 1, exifMarker.data(), unsigned(exifMarker.size()));
    const std::vector<uint8_t>& icc = document.iccProfile();
    if (markers && !icc.empty())
        jpeg_write_icc_profile(&e.info, icc.data(), unsigned(icc.size()));

    const int components = e.info.input_components;
    const bool deep = document.depth() == 16;
    const int w = document.width();
    JSAMPARRAY rows = (*e.info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&e.info), JPOOL_IMAGE,
                                                  JDIMENSION(w * components), kRowsPerCall);
    while (e.info.next_scanline < e.info.image_height) {
        const JDIMENSION done = e.info.next_scanline;
        const JDIMENSION n = std::min(kRowsPerCall, e.info.image_height - done);
        for (JDIMENSION r = 0; r < n; ++r) {
            JSAMPLE* out = rows[r];
            const size_t offset = size_t(w) * (size_t(first) + done + r);
            for (int c = 0; c < components; ++c) {
                if (deep) {
                    const uint16_t* in = document.channel16(c) + offset;
                    for (int x = 0; x < w; ++x)
                        out[x * components + c] = static_cast<JSAMPLE>(CHostDocument::To8(in[x]));
                } else {
                    const uint8_t* in = document.channel8(c) + offset;
                    for (int x = 0; x < w; ++x)
                        out[x * components + c] = in[x];
                }
            }
        }
        jpeg_write_scanlines(&e.info, rows, n);
    }
    jpeg_finish_compress(&e.info);
    return true;
}

uint16_t BigEndian16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

// Where the frame header and the scan header of one of our own files
// start, and where the scan's entropy-coded data begins.
bool FindScan(const CImageFiles::Bytes& file, size_t& frameAt, size_t& scanAt, size_t& dataAt)
{
    frameAt = 0;
    for (size_t i = 2; i + 4 <= file.size();) {
        if (file[i] != 0xff)
            return false;
        const uint8_t marker = file[i + 1];
        const size_t length = BigEndian16(&file[i + 2]);
        if (marker == 0xc0 || marker == 0xc1)
            frameAt = i;
        if (marker == 0xda) {
            scanAt = i;
            dataAt = i + 2 + length;
            return frameAt != 0 && dataAt + 2 <= file.size();
        }
        i += 2 + length;
    }
    return false;
}

// The strips' files as one: the first one's headers with the whole height
// and the restart interval, then every strip's data, a restart marker
// between each two.
bool JoinStrips(std::vector<CImageFiles::Bytes>& strips, int height, unsigned restartInterval,
                CImageFiles::Bytes& bytes)
{
    size_t frameAt = 0, scanAt = 0, dataAt = 0;
    if (!FindScan(strips[0], frameAt, scanAt, dataAt))
        return false;
    size_t total = dataAt + 6 + 2;
    std::vector<size_t> starts(strips.size());
    for (size_t s = 0; s < strips.size(); ++s) {
        size_t f = 0, sc = 0;
        if (!FindScan(strips[s], f, sc, starts[s]))
            return false;
        total += strips[s].size() - 2 - starts[s] + 2;
    }
    bytes.resize(total);
    uint8_t* out = bytes.data();
    auto put = [&out](const uint8_t* from, size_t n) {
        std::memcpy(out, from, n);
        out += n;
    };
    const CImageFiles::Bytes& head = strips[0];
    put(head.data(), scanAt);
    // The frame header's height (after marker, length and precision).
    bytes[frameAt + 5] = static_cast<uint8_t>(height >> 8);
    bytes[frameAt + 6] = static_cast<uint8_t>(height & 0xff);
    const uint8_t restart[6] = {0xff, 0xdd, 0x00, 0x04, uint8_t(restartInterval >> 8), uint8_t(restartInterval & 0xff)};
    put(restart, sizeof restart);
    put(head.data() + scanAt, dataAt - scanAt);
    for (size_t s = 0; s < strips.size(); ++s) {
        if (s > 0) {
            const uint8_t marker[2] = {0xff, uint8_t(0xd0 + (s - 1) % 8)};
            put(marker, 2);
        }
        put(strips[s].data() + starts[s], strips[s].size() - 2 - starts[s]);
        strips[s] = CImageFiles::Bytes();
    }
    const uint8_t end[2] = {0xff, 0xd9};
    put(end, 2);
    bytes.resize(size_t(out - bytes.data()));
    return true;
}

} // namespace

bool CJpegFile::Read(const CImageSource& source, const CImageFiles::ReadOptions& options, CHostDocument& document,
                     std::string& error)
{
    const std::string& name = source.name();
    SDecoder d;
    auto failure = [&]() {
        if (d.error.endedEarly)
            return CImageFiles::EndsEarly(name);
        if (d.interrupted)
            return CImageFiles::Problem(name, "interrupted");
        return CImageFiles::Problem(name, std::string("damaged JPEG file (") + d.error.message + ")");
    };
    if (!ReadHeader(d, source.data(), source.size())) {
        error = failure();
        return false;
    }
    const jpeg_decompress_struct& info = d.info;
    const long width = long(info.image_width), height = long(info.image_height);
    // An arithmetic coder spends next to nothing on what it can predict: a
    // flat image of any size fits into a few bytes of it (32760 x 32760 grey
    // into 107 in all), so no size of file shows that it cannot hold the
    // image it declares, and a tiny file could make any image. Such files
    // are rare, and every tool that reads them can write Huffman coding.
    if (info.arith_code) {
        error = CImageFiles::Problem(name, "arithmetic-coded JPEG files are not supported "
                                           "(convert to Huffman coding first, for example with jpegtran)");
        return false;
    }
    J_COLOR_SPACE out;
    int channels;
    switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE:
        out = JCS_GRAYSCALE;
        channels = 1;
        break;
    case JCS_YCbCr:
    case JCS_RGB:
        out = JCS_RGB;
        channels = 3;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        out = JCS_CMYK;
        channels = 3;
        break;
    default:
        error = CImageFiles::Problem(name, "unsupported JPEG colour model (" + std::to_string(info.num_components) +
                                               " components)");
        return false;
    }
    if (width > CHostDocument::kMaxSide || height > CHostDocument::kMaxSide) {
        error = CImageFiles::TooLarge(name, width, height);
        return false;
    }
    uint64_t blocks = 0;
    for (int c = 0; c < info.num_components; ++c)
        blocks += uint64_t(info.comp_info[c].width_in_blocks) * info.comp_info[c].height_in_blocks;
    if (blocks * kMinBitsPerBlock > 8 * uint64_t(source.size())) {
        error = CImageFiles::EndsEarly(name);
        return false;
    }
    const bool multiScan = jpeg_has_multiple_scans(const_cast<jpeg_decompress_struct*>(&info));
    // The coefficients of a multi-scan file, the two buffers of decoded rows
    // and the decoder's own rows of each component.
    const uint64_t decoderBytes = (multiScan ? blocks * kCoefficientBytesPerBlock : 0) +
                                  uint64_t(width) * info.num_components * (kRowsPerChunk + kRowsPerCall) * 2;
    if (!CImageFiles::FitsMemory(name, width, height, channels, 8, decoderBytes, options, error))
        return false;

    try {
        // The saved markers last until the decoding ends.
        std::vector<uint8_t> exif = ExifOf(d.info);
        CHostDocument read(int(width), int(height), channels, 8);
        read.setExif(std::move(exif));
        read.setFileSampling(SamplingOf(d.info));
        d.info.out_color_space = out;
        if (!Decode(d, read)) {
            error = d.error.outOfMemory ? CImageFiles::NotEnoughMemory(name, width, height) : failure();
            return false;
        }
        if (d.icc && d.iccSize > 0)
            read.setIccProfile(std::vector<uint8_t>(d.icc, d.icc + d.iccSize));
        document = std::move(read);
    } catch (const std::bad_alloc&) {
        error = CImageFiles::NotEnoughMemory(name, width, height);
        return false;
    }
    return true;
}

bool CJpegFile::Encode(const CHostDocument& document, int quality, CHostDocument::Sampling sampling,
                       CImageFiles::Bytes& bytes, std::string& error)
{
    std::vector<uint8_t> exifMarker;
    const std::vector<uint8_t>& exif = document.exif();
    if (!exif.empty()) {
        if (exif.size() + kExifSignatureSize <= kMaxMarkerData) {
            exifMarker.resize(kExifSignatureSize + exif.size());
            std::memcpy(exifMarker.data(), kExifSignature, kExifSignatureSize);
            std::memcpy(exifMarker.data() + kExifSignatureSize, exif.data(), exif.size());
        } else {
            Log(2, "JPEG: the Exif data of %zu bytes does not fit one marker; it is left out", exif.size());
        }
    }
    quality = std::clamp(quality, 1, 100);
    const int w = document.width(), h = document.height();
    const bool grey = document.colourChannels() == 1;
    const SChroma chroma =
        ChromaOf(sampling != CHostDocument::Sampling::Unknown ? sampling : document.fileSampling());
    // The coded units: blocks of 8 x 8 grey, or for colour as many luma
    // blocks as one chroma block spans.
    const int unitWidth = grey ? DCTSIZE : chroma.horizontal * DCTSIZE;
    const int unitHeight = grey ? DCTSIZE : chroma.vertical * DCTSIZE;
    const int stripRows = kStripBlockRows * unitHeight;
    const int stripCount = (h + stripRows - 1) / stripRows;
    const unsigned restartInterval = unsigned((w + unitWidth - 1) / unitWidth) * kStripBlockRows;
    std::string why;
    std::atomic<bool> outOfMemory{false};
    auto encode = [&](CImageFiles::Bytes& into, int first, int count, bool markers) {
        SEncoder e;
        e.destination.bytes = &into;
        // About what a photo compresses to, so that the buffer rarely grows.
        e.destination.firstSize = std::max<size_t>(size_t(1) << 14, size_t(w) * count / 2);
        if (EncodeRows(e, document, quality, chroma, first, count, markers, exifMarker))
            return true;
        if (e.error.outOfMemory)
            outOfMemory = true;
        else if (markers)
            why = e.error.message;
        return false;
    };
    bool encoded;
    if (stripCount < 2 || uint64_t(w) * h < kStripsFromPixels || restartInterval > kMaxRestartInterval) {
        encoded = encode(bytes, 0, h, true);
    } else {
        std::vector<CImageFiles::Bytes> strips(static_cast<size_t>(stripCount));
        std::atomic<bool> failed{false};
        tbb::parallel_for(0, stripCount, [&](int s) {
            const int first = s * stripRows;
            if (!encode(strips[size_t(s)], first, std::min(stripRows, h - first), s == 0))
                failed = true;
        });
        encoded = !failed && JoinStrips(strips, h, restartInterval, bytes);
        if (!failed && !encoded)
            why = "the strips could not be joined";
    }
    if (!encoded) {
        bytes = CImageFiles::Bytes();
        if (outOfMemory)
            throw std::bad_alloc();
        error = "cannot write the JPEG image (" + (why.empty() ? std::string("unknown error") : why) + ")";
        return false;
    }
    return true;
}
