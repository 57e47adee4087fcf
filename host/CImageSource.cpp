#include "host/CImageSource.h"

#include "host/CImageFiles.h"
#include "host/CInterrupt.h"
#include "host/CInterruptibleIo.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace {

constexpr size_t kFirstReadBytes = size_t(1) << 20;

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
    if (mMapped)
        munmap(mMapped, mSize);
    mMapped = nullptr;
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
    bool ok = true;
    // Standard input may be a file already read in part: the rest is the image.
    const bool atStart = lseek(fd, 0, SEEK_CUR) <= 0;
    if (S_ISREG(info.st_mode) && info.st_size > 0 && atStart) {
        void* p = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (p != MAP_FAILED) {
            mMapped = p;
            mData = static_cast<const uint8_t*>(p);
            mSize = static_cast<size_t>(info.st_size);
        } else {
            ok = readToEnd(fd, error);
        }
    } else if (!S_ISREG(info.st_mode) || !atStart) {
        ok = readToEnd(fd, error);
    }
    close(fd);
    return ok;
}

bool CImageSource::readToEnd(int fd, std::string& error)
{
    try {
        size_t used = 0;
        mRead.resize(kFirstReadBytes);
        for (;;) {
            if (used == mRead.size())
                mRead.resize(mRead.size() * 2);
            const ssize_t n = CInterruptibleIo::Read(fd, mRead.data() + used, mRead.size() - used);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                error = CImageFiles::Problem(mName, std::strerror(errno));
                release();
                return false;
            }
            if (n == 0)
                break;
            used += static_cast<size_t>(n);
            if (CInterrupt::Requested()) {
                error = CImageFiles::Problem(mName, "interrupted");
                release();
                return false;
            }
        }
        mRead.resize(used);
        mData = mRead.data();
        mSize = used;
        return true;
    } catch (const std::bad_alloc&) {
        release();
        error = "not enough memory to read " + mName;
        return false;
    }
}
