#pragma once

#include "host/CHostDocument.h"
#include "host/CImageFiles.h"

#include <string>

// Where a tool's result image goes. The file appears only when it is whole:
// the image is written to a new file beside OUTPUT and renamed to it, and a
// signal during the writing removes the partial file. The input file is
// never overwritten.
class CImageOutput
{
public:
    // Whether OUTPUT can take the document: a format its extension names
    // that can hold the document, not the input file itself, not a folder,
    // in a folder this process may write. Sets format; the error names the
    // path and the problem.
    static bool Check(const CHostDocument& document, const std::string& input, const std::string& output,
                      CImageFiles::Format& format, std::string& error);

    static bool WriteAtomically(const CHostDocument& document, const std::string& output, CImageFiles::Format format,
                                std::string& error);

    static std::string FolderOf(const std::string& path);
    static std::string FileNameOf(const std::string& path);
    static bool SameFile(const std::string& a, const std::string& b);
};
