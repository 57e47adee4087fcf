#pragma once

#include <cstddef>
#include <cstdint>

// A regular file mapped for reading that may be cut short while it is
// mapped, as a photo still being copied into a folder is. Reading a page
// past the file's new end raises SIGBUS, which would kill the process; for
// the pages of a live mapping the handler puts zeros in their place
// instead and marks the mapping as cut, so that the reader, in whatever
// library or thread it runs, goes on to its end and its caller refuses the
// file as ending early. A SIGBUS anywhere else does what it did before.
class CMappedFile
{
public:
    CMappedFile() = default;
    ~CMappedFile();
    CMappedFile(const CMappedFile&) = delete;
    CMappedFile& operator=(const CMappedFile&) = delete;

    // Maps the first size bytes of the open file (the descriptor is
    // duplicated; the caller keeps its own). False when it cannot: the
    // caller then reads the file instead.
    bool map(int fd, size_t size);
    void release();

    const uint8_t* data() const { return static_cast<const uint8_t*>(mBase); }
    size_t size() const { return mSize; }
    // Whether the file lost bytes since it was mapped: a read met a page
    // past its end (and found zeros), or it is now shorter than mapped.
    bool wasCut() const;

private:
    void* mBase = nullptr;
    size_t mSize = 0;
    int mFd = -1;
    int mSlot = -1;
};
