#pragma once

#include <cstdint>
#include <string>

// What this process may still allocate, so that work too large for the
// machine is refused before it starts instead of ending in the system's
// out-of-memory killer: the machine's physical memory, or less where the
// process runs under a limit (its address space or data size, as set with
// ulimit, or the memory limit of its control group), less what it uses.
class CMemoryBudget
{
public:
    static uint64_t Available();
    // The tightest memory limit of the control groups named in `membership`
    // (a /proc/PID/cgroup file), less their use without the file cache the
    // kernel can take back; UINT64_MAX without a limit. `root` is where the
    // hierarchies are mounted.
    static uint64_t ControlGroupRemaining(const std::string& membership, const std::string& root);
    // Under a limit of the address space or the data size, the C library's
    // memory pools per thread (64 MB of address space each) would take the
    // limit before any image could: one pool then serves all threads.
    static void FitAllocatorToLimits();
    // Rounded for a message: "850 MB", "6.4 GB" (decimal units).
    static std::string Format(uint64_t bytes);
};
