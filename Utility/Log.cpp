/*
 * Filters, formats and indents log lines and hands them to the one installed logger. A call passes
 * the threshold test, is formatted into a stack buffer and reaches the logger under gWriteMutex,
 * which also guards replacing it. LogEnter and LogLeave must be paired, because they move the
 * shared depth that indents the lines between them.
 */
#include "Utility/Log.h"

#include "Utility/ILogger.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

namespace {

// A formatted message may reach 2047 characters and a composed line 1023;
// longer text is cut.
constexpr size_t kMessageCapacity = 2048;
constexpr size_t kLineCapacity = 1024;

std::mutex gWriteMutex;
ILogger* gLogger = nullptr;
std::atomic<int> gThreshold{3};
std::atomic<bool> gPrefixes{false};
// Changed by the driving thread only; rows read it for their indentation.
std::atomic<int> gDepth{0};

const char* prefixOf(int level)
{
    switch (level) {
    case 0: return "Hgh> ";
    case 1: return "Err> ";
    case 2: return "Wrn> ";
    case 3: return "Ifo> ";
    case 4: return "Dbg> ";
    default: return "Usr> ";
    }
}

bool wanted(int level)
{
    // Lower levels are more urgent: the initial threshold 3 lets 0 to 3 through and drops 4.
    return level <= gThreshold.load(std::memory_order_relaxed);
}

void writeMessage(int level, const char* message)
{
    std::string line;
    if (gPrefixes.load(std::memory_order_relaxed))
        line = prefixOf(level);
    line.append(static_cast<size_t>(std::max(0, gDepth.load(std::memory_order_relaxed))), '\t');
    line += message;
    if (line.size() > kLineCapacity - 1)
        line.resize(kLineCapacity - 1);
    // Held during the write, so a logger must not call Log for a wanted level from its write: the
    // mutex is not recursive.
    std::lock_guard<std::mutex> lock(gWriteMutex);
    if (!gLogger)
        return;
    try {
        gLogger->write(line);
    } catch (...) {
        // The log never raises.
    }
}

void formatAndWrite(int level, const char* lead, const char* format, va_list args)
{
    char message[kMessageCapacity];
    int used = 0;
    if (lead)
        used = std::snprintf(message, sizeof message, "%s", lead);
    // After the lead "-> " used is 3, so the text goes on at message[3] with 2045 bytes left,
    // terminator included.
    std::vsnprintf(message + used, sizeof message - used, format, args);
    writeMessage(level, message);
}

bool hasLogger()
{
    std::lock_guard<std::mutex> lock(gWriteMutex);
    return gLogger != nullptr;
}

} // namespace

void SetLogger(ILogger* logger)
{
    std::lock_guard<std::mutex> lock(gWriteMutex);
    // Without this test, installing the current logger again would delete it and keep the dangling
    // pointer.
    if (logger == gLogger)
        return;
    try {
        delete gLogger;
    } catch (...) {
    }
    gLogger = logger;
    gDepth.store(0);
}

ILogger* GetLogger()
{
    std::lock_guard<std::mutex> lock(gWriteMutex);
    return gLogger;
}

void SetLogLevel(int threshold) { gThreshold.store(threshold); }
int GetLogLevel() { return gThreshold.load(); }
void SetLogPrefixes(bool on) { gPrefixes.store(on); }
int GetLogDepth() { return gDepth.load(); }

void Log(int level, const char* format, ...)
{
    if (!wanted(level))
        return;
    va_list args;
    va_start(args, format);
    formatAndWrite(level, nullptr, format, args);
    va_end(args);
}

void LogEnter(int level, const char* format, ...)
{
    // Checking for a logger first spares the formatting when nobody listens.
    if (wanted(level) && hasLogger()) {
        va_list args;
        va_start(args, format);
        formatAndWrite(level, "-> ", format, args);
        va_end(args);
    }
    // Raised even when the line was filtered out, so the depth stays balanced if the threshold
    // changes before LogLeave.
    gDepth.fetch_add(1);
}

void LogLeave(int level, const char* format, ...)
{
    int depth = gDepth.load();
    // Lowered before writing, so the closing line aligns with its opening one; a surplus LogLeave
    // stays at 0.
    if (depth > 0)
        gDepth.store(depth - 1);
    if (wanted(level) && hasLogger()) {
        va_list args;
        va_start(args, format);
        formatAndWrite(level, "<- ", format, args);
        va_end(args);
    }
}
