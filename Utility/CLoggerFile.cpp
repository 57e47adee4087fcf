#include "Utility/CLoggerFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr mode_t kPrivate = 0600;

} // namespace

CLoggerFile::CLoggerFile(const std::string& path)
{
    // Not blocking: a named pipe planted at the path must not stall the open.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, kPrivate);
    if (fd < 0) {
        // A pipe without a reader or a socket refuses a non-blocking open.
        mOpenError = path + ": " +
                     (errno == ELOOP   ? std::string("is a symbolic link")
                      : errno == ENXIO ? std::string("is not a regular file")
                                       : std::string(std::strerror(errno)));
        return;
    }
    struct stat info;
    std::string refusal;
    if (fstat(fd, &info) != 0)
        refusal = std::strerror(errno);
    else if (!S_ISREG(info.st_mode))
        refusal = "is not a regular file";
    else if (info.st_uid != geteuid())
        refusal = "belongs to another user";
    else if (info.st_nlink != 1)
        refusal = "has another name (a hard link)";
    // Emptied only once it is known to be this user's own log.
    else if (ftruncate(fd, 0) != 0 || fchmod(fd, kPrivate) != 0)
        refusal = std::strerror(errno);
    if (!refusal.empty()) {
        mOpenError = path + ": " + refusal;
        close(fd);
        return;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    mFd = fd;
}

CLoggerFile::~CLoggerFile()
{
    if (mFd >= 0)
        close(mFd);
}

void CLoggerFile::write(const std::string& line)
{
    if (mFd < 0)
        return;
    // One call per line, so that nothing is held back when the program ends
    // abruptly: the log is read after a failure, possibly a crash.
    std::string text = line;
    text += '\n';
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(mFd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}
