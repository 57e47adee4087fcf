#pragma once

#include "Utility/ILogger.h"

#include <string>

// Writes each line to the plug-in's log file. The log usually lies in a
// folder that every user of the machine may write (the temporary folder),
// so it is opened with care: a symbolic link at the path is not followed, a
// file that belongs to another user, has a second name (a hard link) or is
// no regular file is left alone, and a new file is readable by its owner
// only. The file is started afresh when the logger is created; a file that
// cannot be opened receives nothing, and openError says why.
class CLoggerFile : public ILogger
{
public:
    explicit CLoggerFile(const std::string& path);
    ~CLoggerFile() override;
    CLoggerFile(const CLoggerFile&) = delete;
    CLoggerFile& operator=(const CLoggerFile&) = delete;

    void write(const std::string& line) override;
    bool isOpen() const { return mFd >= 0; }
    // The path and the reason it was not opened; empty when it was.
    const std::string& openError() const { return mOpenError; }

private:
    int mFd = -1;
    std::string mOpenError;
};
