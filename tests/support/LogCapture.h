#pragma once

// Installs a logger that keeps every line, for tests that check log texts.
// The previous logger is replaced (and destroyed); on destruction no logger
// is installed.

#include <string>
#include <vector>

class CapturingLogger;

class LogCapture
{
public:
    explicit LogCapture(int level = 4);
    ~LogCapture();

    std::vector<std::string> lines() const;
    // Lines with leading tabs removed.
    std::vector<std::string> trimmedLines() const;
    bool contains(const std::string& text) const;   // some line contains text
    bool hasLine(const std::string& line) const;    // some trimmed line equals it
    int count(const std::string& line) const;       // trimmed lines equal to it
    void clear();

private:
    CapturingLogger* mLogger;
};
