/*
 * Turns each outcome of a command into an exit code for the caller to return, with a line on
 * standard error unless it succeeded. Nothing here ends the process itself.
 */
#include "host/CCommandTool.h"

#include <cstdio>
#include <exception>
#include <new>

void CCommandTool::complain(const std::string& message) const
{
    std::fprintf(stderr, "%s: %s\n", mProgram, message.c_str());
}

int CCommandTool::usageError(const std::string& message) const
{
    complain(message);
    std::fprintf(stderr, "Try '%s --help' for more information.\n", mProgram);
    return kExitBadInput;
}

int CCommandTool::interrupted(const std::string& what) const
{
    complain("interrupted; " + what + " not written");
    return kExitInterrupted;
}

int CCommandTool::written(CImageOutput::Result result, const std::string& what, const std::string& error) const
{
    switch (result) {
    case CImageOutput::Result::Written:
        return kExitSuccess;
    case CImageOutput::Result::Interrupted:
        return interrupted(what);
    case CImageOutput::Result::Failed:
        // A failure shares the path below the switch with a value that has no case.
        break;
    }
    complain(error);
    return kExitBadInput;
}

int CCommandTool::guarded(const std::function<int()>& command) const
{
    // std::bad_alloc is itself a std::exception, so its handler must come first; otherwise running
    // out of memory would return kExitRunFailed.
    try {
        return command();
    } catch (const std::bad_alloc&) {
        complain("not enough memory");
        return kExitBadInput;
    } catch (const std::exception& e) {
        complain(e.what());
        return kExitRunFailed;
    }
}
