#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The bytes of one input image. A regular file is mapped; standard input
// (the path "-"), a named pipe or a device is read to its end, so that the
// format can be told from the first bytes without losing them.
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

private:
    bool readToEnd(int fd, std::string& error);
    void release();

    std::string mName;
    const uint8_t* mData = nullptr;
    size_t mSize = 0;
    void* mMapped = nullptr;
    std::vector<uint8_t> mRead;
};
