#include "host/CImageOutput.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

// The temporary output file, removed if a signal ends the program while it
// is being written.
char gTempPath[4096];
volatile std::sig_atomic_t gTempExists = 0;

void RemoveTempAndDie(int signal)
{
    if (gTempExists)
        unlink(gTempPath);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

class CSignalCleanup
{
public:
    CSignalCleanup()
    {
        for (int i = 0; i < kCount; ++i)
            mPrevious[i] = std::signal(kSignals[i], &RemoveTempAndDie);
    }
    ~CSignalCleanup()
    {
        for (int i = 0; i < kCount; ++i)
            std::signal(kSignals[i], mPrevious[i]);
    }

private:
    static constexpr int kCount = 4;
    static constexpr int kSignals[kCount] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    void (*mPrevious[kCount])(int);
};

} // namespace

std::string CImageOutput::FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string CImageOutput::FileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool CImageOutput::SameFile(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool CImageOutput::Check(const CHostDocument& document, const std::string& input, const std::string& output,
                         CImageFiles::Format& format, std::string& error)
{
    format = CImageFiles::FormatOfPath(output);
    std::string why;
    if (!CImageFiles::CanWrite(document, format, why)) {
        error = output + ": " + why;
        return false;
    }
    if (SameFile(input, output)) {
        error = output + ": is the input file; choose another output, the input is never overwritten";
        return false;
    }
    struct stat info;
    if (stat(output.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        error = output + ": is a folder";
        return false;
    }
    if (access(FolderOf(output).c_str(), W_OK | X_OK) != 0) {
        error = output + ": cannot write in " + FolderOf(output) + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool CImageOutput::WriteAtomically(const CHostDocument& document, const std::string& output,
                                   CImageFiles::Format format, std::string& error)
{
    const std::string pattern = FolderOf(output) + "/." + FileNameOf(output) + ".XXXXXX";
    if (pattern.size() >= sizeof gTempPath) {
        error = output + ": path too long";
        return false;
    }
    std::memcpy(gTempPath, pattern.c_str(), pattern.size() + 1);
    CSignalCleanup cleanup;
    const int fd = mkstemp(gTempPath);
    if (fd < 0) {
        error = output + ": cannot create a file in " + FolderOf(output) + ": " + std::strerror(errno);
        return false;
    }
    gTempExists = 1;
    // mkstemp makes the file private; a new image gets the usual permissions.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);

    std::string why;
    bool written = CImageFiles::Write(document, gTempPath, format, why);
    if (written && std::rename(gTempPath, output.c_str()) != 0) {
        why = std::strerror(errno);
        written = false;
    }
    if (!written) {
        unlink(gTempPath);
        error = output + ": cannot write the image: " + why;
    }
    gTempExists = 0;
    return written;
}
