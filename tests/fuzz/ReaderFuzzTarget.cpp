// The fuzz target of one image reader. Built with libFuzzer (scripts/fuzz.sh)
// it explores; built with FuzzReplayMain.cpp it replays the corpus in the
// test suite.
#include "ReaderFuzzTarget.h"

#include "host/CImageFiles.h"
#include "host/CImageHeader.h"
#include "host/CImageSource.h"
#include "host/CJpegFile.h"
#include "host/CPngFile.h"
#include "host/CPnmFile.h"
#include "host/CTiffFile.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#ifndef SEMARO_FUZZ_FORMAT
#error "SEMARO_FUZZ_FORMAT names the reader: Pnm, Tiff, Png or Jpeg"
#endif

namespace {

const char kName[] = "fuzz input";
// Far more than any file of the corpus needs, far less than the fuzzer's own limit.
constexpr uint64_t kMemoryLimit = uint64_t(256) << 20;
// Images up to this size are written and read back.
constexpr uint64_t kRoundTripPixels = uint64_t(1) << 20;

enum class Reader { Pnm, Tiff, Png, Jpeg };
// The macro is pasted in as an enumerator name, so a name outside Reader stops the compile.
constexpr Reader kReader = Reader::SEMARO_FUZZ_FORMAT;

// Runs the one reader that kReader fixes at compile time. SemaroFuzzRead calls it twice, on the
// raw input and on the bytes it has encoded itself, so both passes go through the same reader.
bool ReadWith(const CImageSource& source, const CImageFiles::ReadOptions& options, CHostDocument& document,
              std::string& error)
{
    switch (kReader) {
    case Reader::Pnm:
        return CPnmFile::Read(source, options, document, error);
    case Reader::Tiff:
        return CTiffFile::Read(source, options, document, error);
    case Reader::Png:
        return CPngFile::Read(source, options, document, error);
    case Reader::Jpeg:
        return CJpegFile::Read(source, options, document, error);
    }
    return false;
}

// Gives the format to write back in. The Pnm reader covers two, so the channel count picks: one
// channel gives Pgm, any other count Ppm. Whether that format can hold the document is left to
// CanWrite.
CImageFiles::Format FormatOf(const CHostDocument& document)
{
    switch (kReader) {
    case Reader::Pnm:
        return document.channels() == 1 ? CImageFiles::Format::Pgm : CImageFiles::Format::Ppm;
    case Reader::Tiff:
        return CImageFiles::Format::Tiff;
    case Reader::Png:
        return CImageFiles::Format::Png;
    case Reader::Jpeg:
        break;
    }
    return CImageFiles::Format::Jpeg;
}

// Aborting is what makes libFuzzer keep the input as a finding. In a replay it stops the whole run
// at that file.
[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "fuzz target: %s\n", what.c_str());
    std::abort();
}

} // namespace

bool SemaroFuzzRead(const uint8_t* data, size_t size)
{
    // What a stream's first bytes declare, as the stream would be judged.
    CImageHeader header;
    uint64_t needed = 0;
    const CImageHeader::Status status = CImageHeader::Probe(data, size, header, needed);
    // With size 64, an answer of 64 or less asks for nothing new, and a caller feeding a stream on
    // that advice would get no further.
    if (status == CImageHeader::Status::NeedMore && needed <= size)
        Fail("a header that asks for bytes it has");

    CImageFiles::ReadOptions options;
    options.memoryLimit = kMemoryLimit;
    const CImageSource source(kName, data, size);
    CHostDocument document;
    std::string error;
    if (!ReadWith(source, options, document, error)) {
        const bool named = error.rfind(std::string(kName) + ": ", 0) == 0 ||
                           error.rfind(std::string("not enough memory to read ") + kName, 0) == 0;
        // sizeof counts the terminator, so the limit is 11 + 2 = 13 characters, while the name
        // with its colon and space takes 12. A reason of a single character therefore fails too.
        if (!named || error.size() <= sizeof kName + 2)
            Fail("a refusal that does not say why: '" + error + "'");
        if (!document.empty())
            Fail("a refusal that left an image");
        return false;
    }
    if (document.empty())
        Fail("success without an image");
    if (status == CImageHeader::Status::Known &&
        (header.width != document.width() || header.height != document.height()))
        Fail("the header declares another size than the image has");
    // Multiplied in 64 bits, as the product of two ints could overflow. An image of 1024 by 1024
    // still makes the round trip, one more row does not.
    if (uint64_t(document.width()) * document.height() > kRoundTripPixels)
        return true;
    // Written in the format it came in, it reads back the same (JPEG: the same size).
    const CImageFiles::Format format = FormatOf(document);
    std::string why;
    if (!CImageFiles::CanWrite(document, format, why))
        return true;
    CImageFiles::Bytes bytes;
    // CanWrite has just agreed to this document, so a failure here means that the two disagree.
    if (!CImageFiles::Encode(document, format, CImageFiles::WriteOptions(), bytes, why))
        Fail("a read image that cannot be written: " + why);
    const CImageSource written("written", bytes.data(), bytes.size());
    CHostDocument back;
    if (!ReadWith(written, options, back, why))
        Fail("a written image that cannot be read: " + why);
    if (back.width() != document.width() || back.height() != document.height())
        Fail("the size changed on the way through a file");
    // Samples are compared only where the channel count was kept. JPEG is lossy, so its check ends
    // with the size.
    if (kReader != Reader::Jpeg && back.channels() == document.channels() &&
        !back.sampleDifference(document).empty())
        Fail("the samples changed on the way through a file: " + back.sampleDifference(document));
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SemaroFuzzRead(data, size);
    return 0;
}
