#pragma once

#include "host/CImageFiles.h"
#include "host/CMappedFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The bytes of one input image. A regular file is mapped (see CMappedFile:
// a file cut short while it is read shows as wasCut). Of a stream
// (standard input, the path "-", a named pipe or a device) open reads the
// first bytes, so that the format and the image's size can be told before
// the rest is read as far as the image can need.
class CImageSource
{
public:
    static constexpr const char* kStandardInput = "-";

    CImageSource() = default;
    // Bytes held by the caller, named for messages (tests, fuzzing).
    CImageSource(std::string name, const uint8_t* data, size_t size);
    ~CImageSource();
    CImageSource(const CImageSource&) = delete;
    CImageSource& operator=(const CImageSource&) = delete;

    // The error names the file and the problem.
    bool open(const std::string& path, std::string& error);

    // The path, or "standard input".
    const std::string& name() const { return mName; }
    static std::string NameOf(const std::string& path);
    const uint8_t* data() const { return mData; }
    size_t size() const { return mSize; }
    // Whether the source holds all of its input: a file, or a stream read
    // to its end.
    bool complete() const { return mStream < 0; }
    // Reads on until the source holds wanted bytes or the stream ends.
    bool readMore(uint64_t wanted, std::string& error);
    // Whether the file lost bytes while it was read: what was read of it
    // then is not the image, whatever it looks like.
    bool wasCut() const { return mMapping.wasCut(); }

private:
    void release();

    std::string mName;
    const uint8_t* mData = nullptr;
    size_t mSize = 0;
    CMappedFile mMapping;
    int mStream = -1; // until the stream's end is read
    CImageFiles::Bytes mRead;
};
