#pragma once

// Ctrl-C and the other signals that end a tool (interrupt, terminate,
// hang-up, quit) only mark the run as interrupted: the work in progress
// stops at its next check, and nothing is written after a signal came.
//
// Writing an output ends in a commit (the rename of the finished file):
// BeginCommit succeeds only while no signal has come, and a signal that
// arrives between BeginCommit and EndCommit leaves that output whole and
// interrupts what follows it.
class CInterrupt
{
public:
    // Installs the handlers; safe to call more than once.
    static void Install();
    static bool Requested();
    // As if a signal had come.
    static void Request();

    static bool BeginCommit();
    static void EndCommit();

    // Readable once a signal has come (for an event loop to notice it);
    // -1 before Install. DrainWake empties it.
    static int WakeDescriptor();
    static void DrainWake();
    // Readable for good once a signal has come, never drained: what a wait
    // in poll() on another thread watches beside its file; -1 before Install.
    static int SignalledDescriptor();
};
