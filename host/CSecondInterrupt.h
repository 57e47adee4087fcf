#pragma once

#include <string>

// While a filter module runs with its windows, the first interrupt or
// terminate signal is CInterrupt's: the run is marked and the module's
// windows close as cancelled. A user whose program did not end sends a
// second: while a CSecondInterrupt lives, that one prints its line and
// ends the process at once with the interrupted exit code. Nothing is
// written then: no output is under way while the module runs.
class CSecondInterrupt
{
public:
    // line: what the second signal prints (a newline is added). Install
    // CInterrupt first: its handlers are the ones that see the first.
    explicit CSecondInterrupt(const std::string& line);
    ~CSecondInterrupt();
    CSecondInterrupt(const CSecondInterrupt&) = delete;
    CSecondInterrupt& operator=(const CSecondInterrupt&) = delete;
};
