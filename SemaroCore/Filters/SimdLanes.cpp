/*
 * Combines a processor check, made once and then remembered, with a process-wide switch.
 */
#include "SemaroCore/Filters/SimdLanes.h"

#include <atomic>

namespace SimdLanes {

namespace {

bool ProcessorHasWideLanes()
{
#if defined(SEMARO_WIDE_LANES)
    static const bool has = WideLanes::Available();
    return has;
#else
    return false;
#endif
}

std::atomic<bool> gWideAllowed{true};

} // namespace

bool Wide()
{
    // Relaxed order is enough because the flag publishes no other data.
    return gWideAllowed.load(std::memory_order_relaxed) && ProcessorHasWideLanes();
}

void AllowWide(bool allowed)
{
    gWideAllowed.store(allowed, std::memory_order_relaxed);
}

} // namespace SimdLanes
