#pragma once

#include "host/CHostDocument.h"
#include "host/CImageFiles.h"

#include <string>
#include <vector>

// Where a tool's result image goes. A file appears only when it is whole:
// the image is written to a new file beside OUTPUT as it is encoded and
// then put in OUTPUT's place in one step, and an interrupt (see
// CInterrupt) that comes at any point before that leaves nothing. Standard
// output ("-"), a named pipe or a device gets the bytes once they are all
// encoded. An input file is never overwritten.
class CImageOutput
{
public:
    static constexpr const char* kStandardOutput = "-";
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

    static Result Write(const CHostDocument& document, const std::string& output, CImageFiles::Format format,
                        const CImageFiles::WriteOptions& options, std::string& error);

    static std::string FolderOf(const std::string& path);
    static std::string FileNameOf(const std::string& path);
    static bool SameFile(const std::string& a, const std::string& b);
    // The name for messages: the path, or "standard output".
    static std::string NameOf(const std::string& output);
};
