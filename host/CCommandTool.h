#pragma once

#include "host/CImageOutput.h"

#include <functional>
#include <string>

// What the command-line tools share: how they speak (one line on standard
// error, "PROGRAM: message") and how they end.
class CCommandTool
{
public:
    static constexpr int kExitSuccess = 0;
    static constexpr int kExitRunFailed = 1;
    // Bad usage, a bad or unwritable file, an image too large for the memory.
    static constexpr int kExitBadInput = 2;
    static constexpr int kExitInterrupted = 130;

    explicit CCommandTool(const char* program) : mProgram(program) {}

    const char* program() const { return mProgram; }
    void complain(const std::string& message) const;
    // The message and where to find help; the exit code of bad usage.
    int usageError(const std::string& message) const;
    // "interrupted; WHAT not written", and the exit code of an interrupted run.
    int interrupted(const std::string& what) const;
    // The exit code of writing WHAT; a failure (the writer's error) or an
    // interruption is said.
    int written(CImageOutput::Result result, const std::string& what, const std::string& error) const;
    // Runs a command. What escapes it is one line and an exit code, never
    // an abort: the readers and writers name the image that did not fit, so
    // running out of memory here is what is left of the work around them;
    // anything else is a resource the system refused (threads under an
    // address-space limit, say).
    int guarded(const std::function<int()>& command) const;

private:
    const char* mProgram;
};
