#pragma once

// What the vectorised neighbourhood rows share, on top of WideLanes: the
// choice between eight lanes at once and the plain per-pixel path (which
// tests can force), and a few moves between 8-bit channel values and 32-bit
// lanes. Every lane repeats the plain path's arithmetic in the same order
// and precision (IEEE single and double, no fused multiply-add), so both
// paths give the same bits.

#include "SemaroCore/Filters/WideLanes.h"

#include <cstdint>

#if defined(__x86_64__)
#define SEMARO_WIDE_LANES 1
#define SEMARO_WIDE __attribute__((target("avx2")))
#endif

namespace SimdLanes {

constexpr int kWide = 8;

// Whether a filter prepared now may take eight lanes at once: the processor
// has the instructions and the plain path was not asked for.
bool Wide();

// Forces the plain path (false) for every filter prepared afterwards, so
// that tests can compare both paths on one machine; true gives the
// processor's choice back.
void AllowWide(bool allowed);

#if defined(SEMARO_WIDE_LANES)

// Eight consecutive 8-bit values as eight 32-bit integers.
SEMARO_WIDE inline __m256i LoadInts(const uint8_t* p)
{
    return WideLanes::Load8(p);
}

// The same as single-precision values (exact: whole numbers below 256).
SEMARO_WIDE inline __m256 LoadFloats(const uint8_t* p)
{
    return _mm256_cvtepi32_ps(LoadInts(p));
}

// Eight 32-bit integers of 0..255 as eight consecutive 8-bit values.
SEMARO_WIDE inline void StoreBytes(uint8_t* p, __m256i v)
{
    WideLanes::Store8(p, v);
}

#endif

} // namespace SimdLanes
