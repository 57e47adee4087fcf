#pragma once

#include "host/CHostDocument.h"
#include "host/CImageFiles.h"

#include <string>
#include <vector>

// Where a tool's result image goes. A file appears only when it is whole:
// the image is written to a new file beside OUTPUT as it is encoded,
// flushed to the disk, and then put in OUTPUT's place in one step (and the
// folder flushed), so that even a power cut leaves the old file or the
// whole new one. An interrupt (see CInterrupt) that comes at any point
// before the rename leaves nothing. Standard output ("-"), a named pipe or
// a device gets the bytes once they are all encoded; a pipe nobody reads
// waits for its reader until an interrupt. An input file is never
// overwritten.
class CImageOutput
{
public:
    static constexpr const char* kStandardOutput = "-";
    static constexpr const char* kIsFolder = "is a directory";
    enum class Result { Written, Failed, Interrupted };

    // The format of OUTPUT: the given one (a known extension of OUTPUT must
    // agree with it), else the extension's; standard output needs one given.
    static bool FormatFor(const std::string& output, CImageFiles::Format given, CImageFiles::Format& format,
                          std::string& error);
    // Whether OUTPUT may be written: none of the inputs, not a folder, in a
    // folder this process may write. The error names the path and the problem.
    static bool CheckPath(const std::vector<std::string>& inputs, const std::string& output, std::string& error);
    // CheckPath, and whether the format can hold the document.
    static bool Check(const CHostDocument& document, const std::vector<std::string>& inputs,
                      const std::string& output, CImageFiles::Format format, std::string& error);

    // Whether outputs are flushed to the disk (fsync of the file before the
    // rename and of its folder after it); on unless a user says that the
    // outputs can be made again (a RAM disk, say). For the whole process.
    static void SetSync(bool sync);

    static Result Write(const CHostDocument& document, const std::string& output, CImageFiles::Format format,
                        const CImageFiles::WriteOptions& options, std::string& error);

    // Makes FOLDER and the folders above it that are missing, as mkdir -p
    // does. The error names the folder and the system's reason.
    static bool MakeFolder(const std::string& folder, std::string& error);

    static std::string FolderOf(const std::string& path);
    static std::string FileNameOf(const std::string& path);
    static bool SameFile(const std::string& a, const std::string& b);
    // The name for messages: the path, or "standard output".
    static std::string NameOf(const std::string& output);
};
