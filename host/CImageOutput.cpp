#include "host/CImageOutput.h"

#include "host/CImageSource.h"
#include "host/CInterrupt.h"
#include "host/CInterruptibleIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Whether outputs are flushed to the disk before they count as written.
bool gSync = true;

// All of the bytes, or the system's reason why not (or an interruption,
// where a stream made it wait).
bool WriteAll(int fd, const uint8_t* bytes, size_t size, std::string& why, bool& interrupted)
{
    if (CInterruptibleIo::WriteAll(fd, bytes, size))
        return true;
    interrupted = errno == ECANCELED;
    why = std::strerror(errno);
    return false;
}

bool IsFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A file that is not a regular one (a pipe, a device) is written as it is.
bool IsStream(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

// A stream that makes the writer wait (a reader that takes nothing) can
// only be left with part of the image, at an interrupt.
CImageOutput::Result WriteStream(int fd, const CImageFiles::Bytes& bytes, std::string& why)
{
    if (!CInterrupt::BeginCommit())
        return CImageOutput::Result::Interrupted;
    bool interrupted = false;
    const CInterruptibleIo::CNonBlocking nonBlocking(fd);
    const bool written = WriteAll(fd, bytes.data(), bytes.size(), why, interrupted);
    CInterrupt::EndCommit();
    return written       ? CImageOutput::Result::Written
           : interrupted ? CImageOutput::Result::Interrupted
                         : CImageOutput::Result::Failed;
}

// The folder's entry of a renamed file reaches the disk with the folder.
// A file system that cannot flush a folder (EINVAL) keeps its entries its
// own way.
bool SyncFolder(const std::string& folder, std::string& why)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        why = folder + ": " + std::strerror(errno);
        return false;
    }
    const bool synced = fsync(fd) == 0 || errno == EINVAL;
    if (!synced)
        why = folder + ": " + std::strerror(errno);
    close(fd);
    return synced;
}

// Puts the finished file in OUTPUT's place in one step: OUTPUT is the old
// file or the new one at every moment. The new file's data reached the
// disk before (see WriteRenamed), so a power cut after the rename leaves
// the old photo or the whole new one, on every file system.
bool Replace(const std::string& temp, const std::string& output)
{
    return std::rename(temp.c_str(), output.c_str()) == 0;
}

// The file is written beside OUTPUT as it is encoded, and stops at a signal.
// Placed: the image is in OUTPUT's place, whatever failed after that.
CImageOutput::Result WriteRenamed(const CHostDocument& document, const std::string& output,
                                  CImageFiles::Format format, const CImageFiles::WriteOptions& options,
                                  std::string& why, bool& placed)
{
    const std::string folder = CImageOutput::FolderOf(output);
    std::string temp = folder + "/." + CImageOutput::FileNameOf(output) + ".XXXXXX";
    const int fd = mkostemp(&temp[0], O_CLOEXEC);
    if (fd < 0) {
        why = "cannot create a file in " + folder + ": " + std::strerror(errno);
        return CImageOutput::Result::Failed;
    }
    // mkstemp makes the file private; a new image gets the usual permissions.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    bool interrupted = false;
    const CImageFiles::Sink sink = [&](const uint8_t* bytes, size_t size, std::string& reason) {
        if (CInterrupt::Requested()) {
            interrupted = true;
            return false;
        }
        return WriteAll(fd, bytes, size, reason, interrupted);
    };
    bool written = CImageFiles::EncodeTo(document, format, options, sink, why);
    // The data on the disk before the name: a rename that reached the disk
    // first would leave an empty or partial file after a power cut.
    if (written && gSync && fsync(fd) != 0) {
        why = std::strerror(errno);
        written = false;
    }
    if (close(fd) != 0 && written) {
        why = std::strerror(errno);
        written = false;
    }
    if (!written) {
        unlink(temp.c_str());
        return interrupted ? CImageOutput::Result::Interrupted : CImageOutput::Result::Failed;
    }
    if (!CInterrupt::BeginCommit()) {
        unlink(temp.c_str());
        return CImageOutput::Result::Interrupted;
    }
    const bool renamed = Replace(temp, output);
    if (!renamed) {
        why = std::strerror(errno);
        unlink(temp.c_str());
    }
    CInterrupt::EndCommit();
    if (!renamed)
        return CImageOutput::Result::Failed;
    // What may fail now is only that the new name is on the disk.
    placed = true;
    return !gSync || SyncFolder(folder, why) ? CImageOutput::Result::Written : CImageOutput::Result::Failed;
}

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

std::string CImageOutput::NameOf(const std::string& output)
{
    return output == kStandardOutput ? "standard output" : output;
}

bool CImageOutput::FormatFor(const std::string& output, CImageFiles::Format given, CImageFiles::Format& format,
                             std::string& error)
{
    if (output != kStandardOutput && IsFolder(output)) {
        error = output + ": " + kIsFolder;
        return false;
    }
    const CImageFiles::Format named = output == kStandardOutput ? CImageFiles::Format::Unknown
                                                                : CImageFiles::FormatOfPath(output);
    if (given != CImageFiles::Format::Unknown && named != CImageFiles::Format::Unknown && named != given &&
        !(given == CImageFiles::Format::Ppm && named == CImageFiles::Format::Pgm)) {
        error = NameOf(output) + ": the name says " + CImageFiles::FormatName(named) + ", the format asked for is " +
                CImageFiles::FormatName(given);
        return false;
    }
    format = given != CImageFiles::Format::Unknown ? given : named;
    if (format == CImageFiles::Format::Unknown) {
        error = NameOf(output) + ": " +
                (output == kStandardOutput || IsStream(output)
                     ? std::string("give the format with --format (png, jpg, tif or ppm)")
                     : std::string("unknown output format (use .png, .jpg, .jpeg, .tif, .tiff, .ppm or .pgm)"));
        return false;
    }
    return true;
}

bool CImageOutput::CheckPath(const std::vector<std::string>& inputs, const std::string& output, std::string& error)
{
    if (output == kStandardOutput)
        return true;
    for (const std::string& input : inputs)
        if (input != CImageSource::kStandardInput && (input == output || SameFile(input, output))) {
            error = output + ": is the input file " + input +
                    "; choose another output, the input is never overwritten";
            return false;
        }
    if (IsFolder(output)) {
        error = output + ": " + kIsFolder;
        return false;
    }
    if (IsStream(output))
        return true;
    const std::string folder = FolderOf(output);
    struct stat info;
    const int problem = stat(folder.c_str(), &info) != 0         ? errno
                        : !S_ISDIR(info.st_mode)                 ? ENOTDIR
                        : access(folder.c_str(), W_OK | X_OK) != 0 ? errno
                                                                   : 0;
    if (problem != 0) {
        error = output + ": cannot write in " + folder + ": " + std::strerror(problem);
        return false;
    }
    return true;
}

bool CImageOutput::Check(const CHostDocument& document, const std::vector<std::string>& inputs,
                         const std::string& output, CImageFiles::Format format, std::string& error)
{
    std::string why;
    if (!CImageFiles::CanWrite(document, format, why)) {
        error = NameOf(output) + ": " + why;
        return false;
    }
    return CheckPath(inputs, output, error);
}

CImageOutput::Result CImageOutput::Write(const CHostDocument& document, const std::string& output,
                                         CImageFiles::Format format, const CImageFiles::WriteOptions& options,
                                         std::string& error)
{
    if (CInterrupt::Requested())
        return Result::Interrupted;
    std::string why;
    Result result = Result::Failed;
    bool placed = false;
    if (output != kStandardOutput && !IsStream(output)) {
        result = WriteRenamed(document, output, format, options, why, placed);
    } else if (CImageFiles::Bytes bytes; CImageFiles::Encode(document, format, options, bytes, why)) {
        // A stream gets nothing until the whole file is made.
        if (CInterrupt::Requested()) {
            result = Result::Interrupted;
        } else if (output == kStandardOutput) {
            result = WriteStream(STDOUT_FILENO, bytes, why);
        } else {
            // A named pipe is opened once a reader comes, or an interrupt.
            const int fd = CInterruptibleIo::OpenForWriting(output);
            if (fd < 0 && errno == ECANCELED) {
                result = Result::Interrupted;
            } else if (fd < 0) {
                why = std::strerror(errno);
            } else {
                result = WriteStream(fd, bytes, why);
                if (close(fd) != 0 && result == Result::Written) {
                    why = std::strerror(errno);
                    result = Result::Failed;
                }
            }
        }
    }
    if (result == Result::Failed)
        error = NameOf(output) + (placed ? ": written, but its folder could not be flushed to the disk: "
                                         : ": cannot write the image: ") +
                why;
    return result;
}

void CImageOutput::SetSync(bool sync)
{
    gSync = sync;
}

bool CImageOutput::MakeFolder(const std::string& folder, std::string& error)
{
    if (IsFolder(folder))
        return true;
    // Each missing folder from the top, as mkdir -p makes them: mode 0777
    // less the umask.
    for (size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        const std::string part = folder.substr(0, end);
        if (!part.empty() && part.back() != '/' && mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
            error = folder + ": cannot create the folder: " + std::strerror(errno);
            return false;
        }
        if (end == std::string::npos)
            break;
    }
    if (!IsFolder(folder)) {
        error = folder + ": " + std::strerror(ENOTDIR);
        return false;
    }
    return true;
}
