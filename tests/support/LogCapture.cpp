/*
 * Collects log lines in memory and answers questions about them. The constructor hands a
 * CapturingLogger to SetLogger and keeps a plain pointer to it, so the queries work only while
 * that logger stays installed. Writes and reads share one mutex, and each query works on a copy of
 * the lines, so logging may go on meanwhile.
 */
#include "LogCapture.h"

#include "Utility/ILogger.h"
#include "Utility/Log.h"

#include <algorithm>
#include <mutex>

class CapturingLogger : public ILogger
{
public:
    void write(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.push_back(line);
    }
    std::vector<std::string> lines()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mLines;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.clear();
    }

private:
    std::mutex mMutex;
    std::vector<std::string> mLines;
};

LogCapture::LogCapture(int level)
    : mLogger(new CapturingLogger)
{
    SetLogger(mLogger);
    SetLogLevel(level);
    SetLogPrefixes(false);
}

LogCapture::~LogCapture()
{
    SetLogger(nullptr);
}

std::vector<std::string> LogCapture::lines() const
{
    return mLogger->lines();
}

std::vector<std::string> LogCapture::trimmedLines() const
{
    std::vector<std::string> out = lines();
    // A line of nothing but tabs is erased whole and stays in the list as an empty line; tabs
    // after the first other character are kept.
    for (std::string& l : out)
        l.erase(0, l.find_first_not_of('\t') == std::string::npos ? l.size() : l.find_first_not_of('\t'));
    return out;
}

bool LogCapture::contains(const std::string& text) const
{
    const auto all = lines();
    return std::any_of(all.begin(), all.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

bool LogCapture::hasLine(const std::string& line) const
{
    return count(line) > 0;
}

int LogCapture::count(const std::string& line) const
{
    const auto all = trimmedLines();
    return static_cast<int>(std::count(all.begin(), all.end(), line));
}

void LogCapture::clear()
{
    mLogger->clear();
}
