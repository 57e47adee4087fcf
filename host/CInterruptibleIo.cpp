#include "host/CInterruptibleIo.h"

#include "host/CInterrupt.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// How often a writer looks again for a reader of a named pipe: the system
// tells a writer nothing when one comes, so it tries the open again.
constexpr int kReaderRetryMs = 20;

bool IsFifo(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// Waits until fd reports one of events (or an error or hang-up), the
// interrupt came, or timeoutMs passed (-1: no limit). False with errno
// ECANCELED on an interrupt, or poll's errno.
bool Wait(int fd, short events, int timeoutMs)
{
    for (;;) {
        if (CInterrupt::Requested()) {
            errno = ECANCELED;
            return false;
        }
        pollfd watched[2] = {{fd, events, 0}, {CInterrupt::SignalledDescriptor(), POLLIN, 0}};
        const int count = watched[1].fd >= 0 ? 2 : 1;
        const int n = poll(watched, count, timeoutMs);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (CInterrupt::Requested()) {
            errno = ECANCELED;
            return false;
        }
        return true;
    }
}

} // namespace

int CInterruptibleIo::OpenForReading(const std::string& path)
{
    // Opening a pipe for reading waits for a writer unless it is told not to.
    const int flags = O_RDONLY | O_CLOEXEC | (IsFifo(path) ? O_NONBLOCK : 0);
    for (;;) {
        const int fd = open(path.c_str(), flags);
        if (fd >= 0 || errno != EINTR)
            return fd;
    }
}

int CInterruptibleIo::OpenForWriting(const std::string& path)
{
    if (!IsFifo(path)) {
        for (;;) {
            const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd >= 0 || errno != EINTR)
                return fd;
        }
    }
    for (;;) {
        const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0 || (errno != ENXIO && errno != EINTR))
            return fd;
        // No reader yet.
        if (CInterrupt::Requested()) {
            errno = ECANCELED;
            return -1;
        }
        if (CInterrupt::SignalledDescriptor() < 0) {
            usleep(kReaderRetryMs * 1000);
        } else if (!Wait(CInterrupt::SignalledDescriptor(), POLLIN, kReaderRetryMs)) {
            return -1;
        }
    }
}

ssize_t CInterruptibleIo::Read(int fd, void* buffer, size_t size)
{
    for (;;) {
        // A pipe opened without waiting reads as ended until a writer came:
        // poll tells a pipe with data, or one whose writers have gone.
        if (!Wait(fd, POLLIN, -1))
            return -1;
        const ssize_t n = read(fd, buffer, size);
        if (n >= 0 || (errno != EINTR && errno != EAGAIN))
            return n;
    }
}

bool CInterruptibleIo::WriteAll(int fd, const uint8_t* bytes, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, bytes + done, size - done);
        if (n >= 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN || !Wait(fd, POLLOUT, -1))
            return false;
    }
    return true;
}

CInterruptibleIo::CNonBlocking::CNonBlocking(int fd) : mFd(fd)
{
    struct stat info;
    if (fstat(fd, &info) != 0 || !(S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)))
        return;
    mFlags = fcntl(fd, F_GETFL);
    if (mFlags >= 0 && !(mFlags & O_NONBLOCK) && fcntl(fd, F_SETFL, mFlags | O_NONBLOCK) != 0)
        mFlags = -1;
}

CInterruptibleIo::CNonBlocking::~CNonBlocking()
{
    if (mFlags >= 0 && !(mFlags & O_NONBLOCK))
        fcntl(mFd, F_SETFL, mFlags);
}
