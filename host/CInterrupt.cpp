/*
 * One atomic state records whether a signal has come and whether a commit is under way, and two
 * pipes make the signal visible to poll(). A signal changes the state before it writes to the
 * pipes, so a woken thread finds Requested() true. Nothing leads from kInterrupted back to
 * kRunning.
 */
#include "host/CInterrupt.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <initializer_list>

namespace {

enum State : int { kRunning, kInterrupted, kCommitting, kCommittingInterrupted };

// Lock-free, so that the signal handler may change it.
std::atomic<int> gState{kRunning};
static_assert(std::atomic<int>::is_always_lock_free, "the handler needs a lock-free state");
int gWake[2] = {-1, -1};
int gSignalled[2] = {-1, -1};
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Runs inside the handler, so it only calls write(); on a full pipe that fails at once, and the
// pipe is readable anyway.
void Wake()
{
    const char byte = 1;
    for (int fd : {gWake[1], gSignalled[1]})
        if (fd >= 0) {
            [[maybe_unused]] const ssize_t n = write(fd, &byte, 1);
        }
}

void Mark()
{
    int state = gState.load();
    for (;;) {
        // During a commit the signal is only remembered; a repeated one changes nothing.
        const int next = state == kCommitting ? kCommittingInterrupted : state == kRunning ? kInterrupted : state;
        if (next == state || gState.compare_exchange_weak(state, next))
            break;
    }
}

void OnSignal(int)
{
    // The interrupted code may be about to read errno.
    const int saved = errno;
    Mark();
    Wake();
    errno = saved;
}

} // namespace

void CInterrupt::Install()
{
    if (gWake[0] < 0 && pipe2(gWake, O_CLOEXEC | O_NONBLOCK) != 0)
        gWake[0] = gWake[1] = -1;
    if (gSignalled[0] < 0 && pipe2(gSignalled, O_CLOEXEC | O_NONBLOCK) != 0)
        gSignalled[0] = gSignalled[1] = -1;
    struct sigaction action = {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls resume: every library in the process would
    // otherwise have to expect them.
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals)
        sigaction(signal, &action, nullptr);
}

bool CInterrupt::Requested()
{
    const int state = gState.load();
    return state == kInterrupted || state == kCommittingInterrupted;
}

void CInterrupt::Request()
{
    Mark();
    Wake();
}

bool CInterrupt::BeginCommit()
{
    int expected = kRunning;
    // The strong form, since a spurious failure would pass for an interrupt.
    return gState.compare_exchange_strong(expected, kCommitting);
}

void CInterrupt::EndCommit()
{
    int state = gState.load();
    // If a signal lands after the load, the exchange fails and reloads state, so the retry ends in
    // kInterrupted.
    while (state == kCommitting || state == kCommittingInterrupted) {
        const int next = state == kCommitting ? kRunning : kInterrupted;
        if (gState.compare_exchange_weak(state, next))
            break;
    }
}

int CInterrupt::WakeDescriptor()
{
    return gWake[0];
}

void CInterrupt::DrainWake()
{
    char bytes[64];
    while (gWake[0] >= 0 && read(gWake[0], bytes, sizeof bytes) > 0) {
    }
}

int CInterrupt::SignalledDescriptor()
{
    return gSignalled[0];
}
