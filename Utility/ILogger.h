#pragma once

#include <string>

// Where finished log lines go. The log facility serialises calls to write.
class ILogger
{
public:
    virtual ~ILogger() = default;
    virtual void write(const std::string& line) = 0;
};
