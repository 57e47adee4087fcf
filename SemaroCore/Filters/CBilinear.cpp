/*
 * Smooths noise by replacing each inner pixel with a weighted mean of its 3 x 3 neighbourhood,
 * where a neighbour's weight is the product of one factor for its distance and one for its colour
 * difference. PreApply decides whether to run, builds a look-up table for each factor and sets the
 * row range; ApplyRow only reads the tables, and PostApply frees them. Eight pixels are filtered
 * at once where the processor can, and a plain loop does the rest with the same arithmetic, so a
 * change to one path must be made in the other.
 */
#include "SemaroCore/Filters/CBilinear.h"

#include "SemaroCore/Filters/PixelMath.h"
#include "SemaroCore/Filters/SimdLanes.h"
#include "SemaroCore/Filters/TableFill.h"
#include "Utility/CARGBPlane.h"
#include "Utility/COutOfMemoryEx.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

namespace {

const char kSource[] = "SemaroCore/Filters/CBilinear";
// These three are constants passed along with kSource, not __LINE__, so moving code does not
// change what is reported.
constexpr int kCancelLine = 124;
constexpr int kSpatialFailLine = 93;
constexpr int kSimilarityFailLine = 107;

// Above this side of the equivalent square image the automatic run applies
// and the spatial scale shrinks.
constexpr float kLargeImageSide = 700;
constexpr float kLargeImageScale = 0.6f;

#if defined(SEMARO_WIDE_LANES)
// Four double-precision lanes of the weighted sums.
struct SSums
{
    // Each lane belongs to one output pixel from start to end; lanes are never added to each
    // other.
    __m256d red, green, blue, weight;
};

// Widening the weight first keeps the product exact: an 8-bit level times a 24-bit significand
// needs at most 32 of the 53 bits of a double.
SEMARO_WIDE inline void AddWeighted(SSums& s, __m128i r, __m128i g, __m128i b, __m128 w)
{
    const __m256d wide = _mm256_cvtps_pd(w);
    s.red = _mm256_add_pd(s.red, _mm256_mul_pd(_mm256_cvtepi32_pd(r), wide));
    s.green = _mm256_add_pd(s.green, _mm256_mul_pd(_mm256_cvtepi32_pd(g), wide));
    s.blue = _mm256_add_pd(s.blue, _mm256_mul_pd(_mm256_cvtepi32_pd(b), wide));
    s.weight = _mm256_add_pd(s.weight, wide);
}

// Truncates like the plain path's int cast. A weighted mean of bytes cannot pass 255, so the
// results fit the byte store that follows.
SEMARO_WIDE inline __m256i Quotient(__m256d low, __m256d high, __m256d weightLow, __m256d weightHigh)
{
    const __m128i l = _mm256_cvttpd_epi32(_mm256_div_pd(low, weightLow));
    const __m128i h = _mm256_cvttpd_epi32(_mm256_div_pd(high, weightHigh));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(l), h, 1);
}

SEMARO_WIDE inline __m128i High(__m256i v) { return _mm256_extracti128_si256(v, 1); }
SEMARO_WIDE inline __m128i Low(__m256i v) { return _mm256_castsi256_si128(v); }

// Eight neighbouring pixels with the plain path's arithmetic: the weight of
// each neighbour a single-precision product, the sums in double precision
// in the same order.
SEMARO_WIDE void FilterEight(const CARGBPlane& in, CARGBPlane& out, size_t c, const float* similarity,
                             const float* spatial)
{
    const int width = in.mWidth;
    const __m256i r0 = SimdLanes::LoadInts(in.mRed + c);
    const __m256i g0 = SimdLanes::LoadInts(in.mGreen + c);
    const __m256i b0 = SimdLanes::LoadInts(in.mBlue + c);
    const __m256d zero = _mm256_setzero_pd();
    SSums low{zero, zero, zero, zero}, high{zero, zero, zero, zero};
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            // For the row above, the negative offset wraps in unsigned arithmetic and the sum
            // still lands on the right index, provided c is an inner pixel.
            const size_t i = c + static_cast<ptrdiff_t>(dy) * width + dx;
            const __m256i r = SimdLanes::LoadInts(in.mRed + i);
            const __m256i g = SimdLanes::LoadInts(in.mGreen + i);
            const __m256i b = SimdLanes::LoadInts(in.mBlue + i);
            const __m256i dr = _mm256_sub_epi32(r0, r);
            const __m256i dg = _mm256_sub_epi32(g0, g);
            const __m256i db = _mm256_sub_epi32(b0, b);
            // The squared colour distance is used directly as the table index. Black against white
            // gives 3 x 255 x 255 = 195,075, so the similarity table must reach that index.
            const __m256i q = _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(dr, dr), _mm256_mullo_epi32(dg, dg)),
                                               _mm256_mullo_epi32(db, db));
            // The centre's colour distance is 0: its weight needs no look-up.
            const __m256 s = dx == 0 && dy == 0 ? _mm256_set1_ps(similarity[0])
                                                : _mm256_i32gather_ps(similarity, q, sizeof(float));
            // The spatial index is 0 for the centre, 1 for the four side neighbours and 2 for the
            // corners.
            const __m256 w = _mm256_mul_ps(s, _mm256_set1_ps(spatial[dx * dx + dy * dy]));
            AddWeighted(low, Low(r), Low(g), Low(b), _mm256_castps256_ps128(w));
            AddWeighted(high, High(r), High(g), High(b), _mm256_extractf128_ps(w, 1));
        }
    SimdLanes::StoreBytes(out.mRed + c, Quotient(low.red, high.red, low.weight, high.weight));
    SimdLanes::StoreBytes(out.mGreen + c, Quotient(low.green, high.green, low.weight, high.weight));
    SimdLanes::StoreBytes(out.mBlue + c, Quotient(low.blue, high.blue, low.weight, high.weight));
}
#endif

} // namespace

CBilinear::CBilinear(CUserParams* params, CARGBPlane* input, CARGBPlane* output)
    : IFilter(params, input, output, "CBilinear")
{
}

// Returns null instead of throwing when memory runs out, so the caller must test the result. The
// floats are uninitialised, so every entry has to be filled before use.
std::unique_ptr<float[]> CBilinear::AllocateTable(size_t count)
{
    return std::unique_ptr<float[]>(new (std::nothrow) float[count]);
}

bool CBilinear::PreApply()
{
    CUserParams& p = *mParams;
    Log(4, "Applying CBilinear filter from plane at 0x" SEMARO_PTR_FMT " to plane at 0x" SEMARO_PTR_FMT "...",
        SemaroPtr(mInput), SemaroPtr(mOutput));

    // Multiplied in 64 bits: 50,000 x 50,000 would overflow a 32-bit int.
    const int64_t pixels = static_cast<int64_t>(mInput->mWidth) * mInput->mHeight;
    const float sizeFactor = static_cast<float>(std::sqrt(static_cast<double>(static_cast<float>(pixels))));
    Log(4, "Size_Factor: %f", sizeFactor);
    Log(4, "Bilinear_Filtering_Enabled && Normal_Picture");

    // The automatic run reads the switch as it stands on entry, before the rewrite.
    const bool automatic =
        (p.SemaroLevelEnabled || p.SemaroLevel2Enabled) && sizeFactor > kLargeImageSide && !p.Switch_TOO_SHARP;
    // Rewritten before the check below, so the shared switch changes even when this filter
    // declines to run.
    p.Switch_TOO_SHARP = p.Switch_TOO_SHARP_SEM_I && p.Switch_TOO_SHARP_SEM_II && p.SemaroLevel3Enabled;
    Log(4, "Switch_TOO_SHARP: %d", p.Switch_TOO_SHARP ? 1 : 0);

    // The new value of the switch blocks both ways in; the automatic run also needed the old value
    // to be off.
    if (!((p.BilinearFilteringEnabled || automatic) && !p.Switch_TOO_SHARP && p.Normal_Picture))
        return false;
    Log(4, "CBilinear Condition matched.");

    float value = PixelMath::SliderInRange(p.BilinearFilteringValue);
    if (sizeFactor > kLargeImageSide)
        value = value * kLargeImageScale;
    // A slider value of 1000 gives a scale of 5.0, or 3.2 on a large image, where it was first cut
    // to 600. The added 0.5 keeps the scale above 0 when the slider is at 0.
    const float scale = static_cast<float>(value * 4.5 / 1000 + 0.5);
    const float scale2 = scale * scale;

    m_cBilinear = AllocateTable(kSpatialEntries);
    if (!m_cBilinear) {
        Log(1, "Bilinear filter was unable to declare the %d floats array (m_cBilinear).", kSpatialEntries);
        throw COutOfMemoryEx("Bilinear filter was unable to declare the m_cBilinear floats array.", kSource,
                             kSpatialFailLine);
    }
    // Indexed by squared distance, so looking up a weight needs no square root; the scale is
    // squared to match.
    for (int q = 0; q < kSpatialEntries - 1; ++q)
        m_cBilinear[q] = PixelMath::DecayWeight(static_cast<float>(q), scale2);
    m_cBilinear[kSpatialEntries - 1] = 0;

    m_sBilinear = AllocateTable(kSimilarityEntries);
    if (!m_sBilinear) {
        // Frees the first table before the throw, so a failed PreApply holds neither.
        m_cBilinear.reset();
        Log(1, "Bilinear filter was unable to declare the %d floats array (m_sBilinear).", kSimilarityEntries);
        throw COutOfMemoryEx("Bilinear filter was unable to declare the m_sBilinear floats array.", kSource,
                             kSimilarityFailLine);
    }
    // Does not depend on the slider, which changes only the spatial weights.
    TableFill::Fill(m_sBilinear.get(), kSimilarityEntries,
                    [](size_t q) { return PixelMath::DecayWeight(static_cast<float>(q), kSimilarity); });

    // Rows 1 .. H - 2; an image of fewer than three rows has none.
    mFirstRow = 1;
    // The end row is exclusive: a height of 3 gives 2, so only row 1 is filtered. The maximum with
    // 1 makes the range empty for smaller heights and stops a height of 0 from turning -1 into a
    // huge unsigned value.
    mEndRow = static_cast<uint32_t>(std::max(mInput->mHeight - 1, 1));
    mVertStep = 1;
    mWide = SimdLanes::Wide();
    return true;
}

// Needs the tables of a successful PreApply and a row with a neighbour above and below. The first
// and last columns are not written. Input and output must be separate planes, or later pixels
// would average neighbours that are already filtered.
bool CBilinear::ApplyRow(unsigned y)
{
    BeginRow(y, kSource, kCancelLine);
    const int width = mInput->mWidth;
    const uint8_t* inR = mInput->mRed;
    const uint8_t* inG = mInput->mGreen;
    const uint8_t* inB = mInput->mBlue;
    const float* similarity = m_sBilinear.get();
    const float* spatial = m_cBilinear.get();
    int x = 1;
#if defined(SEMARO_WIDE_LANES)
    // The bound leaves room for the right neighbour of the eighth pixel. With a width of 20, the
    // wide steps cover columns 1 to 16 and the plain loop does 17 and 18.
    if (mWide)
        for (; x + SimdLanes::kWide <= width - 1; x += SimdLanes::kWide)
            FilterEight(*mInput, *mOutput, static_cast<size_t>(width) * y + x, similarity, spatial);
#endif
    for (; x < width - 1; ++x) {
        // Signed, so the offsets to the row above and the column to the left can be negative.
        const ptrdiff_t centre = static_cast<ptrdiff_t>(width) * y + x;
        const int r0 = inR[centre];
        const int g0 = inG[centre];
        const int b0 = inB[centre];
        // The sums are kept in double, where every product of a level and a
        // single-precision weight and their nine-term sums are exact: summed
        // in single precision a flat area came out one level darker for about
        // a third of all levels and sliders.
        double sr = 0, sg = 0, sb = 0, sw = 0;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const ptrdiff_t i = centre + static_cast<ptrdiff_t>(dy) * width + dx;
                const int r = inR[i];
                const int g = inG[i];
                const int b = inB[i];
                const int q = (r0 - r) * (r0 - r) + (g0 - g) * (g0 - g) + (b0 - b) * (b0 - b);
                // The product stays in single precision, as in the wide path, and is widened only
                // for the sums.
                const float w = similarity[q] * spatial[dx * dx + dy * dy];
                sr += static_cast<double>(r) * w;
                sg += static_cast<double>(g) * w;
                sb += static_cast<double>(b) * w;
                sw += w;
            }
        }
        // sw >= 1: the centre itself weighs r[0] * c[0] = 1.
        mOutput->mRed[centre] = static_cast<uint8_t>(static_cast<int>(sr / sw));
        // In a flat area of level 100 the sum is exactly 100 times sw, so truncating the quotient
        // gives 100 and not 99.
        mOutput->mGreen[centre] = static_cast<uint8_t>(static_cast<int>(sg / sw));
        mOutput->mBlue[centre] = static_cast<uint8_t>(static_cast<int>(sb / sw));
    }
    return true;
}

// Rows read both tables, so this may run only after the last one; another run needs PreApply to
// build them again.
bool CBilinear::PostApply()
{
    m_cBilinear.reset();
    m_sBilinear.reset();
    Log(4, "Bilinear Noise Filter complete.");
    return true;
}
