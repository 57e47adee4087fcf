#pragma once

#include <cinttypes>
#include <cstdint>

class ILogger;

// The process-wide log. Levels: 0 "Hgh> ", 1 "Err> ", 2 "Wrn> ", 3 "Ifo> ",
// 4 "Dbg> ", others "Usr> ". Lines above the threshold cost no formatting.

#define SEMARO_PRINTF(fmtIndex, firstArg) __attribute__((format(printf, fmtIndex, firstArg)))

// Installs the logger (owned); the previous one is destroyed and the depth reset.
void SetLogger(ILogger* logger);
ILogger* GetLogger();
void SetLogLevel(int threshold);
int GetLogLevel();
void SetLogPrefixes(bool on);
int GetLogDepth();

void Log(int level, const char* format, ...) SEMARO_PRINTF(2, 3);
void LogEnter(int level, const char* format, ...) SEMARO_PRINTF(2, 3);
void LogLeave(int level, const char* format, ...) SEMARO_PRINTF(2, 3);

// Pointers print in full: "0x" SEMARO_PTR_FMT with SemaroPtr(p).
#define SEMARO_PTR_FMT "%" PRIxPTR
inline uintptr_t SemaroPtr(const void* p) { return reinterpret_cast<uintptr_t>(p); }
