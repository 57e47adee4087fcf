/*
 * Blends a row toward a tint and scales each pixel back to its former mean. Row lets the
 * eight-lane loop take whole blocks, then passes the index it reached to the plain loop, which
 * finishes the tail or, without the wide path, the entire row. Both paths must yield the same
 * bytes, so a change to Pixel's arithmetic has to be repeated in the lanes.
 */
#include "SemaroCore/Filters/TintBlendRow.h"

#include "SemaroCore/Filters/WideLanes.h"

namespace TintBlend {

namespace {

// A pixel's three channels are read before one is written, so input and output may be the same
// arrays.
void PlainRow(const uint8_t* inR, const uint8_t* inG, const uint8_t* inB, uint8_t* outR, uint8_t* outG,
              uint8_t* outB, int from, int count, const SBlend& w)
{
    for (int x = from; x < count; ++x) {
        int r = inR[x], g = inG[x], b = inB[x];
        Pixel(r, g, b, w);
        outR[x] = static_cast<uint8_t>(r);
        outG[x] = static_cast<uint8_t>(g);
        outB[x] = static_cast<uint8_t>(b);
    }
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) inline __m256i BlendedLanes(__m256i v, __m256 share, __m256 rest)
{
    return _mm256_cvttps_epi32(_mm256_add_ps(share, _mm256_mul_ps(_mm256_cvtepi32_ps(v), rest)));
}

// Pixel, operation by operation, in eight lanes; a pixel that needs the
// overflow rescale is finished by the plain law's rescale.
__attribute__((target("avx2"))) int WideRow(const uint8_t* inR, const uint8_t* inG, const uint8_t* inB,
                                            uint8_t* outR, uint8_t* outG, uint8_t* outB, int count,
                                            const SBlend& w)
{
    using namespace WideLanes;
    const __m256 shareR = _mm256_set1_ps(w.tint[0]);
    const __m256 shareG = _mm256_set1_ps(w.tint[1]);
    const __m256 shareB = _mm256_set1_ps(w.tint[2]);
    const __m256 rest = _mm256_set1_ps(w.rest);
    const __m256 three = _mm256_set1_ps(3.0f);
    const __m256 zero = _mm256_setzero_ps();
    const __m256 one = _mm256_set1_ps(1.0f);
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        const __m256i r = Load8(inR + x), g = Load8(inG + x), b = Load8(inB + x);
        // The original mean loses its fraction, while m1 below keeps it: 100, 101, 101 gives 100,
        // not 100.67.
        const __m256i m = _mm256_cvttps_epi32(
            _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_add_epi32(r, g), b)), three));
        const __m256i r1 = BlendedLanes(r, shareR, rest);
        const __m256i g1 = BlendedLanes(g, shareG, rest);
        const __m256i b1 = BlendedLanes(b, shareB, rest);
        const __m256 m1 = _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_add_epi32(r1, g1), b1)), three);
        // The division runs in all lanes; where m1 is 0 it yields infinity or NaN, which Select
        // replaces by 1. With m = 100 and m1 = 80 the factor is 1.25, turning a blended 100 into
        // 125.
        const __m256 k = Select(_mm256_cmp_ps(m1, zero, _CMP_GT_OQ), _mm256_div_ps(_mm256_cvtepi32_ps(m), m1), one);
        __m256i R = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(r1), k));
        __m256i G = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(g1), k));
        __m256i B = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(b1), k));
        // Must precede Store8, which keeps the low 8 bits: a scaled 300 would be written as 44.
        RescaleOverflow(R, G, B);
        Store8(outR + x, R);
        Store8(outG + x, G);
        Store8(outB + x, B);
    }
    return x;
}
#endif

} // namespace

void Row(const uint8_t* inR, const uint8_t* inG, const uint8_t* inB, uint8_t* outR, uint8_t* outG, uint8_t* outB,
         int count, const SBlend& w, bool wide)
{
    int x = 0;
#if defined(__x86_64__)
    // The caller may set wide only where AVX2 exists. A count of 20 returns 16, leaving pixels 16
    // to 19 to PlainRow.
    if (wide)
        x = WideRow(inR, inG, inB, outR, outG, outB, count, w);
#else
    (void)wide;
#endif
    PlainRow(inR, inG, inB, outR, outG, outB, x, count, w);
}

} // namespace TintBlend
