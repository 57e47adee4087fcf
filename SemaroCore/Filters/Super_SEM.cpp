/*
 * Smooths pixels whose 5 x 5 surroundings are already nearly uniform in colour and leaves detail
 * alone. PreApply turns the slider into a threshold and flattens the weights and neighbour offsets
 * into arrays that the rows only read. ApplyRow covers a row with eight-, four- and single-pixel
 * kernels, which must agree bit for bit because one row can mix them. The kernels read mInput and
 * write accepted pixels to mOutput; rejected pixels and the border keep whatever mOutput already
 * holds.
 */
#include "SemaroCore/Filters/Super_SEM.h"

#include "SemaroCore/Filters/SimdLanes.h"
#include "Utility/CARGBPlane.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

const char kSource[] = "SemaroCore/Filters/Super_SEM";
constexpr int kCancelLine = 74;

// Turns a window sum of R + G + B into a sum of pixel intensities.
constexpr float kDenominator = 3.0f;
// The smoothed sum is divided by 20 rather than by the weights' sum
// (19.6237803), which darkens a smoothed area slightly.
constexpr float kSmoothedDivisor = 20;
// Tolerated mean colour distance per unit of intensity: level × 0.3 + 0.05,
// from 5 % at slider 0 to 35 % at 1000.
constexpr double kLevelSlope = 0.3;
constexpr float kLevelOffset = 0.05f;

} // namespace

Super_SEM::Super_SEM(CUserParams* params, CARGBPlane* input, CARGBPlane* output)
    : IFilter(params, input, output, "Super_SEM")
{
}

Super_SEM::~Super_SEM() = default;

std::unique_ptr<float[]> Super_SEM::MakeWeights()
{
    auto w = std::make_unique<float[]>(kWeightCount);
    for (int i = 0; i < kWeightCount; ++i) {
        // The index i is a squared distance, so weights fall off like a Gaussian: w[0] = 1 / 0.72,
        // about 1.389, and w[8], a window corner, is about 0.386. Changing where values are
        // rounded to float can shift the truncated results.
        const float e = static_cast<float>(std::exp(static_cast<double>(static_cast<float>(i) / 6.25f)));
        w[i] = static_cast<float>(1.0 / (e * 0.72));
    }
    return w;
}

bool Super_SEM::PreApply()
{
    const CUserParams& p = *mParams;
    Log(4, "Applying Super_SEM filter from plane at 0x" SEMARO_PTR_FMT " to plane at 0x" SEMARO_PTR_FMT "...",
        SemaroPtr(mInput), SemaroPtr(mOutput));
    const int W = mInput->mWidth;
    const int H = mInput->mHeight;
    // Both sides must exceed kRadius + 2, so with a radius of 2 an image needs at least 5 rows and
    // 5 columns.
    if (!p.SemaroLevel3Enabled || !(H - kRadius > 2) || !(W - kRadius > 2))
        return false;

    Log(4, "Gauss_denominator%f", kDenominator);
    mDenominator = kDenominator;
    mWeights = MakeWeights();
    // Read once here so that all rows of this run take the same path, even if AllowWide is called
    // meanwhile.
    mWide = SimdLanes::Wide();
    mSmoothingLevel = p.SemaroLevel3Value / 1000;
    // A level of 0.5 gives 0.5 x 0.3 + 0.05 = 0.2: around a mean intensity of 100, the mean colour
    // distance must stay below 20.
    mThreshold = mSmoothingLevel * kLevelSlope + kLevelOffset;

    int k = 0;
    for (int dy = -kRadius; dy <= kRadius; ++dy)
        for (int dx = -kRadius; dx <= kRadius; ++dx, ++k) {
            // The largest index is 2 x kRadius squared, 8 for a corner, so kWeightCount must cover
            // it if the radius grows.
            mWindowWeights[k] = mWeights[dx * dx + dy * dy];
            // Offsets are in pixels of a plane W wide: with W = 100, dy = -1 and dx = 2 give -98.
            // They hold only for centres at least kRadius away from every border.
            mWindowOffsets[k] = static_cast<std::ptrdiff_t>(dy) * W + dx;
        }

    // Images of 5 or 6 rows have no row to smooth; the range stays empty
    // rather than running backwards.
    mFirstRow = kRadius + 1;
    mEndRow = static_cast<uint32_t>(std::max(H - kRadius - 1, kRadius + 1));
    return true;
}

// Decides for one pixel whether the smoothed colour replaces it. Distance and intensity are sums
// over the same window, so their quotient compares the mean distance with the mean intensity
// without dividing by the window size. A quotient equal to the threshold leaves the pixel alone.
void Super_SEM::Store(size_t c, float distance, int intensity, float smoothR, float smoothG, float smoothB)
{
    const float brightness = static_cast<float>(intensity) / mDenominator;
    // An all-black window (0 / 0) is left as it is.
    if (brightness > 0 && distance / brightness < mThreshold) {
        // No clamp is needed: the weights add up to about 19.62, so a window full of 255 gives 250
        // after the division. A flat area of 100 becomes 98.
        mOutput->mRed[c] = static_cast<uint8_t>(static_cast<int>(smoothR / kSmoothedDivisor));
        mOutput->mGreen[c] = static_cast<uint8_t>(static_cast<int>(smoothG / kSmoothedDivisor));
        mOutput->mBlue[c] = static_cast<uint8_t>(static_cast<int>(smoothB / kSmoothedDivisor));
    }
}

void Super_SEM::SmoothPixel(size_t c)
{
    const uint8_t* R = mInput->mRed;
    const uint8_t* G = mInput->mGreen;
    const uint8_t* B = mInput->mBlue;
    const int r0 = R[c], g0 = G[c], b0 = B[c];
    float smoothR = 0, smoothG = 0, smoothB = 0, distance = 0;
    int intensity = 0;
    for (int k = 0; k < kWindowSize; ++k) {
        // A negative offset wraps in size_t arithmetic and still lands on the right index: 303
        // with -98 gives 205.
        const size_t i = c + mWindowOffsets[k];
        const int r = R[i], g = G[i], b = B[i];
        smoothR += mWindowWeights[k] * r;
        smoothG += mWindowWeights[k] * g;
        smoothB += mWindowWeights[k] * b;
        // The centre is part of the window and adds a distance of 0. The result here has to equal
        // the single-precision root the vector kernels take, or pixels at the end of a row would
        // be judged differently.
        distance += RowColourDistance((r0 - r) * (r0 - r) + (g0 - g) * (g0 - g) + (b0 - b) * (b0 - b));
        intensity += r + g + b;
    }
    Store(c, distance, intensity, smoothR, smoothG, smoothB);
}

#if defined(__SSE2__)
namespace {
// Four consecutive 8-bit values as four 32-bit integers.
inline __m128i fourInts(const uint8_t* p)
{
    int32_t packed;
    // Copying through memcpy allows any alignment, which window offsets require.
    std::memcpy(&packed, p, sizeof packed);
    const __m128i zero = _mm_setzero_si128();
    // Interleaving with zeros widens without sign, so 200 stays 200 instead of turning negative.
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(packed), zero), zero);
}
} // namespace

void Super_SEM::SmoothFourPixels(size_t c)
{
    const uint8_t* R = mInput->mRed;
    const uint8_t* G = mInput->mGreen;
    const uint8_t* B = mInput->mBlue;
    const __m128i r0 = fourInts(R + c), g0 = fourInts(G + c), b0 = fourInts(B + c);
    __m128 smoothR = _mm_setzero_ps(), smoothG = _mm_setzero_ps(), smoothB = _mm_setzero_ps();
    __m128 distance = _mm_setzero_ps();
    __m128i intensity = _mm_setzero_si128();
    // The neighbours are added in the same order as in SmoothPixel; float addition is not
    // associative, so another order could change the last bits.
    for (int k = 0; k < kWindowSize; ++k) {
        const size_t i = c + mWindowOffsets[k];
        const __m128i r = fourInts(R + i), g = fourInts(G + i), b = fourInts(B + i);
        const __m128 w = _mm_set1_ps(mWindowWeights[k]);
        smoothR = _mm_add_ps(smoothR, _mm_mul_ps(w, _mm_cvtepi32_ps(r)));
        smoothG = _mm_add_ps(smoothG, _mm_mul_ps(w, _mm_cvtepi32_ps(g)));
        smoothB = _mm_add_ps(smoothB, _mm_mul_ps(w, _mm_cvtepi32_ps(b)));
        // Differences and squares stay whole numbers far below 2^24, so the
        // products of floats are exact, as the integer arithmetic is.
        const __m128 dr = _mm_cvtepi32_ps(_mm_sub_epi32(r0, r));
        const __m128 dg = _mm_cvtepi32_ps(_mm_sub_epi32(g0, g));
        const __m128 db = _mm_cvtepi32_ps(_mm_sub_epi32(b0, b));
        // SSE2 has no packed 32-bit low multiply, so the squares are taken in float lanes.
        const __m128 squared = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dr, dr), _mm_mul_ps(dg, dg)), _mm_mul_ps(db, db));
        distance = _mm_add_ps(distance, _mm_sqrt_ps(squared));
        intensity = _mm_add_epi32(intensity, _mm_add_epi32(_mm_add_epi32(r, g), b));
    }
    alignas(16) float d[4], sr[4], sg[4], sb[4];
    alignas(16) int32_t n[4];
    _mm_store_ps(d, distance);
    _mm_store_ps(sr, smoothR);
    _mm_store_ps(sg, smoothG);
    _mm_store_ps(sb, smoothB);
    _mm_store_si128(reinterpret_cast<__m128i*>(n), intensity);
    for (int lane = 0; lane < 4; ++lane)
        Store(c + lane, d[lane], n[lane], sr[lane], sg[lane], sb[lane]);
}
#endif

#if defined(SEMARO_WIDE_LANES)
// The same per-pixel order of operations over eight lanes, for processors
// that have the wider instructions (IEEE arithmetic: the same bits).
// Differences, squares and the intensity are whole numbers far below 2^24,
// kept in integer lanes as SmoothPixel keeps them in integers; only the
// weighted sums and the roots need floating point.
SEMARO_WIDE void Super_SEM::SmoothEightPixels(size_t c)
{
    const uint8_t* R = mInput->mRed;
    const uint8_t* G = mInput->mGreen;
    const uint8_t* B = mInput->mBlue;
    const __m256i r0 = SimdLanes::LoadInts(R + c);
    const __m256i g0 = SimdLanes::LoadInts(G + c);
    const __m256i b0 = SimdLanes::LoadInts(B + c);
    const __m256 zero = _mm256_setzero_ps();
    __m256 smoothR = zero, smoothG = zero, smoothB = zero, distance = zero;
    __m256i sum = _mm256_setzero_si256();
    for (int k = 0; k < kWindowSize; ++k) {
        const size_t i = c + mWindowOffsets[k];
        const __m256i r = SimdLanes::LoadInts(R + i);
        const __m256i g = SimdLanes::LoadInts(G + i);
        const __m256i b = SimdLanes::LoadInts(B + i);
        const __m256 w = _mm256_set1_ps(mWindowWeights[k]);
        smoothR = _mm256_add_ps(smoothR, _mm256_mul_ps(w, _mm256_cvtepi32_ps(r)));
        smoothG = _mm256_add_ps(smoothG, _mm256_mul_ps(w, _mm256_cvtepi32_ps(g)));
        smoothB = _mm256_add_ps(smoothB, _mm256_mul_ps(w, _mm256_cvtepi32_ps(b)));
        const __m256i dr = _mm256_sub_epi32(r0, r);
        const __m256i dg = _mm256_sub_epi32(g0, g);
        const __m256i db = _mm256_sub_epi32(b0, b);
        const __m256i squared = _mm256_add_epi32(
            _mm256_add_epi32(_mm256_mullo_epi32(dr, dr), _mm256_mullo_epi32(dg, dg)), _mm256_mullo_epi32(db, db));
        distance = _mm256_add_ps(distance, _mm256_sqrt_ps(_mm256_cvtepi32_ps(squared)));
        sum = _mm256_add_epi32(sum, _mm256_add_epi32(_mm256_add_epi32(r, g), b));
    }
    // The conversion is exact: 25 pixels of at most 765 add up to no more than 19125.
    const __m256 intensity = _mm256_cvtepi32_ps(sum);

    // The decision of Store, lane by lane: the same divisions in single
    // precision and the same comparison in double. An all-black window
    // (0 / 0) is left as it is.
    const __m256 brightness = _mm256_div_ps(intensity, _mm256_set1_ps(mDenominator));
    const __m256 ratio = _mm256_div_ps(distance, brightness);
    const __m256d threshold = _mm256_set1_pd(mThreshold);
    // The quotients are widened because mThreshold is a double; rounding it to float could flip a
    // pixel lying right at the limit. Four doubles fill a register, hence the two halves.
    const __m256d lowBelow = _mm256_cmp_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(ratio)), threshold, _CMP_LT_OQ);
    const __m256d highBelow = _mm256_cmp_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(ratio, 1)), threshold, _CMP_LT_OQ);
    // Bit n stands for pixel c + n, with the upper half shifted into bits 4 to 7. If only lanes 0
    // and 5 pass, the mask is 33.
    const int smoothed = _mm256_movemask_ps(_mm256_cmp_ps(brightness, zero, _CMP_GT_OQ)) &
                         (_mm256_movemask_pd(lowBelow) | _mm256_movemask_pd(highBelow) << 4);
    if (!smoothed)
        return;

    const __m256 divisor = _mm256_set1_ps(kSmoothedDivisor);
    alignas(32) int32_t outR[8], outG[8], outB[8];
    // Conversion with truncation matches the integer cast in Store; a rounding conversion would
    // not.
    _mm256_store_si256(reinterpret_cast<__m256i*>(outR), _mm256_cvttps_epi32(_mm256_div_ps(smoothR, divisor)));
    _mm256_store_si256(reinterpret_cast<__m256i*>(outG), _mm256_cvttps_epi32(_mm256_div_ps(smoothG, divisor)));
    _mm256_store_si256(reinterpret_cast<__m256i*>(outB), _mm256_cvttps_epi32(_mm256_div_ps(smoothB, divisor)));
    // Lanes are written singly because a full eight-byte store would also overwrite the rejected
    // pixels.
    for (int lane = 0; lane < 8; ++lane)
        if (smoothed & (1 << lane)) {
            mOutput->mRed[c + lane] = static_cast<uint8_t>(outR[lane]);
            mOutput->mGreen[c + lane] = static_cast<uint8_t>(outG[lane]);
            mOutput->mBlue[c + lane] = static_cast<uint8_t>(outB[lane]);
        }
}
#endif

bool Super_SEM::ApplyRow(unsigned y)
{
    BeginRow(y, kSource, kCancelLine);
    const int W = mInput->mWidth;
    const size_t row = static_cast<size_t>(W) * y;
    int x = kRadius + 1;
    // The last centre is column end - 1, whose window reaches column W - 2, so even the widest
    // load stays within its row.
    const int end = W - kRadius - 1;
#if defined(SEMARO_WIDE_LANES)
    // With W = 20 and a radius of 2, columns 3 to 16 are processed: eight from 3, four from 11,
    // then 15 and 16 singly.
    if (mWide)
        for (; x + SimdLanes::kWide <= end; x += SimdLanes::kWide)
            SmoothEightPixels(row + x);
#endif
#if defined(__SSE2__)
    for (; x + 4 <= end; x += 4)
        SmoothFourPixels(row + x);
#endif
    for (; x < end; ++x)
        SmoothPixel(row + x);
    return true;
}

bool Super_SEM::PostApply()
{
    // The rows use the values copied into mWindowWeights, so this table has no further role once
    // PreApply is done.
    mWeights.reset();
    Log(4, "Blur Filter complete.");
    return true;
}
