#pragma once

// Eight pixels of one channel at once, for the rows that have a wide path
// beside their plain one. Every lane does the plain path's IEEE operations
// in the same order (no fused multiply-add), so the bits are the same; the
// callers choose the wide path when the processor has AVX2.

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <cstdint>
#include <cstring>

namespace WideLanes {

inline bool Available()
{
#if defined(__x86_64__)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

#if defined(__x86_64__)

// Eight 8-bit values as eight 32-bit integers.
__attribute__((target("avx2"))) inline __m256i Load8(const uint8_t* p)
{
    int64_t packed;
    std::memcpy(&packed, p, sizeof packed);
    return _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(packed));
}

// The low 8 bits of eight 32-bit integers.
__attribute__((target("avx2"))) inline void Store8(uint8_t* p, __m256i v)
{
    const __m256i lowBytes = _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4, 8,
                                              12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i bytes = _mm256_shuffle_epi8(v, lowBytes);
    const uint32_t low = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(bytes)));
    const uint32_t high = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_extracti128_si256(bytes, 1)));
    std::memcpy(p, &low, sizeof low);
    std::memcpy(p + 4, &high, sizeof high);
}

// a where mask is set, else b (mask lanes all ones or all zeros).
__attribute__((target("avx2"))) inline __m256i Select(__m256i mask, __m256i a, __m256i b)
{
    return _mm256_blendv_epi8(b, a, mask);
}

__attribute__((target("avx2"))) inline __m256 Select(__m256 mask, __m256 a, __m256 b)
{
    return _mm256_blendv_ps(b, a, mask);
}

// PixelMath::RescaleOverflow lane by lane: where the largest of a lane's
// three values passes 255, each is multiplied by 254 / largest (the factor
// in single precision, the product in double) and truncated.
__attribute__((target("avx2"))) inline __m256i RescaledLanes(__m256i v, __m256d lowFactor, __m256d highFactor)
{
    const __m128i low = _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(v)), lowFactor));
    const __m128i high =
        _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(v, 1)), highFactor));
    return _mm256_set_m128i(high, low);
}

__attribute__((target("avx2"))) inline void RescaleOverflow(__m256i& r, __m256i& g, __m256i& b)
{
    const __m256i largest = _mm256_max_epi32(r, _mm256_max_epi32(g, b));
    const __m256i over = _mm256_cmpgt_epi32(largest, _mm256_set1_epi32(255));
    if (!_mm256_movemask_epi8(over))
        return;
    const __m256 k = _mm256_div_ps(_mm256_set1_ps(254.0f), _mm256_cvtepi32_ps(largest));
    const __m256d lowFactor = _mm256_cvtps_pd(_mm256_castps256_ps128(k));
    const __m256d highFactor = _mm256_cvtps_pd(_mm256_extractf128_ps(k, 1));
    r = Select(over, RescaledLanes(r, lowFactor, highFactor), r);
    g = Select(over, RescaledLanes(g, lowFactor, highFactor), g);
    b = Select(over, RescaledLanes(b, lowFactor, highFactor), b);
}

#endif

} // namespace WideLanes
