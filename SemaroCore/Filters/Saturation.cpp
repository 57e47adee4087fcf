#include "SemaroCore/Filters/Saturation.h"

#include "SemaroCore/Filters/PixelMath.h"
#include "SemaroCore/Filters/RowMapping.h"
#include "SemaroCore/Filters/SimdLanes.h"
#include "SemaroCore/Filters/WideLanes.h"
#include "SemaroCore/Histograms/HistoStep.h"
#include "Utility/CARGBPlane.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>

#include <algorithm>
#include <cmath>

namespace {
const char kSrc[] = "SemaroCore/Filters/Saturation";

// The restore's products are capped here so that a huge ratio (an almost
// black result) cannot overflow an int; the overflow rescale then maps the
// largest channel to 254 as it would without the cap.
constexpr float kLargestProduct = 1e9f;

constexpr int kLevels = 256;

// Mean of (R + G + B) / 3 over the grid of step s, rows y < rowEnd and
// columns x < colEnd, in double precision, each sample first passed through
// pixelOf; count receives the samples.
template <class PixelOf>
double GridMean(const CARGBPlane& plane, int s, int rowEnd, int colEnd, long long& count, double* means,
                PixelOf pixelOf)
{
    double sum = 0, sumR = 0, sumG = 0, sumB = 0;
    count = 0;
    for (int y = 0; y < rowEnd; y += s)
        for (int x = 0; x < colEnd; x += s) {
            const size_t i = static_cast<size_t>(plane.mWidth) * y + x;
            int r = plane.mRed[i];
            int g = plane.mGreen[i];
            int b = plane.mBlue[i];
            pixelOf(r, g, b);
            sum += (r + g + b) / 3.0;
            sumR += r;
            sumG += g;
            sumB += b;
            ++count;
        }
    if (count == 0) {
        if (means)
            means[0] = means[1] = means[2] = 0;
        return 0;
    }
    if (means) {
        means[0] = sumR / count;
        means[1] = sumG / count;
        means[2] = sumB / count;
    }
    return sum / count;
}
} // namespace

Saturation::Saturation(CUserParams* params, CARGBPlane* input, CARGBPlane* output)
    : IFilter(params, input, output, "Saturation")
{
}

Saturation::~Saturation() = default;

int Saturation::BandValue(int c, float mc, float max, float spread, float beta, float width)
{
    const float v = static_cast<float>(c);
    const float d = (v - mc) / width;
    double q = (max - v) / (0.025 * mc);
    // 0 / 0 (a channel mean of 0 and a value at the largest mean): the value
    // sits on the largest mean, as when the distance is 0.
    if (std::isnan(q))
        q = 0;
    const double e = 1 + std::tanh(q);
    const double w = 1 / std::cosh(static_cast<double>(d));
    float out = static_cast<float>(v - w * e * spread * beta / 2);
    if (out < 0)
        out = 0;
    return static_cast<int>(out);
}

float Saturation::HsvNewSaturation(int largest, int spread, float alfa, bool boost)
{
    const float mx = static_cast<float>(largest);
    const float delta = static_cast<float>(spread);
    const float S = mx == 0 ? 0.0f : delta / mx;
    if (boost) {
        const float S2 = static_cast<float>(S + alfa * (1 / std::cosh(static_cast<double>((255 - 255 * S) / 120))) /
                                                    ((2 - S) * (2 - S)));
        return S2 > 1 ? 1.0f : S2;
    }
    return S - S * alfa;
}

namespace {
// Which of (V, the middle value q or t, p) each channel takes in each hue
// sector; a sector past 5 counts as 5.
constexpr uint8_t kValueOfSector[7][3] = {{0, 1, 2}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}, {1, 2, 0}, {0, 2, 1}, {0, 2, 1}};
enum { kV = 0, kMiddle = 1, kP = 2 };

// The HSV law once the value V = largest / 255 and the new saturation are
// known, written without branches on the pixel: the hue sector picks the
// channels. It equals the written-out law: with S' = 0, p and the middle
// value are V (V (1 - 0) = V); the hue is never negative, so the sector
// (its floor) is its truncation.
inline void HsvFromValueAndSaturation(int& r, int& g, int& b, float V, float S2, int intV, int intP)
{
    const int mx = std::max(r, std::max(g, b));
    const int delta = mx - std::min(r, std::min(g, b));
    // The hue's numerator and offset by the channel that holds the largest
    // value (ties: red, then green); H = 0 for a grey pixel.
    const int num = r == mx ? g - b : g == mx ? b - r : r - g;
    const float offset = r == mx ? 0.0f : g == mx ? 120.0f : 240.0f;
    float H = delta != 0 ? static_cast<float>(num) * 60 / static_cast<float>(delta != 0 ? delta : 1) + offset : 0.0f;
    if (H < 0)
        H += 360;
    if (H == 360)
        H = 0;
    const float h = H / 60;
    const int sector = static_cast<int>(h);
    const float f = h - sector;
    // q = V (1 - f S') in the odd sectors, t = V (1 - (1 - f) S') in the even.
    const float coefficient = sector & 1 ? f : 1 - f;
    const float middle = V * (1 - coefficient * S2);
    const int intMiddle = static_cast<int>(middle * 255);
    const uint8_t* pick = kValueOfSector[sector < 6 ? sector : 6];
    r = pick[0] == kV ? intV : pick[0] == kMiddle ? intMiddle : intP;
    g = pick[1] == kV ? intV : pick[1] == kMiddle ? intMiddle : intP;
    b = pick[2] == kV ? intV : pick[2] == kMiddle ? intMiddle : intP;
}

inline float ValueOf(int largest)
{
    return static_cast<float>(largest) / 255;
}

inline int IntP(float V, float S2)
{
    const float p = V * (1 - S2);
    return static_cast<int>(p * 255);
}
} // namespace

void Saturation::HsvPixelWith(int& r, int& g, int& b, float S2)
{
    const float V = ValueOf(std::max(r, std::max(g, b)));
    HsvFromValueAndSaturation(r, g, b, V, S2, static_cast<int>(V * 255), IntP(V, S2));
}

void Saturation::HsvPixel(int& r, int& g, int& b, float alfa, bool boost)
{
    const int mx = std::max(r, std::max(g, b));
    const int mn = std::min(r, std::min(g, b));
    HsvPixelWith(r, g, b, HsvNewSaturation(mx, mx - mn, alfa, boost));
}

int Saturation::RestoredValue(int v, float ratio)
{
    return static_cast<int>(std::min(static_cast<float>(v) * ratio, kLargestProduct));
}

inline void Saturation::ChangePixel(int& r, int& g, int& b) const
{
    if (mUseBand) {
        r = mBandTable[0][r];
        g = mBandTable[1][g];
        b = mBandTable[2][b];
        return;
    }
    const int mx = std::max(r, std::max(g, b));
    const int i = mx * kLevels + (mx - std::min(r, std::min(g, b)));
    HsvFromValueAndSaturation(r, g, b, mValueOf[mx], mNewSaturation[i], mIntValueOf[mx], mIntP[i]);
}

bool Saturation::PreApply()
{
    CUserParams& p = *mParams;
    Log(4, "Applying Saturation filter from plane at 0x" SEMARO_PTR_FMT " to plane at 0x" SEMARO_PTR_FMT "...",
        SemaroPtr(mInput), SemaroPtr(mOutput));
    if (!p.SaturationEnabled)
        return false;
    Log(4, "CSaturation Condition matched.");

    const float value = p.SaturationValue;
    mValue = static_cast<int>(value);
    alfa = 1.0f;
    mBand = false;
    beta = 0.0f;
    if (mValue > 600) {
        alfa = static_cast<float>((value - 500) / 500 + 0.2);
    } else if (mValue < 500) {
        alfa = 1 - value / 500;
    } else {
        mBand = true;
        beta = (value - 500) / 200;
    }
    Log(4, " Saturation alfa: %f", static_cast<double>(alfa));

    const int width = mInput->mWidth;
    const int height = mInput->mHeight;
    mStep = HistoSamplingStep(width, height, false);
    Log(4, " Saturation Histo_Step %d", mStep);

    long long samples = 0;
    double means[3];
    mean_in = static_cast<float>(
        GridMean(*mInput, mStep, height - mStep, width - mStep, samples, means, [](int&, int&, int&) {}));
    mR = static_cast<float>(means[0]);
    mG = static_cast<float>(means[1]);
    mB = static_cast<float>(means[2]);

    // Ties go to red, then green, then blue; the smallest is taken from the
    // other two so that three equal means still name three channels.
    const float m[3] = {mR, mG, mB};
    int iMax = 0;
    for (int k = 1; k < 3; ++k)
        if (m[k] > m[iMax])
            iMax = k;
    int iMin = iMax == 0 ? 1 : 0;
    for (int k = iMin + 1; k < 3; ++k)
        if (k != iMax && m[k] < m[iMin])
            iMin = k;
    const int iMiddle = 3 - iMax - iMin;
    mMax = m[iMax];
    mMin = m[iMin];
    mMiddle = m[iMiddle];
    mSpreadMaxMin = mMax - mMin;
    mSpreadMaxMiddle = mMax - mMiddle;

    const bool earlierBrightness =
        (p.SemaroLevelEnabled || p.SemaroLevel2Enabled) && !p.Switch_TOO_SHARP && p.Normal_Picture &&
        !p.Under_Exposed_Picture &&
        !(p.BilinearFilteringEnabled && p.SemaroLevelEnabled && p.SemaroLevel2Enabled && p.mFade_Enabled);
    if (earlierBrightness)
        mean_in = p.m_OriginalLuma0;
    Log(4, " Saturation mean_in %f", static_cast<double>(mean_in));

    // The change depends on a channel value (band mode) or on the largest
    // value and the spread of the pixel (HSV mode): tables built here with
    // the law's own arithmetic.
    mUseBand = mBand && value >= 500 && value <= 600;
    bool unchanged = false;
    if (mUseBand) {
        unchanged = true;
        for (int k = 0; k < 3; ++k) {
            const float spread = k == iMiddle ? mSpreadMaxMiddle : mSpreadMaxMin;
            for (int v = 0; v < kLevels; ++v) {
                mBandTable[k][v] =
                    static_cast<uint8_t>(m[k] < mMax ? BandValue(v, m[k], mMax, spread, beta, mBandWidth) : v);
                unchanged = unchanged && mBandTable[k][v] == v;
            }
        }
    } else {
        mWide = SimdLanes::Wide();
        const bool boost = mValue > 500;
        const float a = alfa;
        mNewSaturation = std::make_unique<float[]>(kLevels * kLevels);
        mIntP = std::make_unique<int32_t[]>(kLevels * kLevels);
        float* table = mNewSaturation.get();
        int32_t* intP = mIntP.get();
        for (int mx = 0; mx < kLevels; ++mx) {
            mValueOf[mx] = ValueOf(mx);
            mIntValueOf[mx] = static_cast<int>(mValueOf[mx] * 255);
        }
        tbb::parallel_for(0, kLevels, [this, table, intP, a, boost](int mx) {
            for (int spread = 0; spread <= mx; ++spread) {
                const int i = mx * kLevels + spread;
                table[i] = HsvNewSaturation(mx, spread, a, boost);
                intP[i] = IntP(mValueOf[mx], table[i]);
            }
        });
    }

    // The restore measures the changed image on its grid; the change is per
    // pixel, so the changed samples come straight from the input and the
    // rows can change and restore in one pass.
    const int s = mStep;
    mean_out = static_cast<float>(GridMean(*mInput, s, height - s - 1, width - s - 1, samples, nullptr,
                                           [this](int& r, int& g, int& b) { ChangePixel(r, g, b); }));
    // Without samples, or with a black result, there is no brightness to
    // restore from: the result stays as the rows change it.
    // An image the band left as it was keeps its brightness: its two
    // measurements differ only where the grids do (one column or row fewer
    // for mean_out), and a ratio a hair below 1 would lower every pixel.
    mRestore = samples > 0 && mean_out > 0 && std::isfinite(mean_in) && !(unchanged && !earlierBrightness);
    mRatio = mRestore ? mean_in / mean_out : 1.0f;
    for (int v = 0; v < kLevels; ++v)
        mRestored[v] = RestoredValue(v, mRatio);
    int bandRestored[3][kLevels];
    for (int k = 0; k < 3; ++k)
        for (int v = 0; v < kLevels; ++v)
            bandRestored[k][v] = mRestored[mBandTable[k][v]];
    mBandRestored.Set(bandRestored[0], bandRestored[1], bandRestored[2]);
    return true;
}

#if defined(__x86_64__)
namespace {
// Per lane the value its sector's code names (0: V, 1: middle, 2: p).
__attribute__((target("avx2"))) inline __m256i PickBySector(__m256i codes, __m256i sector, __m256i V,
                                                            __m256i middle, __m256i p)
{
    const __m256i code = _mm256_permutevar8x32_epi32(codes, sector);
    return WideLanes::Select(_mm256_cmpeq_epi32(code, _mm256_setzero_si256()), V,
                             WideLanes::Select(_mm256_cmpeq_epi32(code, _mm256_set1_epi32(1)), middle, p));
}

// RestoredValue lane by lane.
__attribute__((target("avx2"))) inline __m256i RestoredLanes(__m256i v, __m256 ratio, __m256 cap)
{
    return _mm256_cvttps_epi32(_mm256_min_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(v), ratio), cap));
}
} // namespace

// The HSV change (and the restore) of eight pixels at once: the lanes follow
// HsvFromValueAndSaturation and RestoredValue operation by operation; a
// pixel the restore pushes past 255 takes the plain overflow rescale.
// Returns how many pixels it did (a multiple of 8).
__attribute__((target("avx2"))) int Saturation::HsvRowWide(const uint8_t* inR, const uint8_t* inG,
                                                          const uint8_t* inB, uint8_t* outR, uint8_t* outG,
                                                          uint8_t* outB, int count, bool restore) const
{
    using namespace WideLanes;
    const __m256 zero = _mm256_setzero_ps();
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 sixty = _mm256_set1_ps(60.0f);
    const __m256 full = _mm256_set1_ps(360.0f);
    const __m256 scale = _mm256_set1_ps(255.0f);
    const __m256 ratio = _mm256_set1_ps(mRatio);
    const __m256 cap = _mm256_set1_ps(kLargestProduct);
    const __m256i oneInt = _mm256_set1_epi32(1);
    // What each channel takes by sector (0: V, 1: the middle value, 2: p).
    const __m256i pickR = _mm256_setr_epi32(0, 1, 2, 2, 1, 0, 0, 0);
    const __m256i pickG = _mm256_setr_epi32(1, 0, 0, 1, 2, 2, 2, 2);
    const __m256i pickB = _mm256_setr_epi32(2, 2, 1, 0, 0, 1, 1, 1);
    const __m256i six = _mm256_set1_epi32(6);
    const float* table = mNewSaturation.get();
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        const __m256i r = Load8(inR + x), g = Load8(inG + x), b = Load8(inB + x);
        const __m256i mx = _mm256_max_epi32(r, _mm256_max_epi32(g, b));
        const __m256i delta = _mm256_sub_epi32(mx, _mm256_min_epi32(r, _mm256_min_epi32(g, b)));
        const __m256i redMax = _mm256_cmpeq_epi32(r, mx);
        const __m256i greenMax = _mm256_andnot_si256(redMax, _mm256_cmpeq_epi32(g, mx));
        const __m256i num = Select(redMax, _mm256_sub_epi32(g, b),
                                   Select(greenMax, _mm256_sub_epi32(b, r), _mm256_sub_epi32(r, g)));
        const __m256 offset = Select(_mm256_castsi256_ps(redMax), zero,
                                     Select(_mm256_castsi256_ps(greenMax), _mm256_set1_ps(120.0f),
                                            _mm256_set1_ps(240.0f)));
        const __m256i grey = _mm256_cmpeq_epi32(delta, _mm256_setzero_si256());
        const __m256 divisor = _mm256_cvtepi32_ps(Select(grey, oneInt, delta));
        __m256 H = _mm256_add_ps(_mm256_div_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(num), sixty), divisor), offset);
        H = Select(_mm256_castsi256_ps(grey), zero, H);
        H = Select(_mm256_cmp_ps(H, zero, _CMP_LT_OQ), _mm256_add_ps(H, full), H);
        H = Select(_mm256_cmp_ps(H, full, _CMP_EQ_OQ), zero, H);
        const __m256 h = _mm256_div_ps(H, sixty);
        const __m256i sector = _mm256_cvttps_epi32(h);
        const __m256 f = _mm256_sub_ps(h, _mm256_cvtepi32_ps(sector));
        const __m256i odd = _mm256_cmpeq_epi32(_mm256_and_si256(sector, oneInt), oneInt);
        const __m256 coefficient = Select(_mm256_castsi256_ps(odd), f, _mm256_sub_ps(one, f));

        const __m256 S2 = _mm256_i32gather_ps(table, _mm256_add_epi32(_mm256_slli_epi32(mx, 8), delta), 4);
        const __m256 V = _mm256_div_ps(_mm256_cvtepi32_ps(mx), scale);
        const __m256i intV = _mm256_cvttps_epi32(_mm256_mul_ps(V, scale));
        const __m256i intP = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_mul_ps(V, _mm256_sub_ps(one, S2)), scale));
        const __m256 middle = _mm256_mul_ps(V, _mm256_sub_ps(one, _mm256_mul_ps(coefficient, S2)));
        const __m256i intMiddle = _mm256_cvttps_epi32(_mm256_mul_ps(middle, scale));

        const __m256i s = _mm256_min_epi32(sector, six);
        __m256i R = PickBySector(pickR, s, intV, intMiddle, intP);
        __m256i G = PickBySector(pickG, s, intV, intMiddle, intP);
        __m256i B = PickBySector(pickB, s, intV, intMiddle, intP);
        if (restore) {
            R = RestoredLanes(R, ratio, cap);
            G = RestoredLanes(G, ratio, cap);
            B = RestoredLanes(B, ratio, cap);
            RescaleOverflow(R, G, B);
        }
        Store8(outR + x, R);
        Store8(outG + x, G);
        Store8(outB + x, B);
    }
    return x;
}
#endif

bool Saturation::ApplyRow(unsigned y)
{
    BeginRow(y, kSrc, __LINE__);
    if (mUseBand) {
        if (mRestore && mRatio != 1.0f)
            mBandRestored.MapRow(*mInput, *mOutput, y);
        else
            MapRowThroughTables(*mInput, *mOutput, y, mBandTable[0], mBandTable[1], mBandTable[2]);
        return true;
    }
    const size_t row = static_cast<size_t>(mInput->mWidth) * y;
    const int width = mInput->mWidth;
    const uint8_t* __restrict inR = mInput->mRed + row;
    const uint8_t* __restrict inG = mInput->mGreen + row;
    const uint8_t* __restrict inB = mInput->mBlue + row;
    uint8_t* __restrict outR = mOutput->mRed + row;
    uint8_t* __restrict outG = mOutput->mGreen + row;
    uint8_t* __restrict outB = mOutput->mBlue + row;
    const float* __restrict newSaturation = mNewSaturation.get();
    const int32_t* __restrict intP = mIntP.get();
    const float* __restrict valueOf = mValueOf;
    const int32_t* __restrict intValueOf = mIntValueOf;
    const int32_t* __restrict restored = mRestored;
    // A ratio of exactly 1 keeps every value.
    const bool restore = mRestore && mRatio != 1.0f;
    int x = 0;
#if defined(__x86_64__)
    if (mWide)
        x = HsvRowWide(inR, inG, inB, outR, outG, outB, width, restore);
#endif
    for (; x < width; ++x) {
        int r = inR[x];
        int g = inG[x];
        int b = inB[x];
        const int mx = std::max(r, std::max(g, b));
        const int i = mx * kLevels + (mx - std::min(r, std::min(g, b)));
        HsvFromValueAndSaturation(r, g, b, valueOf[mx], newSaturation[i], intValueOf[mx], intP[i]);
        if (restore) {
            r = restored[r];
            g = restored[g];
            b = restored[b];
            PixelMath::RescaleOverflow(r, g, b);
        }
        outR[x] = static_cast<uint8_t>(r);
        outG[x] = static_cast<uint8_t>(g);
        outB[x] = static_cast<uint8_t>(b);
    }
    return true;
}

bool Saturation::PostApply()
{
    Log(4, " Saturation mean_out %f", static_cast<double>(mean_out));
    Log(4, " Saturation Radion_iso_Luma %f", static_cast<double>(mRatio));
    mNewSaturation.reset();
    mIntP.reset();
    Log(4, "Saturation Filter complete.");
    return true;
}
