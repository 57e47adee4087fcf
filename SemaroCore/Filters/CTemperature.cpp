/*
 * Shifts a picture toward a colour temperature while roughly keeping each pixel's channel sum.
 * PreApply turns the slider into kelvin, the kelvin into a table index T, and T into one set of
 * channel weights per possible sum. ApplyRow then looks the weights up by sum, in blocks of eight
 * through WideRow where possible and through Shift for the rest. MapPixel applies the same law to
 * a single pixel without the table.
 */
#include "SemaroCore/Filters/CTemperature.h"

#include "SemaroCore/Filters/PixelMath.h"
#include "SemaroCore/Filters/SimdLanes.h"
#include "SemaroCore/Filters/WideLanes.h"
#include "Utility/CARGBPlane.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

namespace {
const char kSrc[] = "SemaroCore/Filters/CTemperature";

// Pixels this dark or darker are passed through: too little light to tint.
constexpr float kDarkLimit = 30.0f;
} // namespace

// Must stay ascending for IndexOf. The entries are spaced evenly in reciprocal, 1000000 / K
// falling by about 25 per step from 500 to 100. The polynomials in WeightsFor take the index, not
// the kelvin, so changing an entry calls for a new fit.
const int CTemperature::kKelvinTable[kTableSize] = {2000, 2105, 2222, 2353, 2500, 2677, 2857, 3077, 3333,
                                                    3636, 4000, 4444, 5000, 5714, 6667, 8000, 10000};

// The least-squares fit of the polynomials to the Planckian locus at the
// table's temperatures; every target chromaticity over the table then lies
// well inside the triangle of the RGB primaries (every channel weight
// between 0.04 and 0.71), which any a in about -5.4e-6 .. 8.7e-5 would keep.
const float CTemperature::kCubic = 1.5e-5f;

CTemperature::CTemperature(CUserParams* params, CARGBPlane* input, CARGBPlane* output)
    : IFilter(params, input, output, "CTemperature")
{
}

int CTemperature::KelvinOf(float sliderValue)
{
    return static_cast<int>(sliderValue * 8000 / 1000 + 2000);
}

int CTemperature::IndexOf(int kelvin)
{
    // Returns the lower end of the first interval that contains the value, both ends included:
    // slider 500 is 6000 K and gives 13, while exactly 5000 K gives 11, not 12. Kelvins outside
    // the table fall through to 0.
    for (int i = 0; i + 1 < kTableSize; ++i)
        if (kKelvinTable[i] <= kelvin && kelvin <= kKelvinTable[i + 1])
            return i;
    return 0;
}

CTemperature::Weights CTemperature::WeightsFor(int t, int sum)
{
    const float a = kCubic;
    const int t2 = t * t;
    const int t3 = t2 * t;
    // x and y are the target chromaticity for index t; the lines below expand it to XYZ at the
    // pixel's brightness and convert that to RGB.
    const float x = a * t3 - 0.0008f * t2 - 0.0081f * t + 0.5349f;
    const float y = -(a / 2) * t3 - 0.0007f * t2 + 0.0046f * t + 0.4083f;

    const float Y = static_cast<float>(sum) / 3.0f;
    const float Yn = Y / 255;
    const float X = Yn * x / y;
    const float Z = (1 - x - y) * Yn / y;
    const float r = 0.3f * (2.364f * X - 0.8965f * Yn - 0.468f * Z);
    const float g = 0.3f * (-0.5151f * X + 1.4264f * Yn + 0.088f * Z);
    const float b = 0.3f * (0.0052f * X - 0.0144f * Yn + 1.0092f * Z);
    // Dividing by the total makes the weights add up to 1 and cancels the brightness, so the sum
    // affects only rounding. Index 0 gives about 0.70, 0.25 and 0.04. A sum of 0 ends in 0 / 0, so
    // its weights must not be used.
    return Weights{r / (r + g + b), g / (r + g + b), b / (r + g + b)};
}

void CTemperature::Shift(const Weights& w, int& r, int& g, int& b)
{
    const float rs = (1 + w.r) * r;
    const float gs = (1 + w.g) * g;
    const float bs = (1 + w.b) * b;
    // Brings the channel sum back to what it was, before truncation takes up to a unit off each
    // channel. Grey 100 at index 0 becomes (127, 93, 78). Black would divide by zero here, so
    // callers skip dark pixels first.
    const float f = static_cast<float>(r + g + b) / (rs + gs + bs);
    r = static_cast<int>(f * rs);
    g = static_cast<int>(f * gs);
    b = static_cast<int>(f * bs);
    // Grey 250 at index 0 puts red at 319, beyond what a byte holds.
    PixelMath::RescaleOverflow(r, g, b);
}

void CTemperature::MapPixel(int t, int& r, int& g, int& b)
{
    // A sum of 90 is exactly 30 and stays as it is; 91 is shifted.
    if (static_cast<float>(r + g + b) / 3.0f <= kDarkLimit)
        return;
    Shift(WeightsFor(t, r + g + b), r, g, b);
}

bool CTemperature::PreApply()
{
    if (!mParams->Temperature_Enabled)
        return false;
    Log(4, "Applying CTemperature filter from plane at 0x" SEMARO_PTR_FMT " to plane at 0x" SEMARO_PTR_FMT "...",
        SemaroPtr(mInput), SemaroPtr(mOutput));
    Log(4, "CTemperature Condition matched.");
    T = IndexOf(KelvinOf(mParams->Temperature_Value));
    // Needs T from the line above. Entry 0 holds NaN, which does no harm because sums up to 90
    // count as dark and keep their pixel values.
    for (int sum = 0; sum < kSums; ++sum)
        mWeights[sum] = WeightsFor(T, sum);
    mWide = SimdLanes::Wide();
    return true;
}

#if defined(__x86_64__)
// Shift, operation by operation, in eight lanes, with the weights of each
// lane's sum; dark lanes keep their values, and a pixel that needs the
// overflow rescale is finished by the plain rescale. Returns how many
// pixels it did (a multiple of 8).
__attribute__((target("avx2"))) int CTemperature::WideRow(const uint8_t* inR, const uint8_t* inG,
                                                         const uint8_t* inB, uint8_t* outR, uint8_t* outG,
                                                         uint8_t* outB, int count) const
{
    using namespace WideLanes;
    // Reads the table as a flat float array, which relies on Weights being exactly three floats in
    // the order r, g, b: sum 300 finds them at 900, 901 and 902.
    const float* weights = &mWeights[0].r;
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 three = _mm256_set1_ps(3.0f);
    const __m256 dark = _mm256_set1_ps(kDarkLimit);
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        const __m256i r = Load8(inR + x), g = Load8(inG + x), b = Load8(inB + x);
        const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(r, g), b);
        const __m256 sumf = _mm256_cvtepi32_ps(sum);
        const __m256i shifted = _mm256_castps_si256(_mm256_cmp_ps(_mm256_div_ps(sumf, three), dark, _CMP_GT_OQ));
        // Eight dark pixels need no weights and are copied straight through.
        if (!_mm256_movemask_epi8(shifted)) {
            Store8(outR + x, r);
            Store8(outG + x, g);
            Store8(outB + x, b);
            continue;
        }
        const __m256i index = _mm256_mullo_epi32(sum, _mm256_set1_epi32(3));
        const __m256 wr = _mm256_i32gather_ps(weights, index, 4);
        const __m256 wg = _mm256_i32gather_ps(weights + 1, index, 4);
        const __m256 wb = _mm256_i32gather_ps(weights + 2, index, 4);
        const __m256 rs = _mm256_mul_ps(_mm256_add_ps(one, wr), _mm256_cvtepi32_ps(r));
        const __m256 gs = _mm256_mul_ps(_mm256_add_ps(one, wg), _mm256_cvtepi32_ps(g));
        const __m256 bs = _mm256_mul_ps(_mm256_add_ps(one, wb), _mm256_cvtepi32_ps(b));
        // Adds in the same order as Shift; another grouping could round differently and make the
        // two paths disagree.
        const __m256 f = _mm256_div_ps(sumf, _mm256_add_ps(_mm256_add_ps(rs, gs), bs));
        // Dark lanes were computed too, possibly from the NaN entry, and this selection throws
        // those results away.
        __m256i R = Select(shifted, _mm256_cvttps_epi32(_mm256_mul_ps(f, rs)), r);
        __m256i G = Select(shifted, _mm256_cvttps_epi32(_mm256_mul_ps(f, gs)), g);
        __m256i B = Select(shifted, _mm256_cvttps_epi32(_mm256_mul_ps(f, bs)), b);
        RescaleOverflow(R, G, B);
        Store8(outR + x, R);
        Store8(outG + x, G);
        Store8(outB + x, B);
    }
    return x;
}
#endif

bool CTemperature::ApplyRow(unsigned y)
{
    BeginRow(y, kSrc, __LINE__);
    const size_t row = static_cast<size_t>(mInput->mWidth) * y;
    const int width = mInput->mWidth;
    const uint8_t* __restrict inR = mInput->mRed + row;
    const uint8_t* __restrict inG = mInput->mGreen + row;
    const uint8_t* __restrict inB = mInput->mBlue + row;
    uint8_t* __restrict outR = mOutput->mRed + row;
    uint8_t* __restrict outG = mOutput->mGreen + row;
    uint8_t* __restrict outB = mOutput->mBlue + row;
    int x = 0;
#if defined(__x86_64__)
    // WideRow is compiled for AVX2, so it may run only where the processor has it. It leaves up to
    // seven pixels: of 1003, the loop below does the last three.
    if (mWide)
        x = WideRow(inR, inG, inB, outR, outG, outB, width);
#endif
    for (; x < width; ++x) {
        int r = inR[x];
        int g = inG[x];
        int b = inB[x];
        if (static_cast<float>(r + g + b) / 3.0f > kDarkLimit)
            Shift(mWeights[r + g + b], r, g, b);
        outR[x] = static_cast<uint8_t>(r);
        outG[x] = static_cast<uint8_t>(g);
        outB[x] = static_cast<uint8_t>(b);
    }
    return true;
}

bool CTemperature::PostApply()
{
    Log(4, "CTemperature filter complete.");
    return true;
}
