#pragma once

#include "Utility/ILogger.h"

#include <fstream>
#include <string>

// Writes each line to the plug-in's log file. The file is started afresh when
// the logger is created; a file that cannot be opened receives nothing.
class CLoggerFile : public ILogger
{
public:
    explicit CLoggerFile(const std::string& path);
    ~CLoggerFile() override;

    void write(const std::string& line) override;
    bool isOpen() const { return mStream.is_open(); }

private:
    std::ofstream mStream;
};
