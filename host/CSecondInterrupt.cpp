/*
 * Puts one handler on SIGINT and SIGTERM that passes a signal on to the handler installed before,
 * unless the run is already marked, when it prints a prepared line and exits. A signal handler is
 * given no object, so the line and the old handlers are globals and only one instance may live at
 * a time.
 */
#include "host/CSecondInterrupt.h"

#include "host/CCommandTool.h"
#include "host/CInterrupt.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM};
constexpr size_t kMaxLine = 256;

struct sigaction gPrevious[2];
char gLine[kMaxLine + 1];
size_t gLineLength = 0;

void OnSignal(int signal, siginfo_t* info, void* context)
{
    if (CInterrupt::Requested()) {
        // Only write and _exit are used, as both may be called from a signal handler.
        [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, gLine, gLineLength);
        _exit(CCommandTool::kExitInterrupted);
    }
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        if (kSignals[i] != signal)
            continue;
        const struct sigaction& previous = gPrevious[i];
        if (previous.sa_flags & SA_SIGINFO) {
            if (previous.sa_sigaction)
                previous.sa_sigaction(signal, info, context);
        } else if (previous.sa_handler != SIG_IGN && previous.sa_handler != SIG_DFL) {
            previous.sa_handler(signal);
        } else {
            // Nobody marks the run: mark it, so that the next signal ends it.
            CInterrupt::Request();
        }
    }
}

} // namespace

CSecondInterrupt::CSecondInterrupt(const std::string& line)
{
    gLineLength = std::min(line.size(), kMaxLine - 1);
    std::memcpy(gLine, line.data(), gLineLength);
    // The cut to 255 bytes above leaves room for this. The line is complete before any handler can
    // print it.
    gLine[gLineLength++] = '\n';
    struct sigaction action = {};
    action.sa_sigaction = &OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_SIGINFO;
    for (size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &action, &gPrevious[i]);
}

CSecondInterrupt::~CSecondInterrupt()
{
    for (size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &gPrevious[i], nullptr);
}
