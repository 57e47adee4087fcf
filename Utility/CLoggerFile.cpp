#include "Utility/CLoggerFile.h"

CLoggerFile::CLoggerFile(const std::string& path)
    : mStream(path, std::ios::out | std::ios::trunc)
{
}

CLoggerFile::~CLoggerFile() = default;

void CLoggerFile::write(const std::string& line)
{
    if (!mStream.is_open())
        return;
    // Flushed per line: the log is read after a failure, possibly a crash.
    mStream << line << '\n';
    mStream.flush();
}
