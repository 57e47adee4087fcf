#include "host/CImageSource.h"

#include "host/CImageFiles.h"
#include "host/CInterrupt.h"
#include "host/CInterruptibleIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace {

// Enough for the header of any image file but one with much metadata first.
constexpr size_t kFirstReadBytes = size_t(64) << 10;

} // namespace

CImageSource::CImageSource(std::string name, const uint8_t* data, size_t size)
    : mName(std::move(name)), mData(data), mSize(size)
{
}

CImageSource::~CImageSource()
{
    release();
}

void CImageSource::release()
{
    mMapping.release();
    if (mStream >= 0)
        close(mStream);
    mStream = -1;
    mRead.clear();
    mRead.shrink_to_fit();
    mData = nullptr;
    mSize = 0;
}

std::string CImageSource::NameOf(const std::string& path)
{
    return path == kStandardInput ? "standard input" : path;
}

bool CImageSource::open(const std::string& path, std::string& error)
{
    release();
    const bool standardInput = path == kStandardInput;
    mName = NameOf(path);
    const int fd = standardInput ? dup(STDIN_FILENO) : CInterruptibleIo::OpenForReading(path);
    if (fd < 0) {
        error = CImageFiles::Problem(mName, std::strerror(errno));
        return false;
    }
    struct stat info;
    if (fstat(fd, &info) != 0) {
        error = CImageFiles::Problem(mName, std::strerror(errno));
        close(fd);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        error = CImageFiles::Problem(mName, "is a folder, not an image file");
        close(fd);
        return false;
    }
    // Standard input may be a file already read in part: the rest is the image.
    const bool atStart = lseek(fd, 0, SEEK_CUR) <= 0;
    if (S_ISREG(info.st_mode) && atStart && (info.st_size == 0 || mMapping.map(fd, size_t(info.st_size)))) {
        mData = mMapping.data();
        mSize = mMapping.size();
        close(fd);
        return true;
    }
    // A stream: its first bytes now, the rest when the caller knows how much
    // of it the image can need.
    mStream = fd;
    return readMore(kFirstReadBytes, error);
}

bool CImageSource::readMore(uint64_t wanted, std::string& error)
{
    try {
        size_t used = mSize;
        while (mStream >= 0 && used < wanted) {
            // Blocks that grow with what came so far, up to what is wanted.
            if (used == mRead.size())
                mRead.resize(size_t(std::min<uint64_t>(wanted, std::max(kFirstReadBytes, 2 * mRead.size()))));
            const ssize_t n = CInterruptibleIo::Read(mStream, mRead.data() + used, mRead.size() - used);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                error = CImageFiles::Problem(mName, std::strerror(errno));
                release();
                return false;
            }
            if (n == 0) {
                close(mStream);
                mStream = -1;
            }
            used += static_cast<size_t>(n);
            mData = mRead.data();
            mSize = used;
            if (CInterrupt::Requested()) {
                error = CImageFiles::Problem(mName, "interrupted");
                release();
                return false;
            }
        }
        return true;
    } catch (const std::bad_alloc&) {
        release();
        error = "not enough memory to read " + mName;
        return false;
    }
}
