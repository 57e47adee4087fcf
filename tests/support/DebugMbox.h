#pragma once

#include <cstdlib>

// Turns the debugging message boxes on or off for a test's scope; they are
// off again afterwards.
class DebugMbox
{
public:
    explicit DebugMbox(bool on)
    {
        if (on)
            setenv("SEMARO_DEBUG_MBOX", "1", 1);
        else
            unsetenv("SEMARO_DEBUG_MBOX");
    }
    ~DebugMbox() { unsetenv("SEMARO_DEBUG_MBOX"); }
    DebugMbox(const DebugMbox&) = delete;
    DebugMbox& operator=(const DebugMbox&) = delete;
};
