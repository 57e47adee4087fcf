#include "SemaroCore/Filters/CMedian_Salt_Pepper.h"

#include "SemaroCore/Filters/PixelMath.h"
#include "SemaroCore/Filters/SimdLanes.h"
#include "Utility/CARGBPlane.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

#include <algorithm>

namespace {

const char kSource[] = "SemaroCore/Filters/CMedian_Salt_Pepper";
constexpr int kCancelLine = 52;

constexpr int kRadius = 1;
// The window's upper bounds are exclusive: at most 2r x 2r pixels.
constexpr int kWindowCapacity = (2 * kRadius) * (2 * kRadius);
constexpr float kDarkMiddleFactor = 0.5f;
constexpr int kDarkestSpot = 100;   // a pixel of luma 100 or less is never a spot
constexpr int kExhausted = 255;

// floor(n / 2) + 1 passes, each taking the smallest value below 255 and
// marking it 255; the value of the last pass.
int MedianByPasses(int* values, int n)
{
    int value = kExhausted;
    for (int pass = 0; pass < n / 2 + 1; ++pass) {
        int smallest = -1;
        for (int i = 0; i < n; ++i)
            if (values[i] < kExhausted && (smallest < 0 || values[i] < values[smallest]))
                smallest = i;
        if (smallest < 0) {
            value = kExhausted;
        } else {
            value = values[smallest];
            values[smallest] = kExhausted;
        }
    }
    return value;
}


#if defined(SEMARO_WIDE_LANES)
// Luma of eight pixels: the channel sum in single precision divided by 3.0,
// truncated, as PixelMath::Luma.
SEMARO_WIDE inline __m256i EightLumas(const uint8_t* r, const uint8_t* g, const uint8_t* b)
{
    const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(SimdLanes::LoadInts(r), SimdLanes::LoadInts(g)),
                                         SimdLanes::LoadInts(b));
    return _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(sum), _mm256_set1_ps(3.0f)));
}

// Eight neighbouring pixels of an inner row, each with its whole 2 x 2
// window, with the plain path's arithmetic. The passes of MedianByPasses
// over four lumas (all at most 255, so the exhausted mark never decides)
// give the third smallest: of two pairs, the larger of the smaller maximum
// and the larger minimum.
SEMARO_WIDE void FilterEight(const CARGBPlane& in, CARGBPlane& out, size_t c, float thresholdFactor)
{
    const size_t up = c - static_cast<size_t>(in.mWidth);
    const __m256i upperLeft = EightLumas(in.mRed + up - 1, in.mGreen + up - 1, in.mBlue + up - 1);
    const __m256i upper = EightLumas(in.mRed + up, in.mGreen + up, in.mBlue + up);
    const __m256i left = EightLumas(in.mRed + c - 1, in.mGreen + c - 1, in.mBlue + c - 1);
    const __m256i centre = EightLumas(in.mRed + c, in.mGreen + c, in.mBlue + c);

    const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(_mm256_add_epi32(upperLeft, upper), left), centre);
    const __m256 mean = _mm256_div_ps(_mm256_cvtepi32_ps(sum), _mm256_set1_ps(static_cast<float>(kWindowCapacity)));
    const __m256i threshold = _mm256_cvttps_epi32(_mm256_mul_ps(mean, _mm256_set1_ps(thresholdFactor)));
    const __m256i spot = _mm256_and_si256(_mm256_cmpgt_epi32(centre, threshold),
                                          _mm256_cmpgt_epi32(centre, _mm256_set1_epi32(kDarkestSpot)));
    const __m256i r = SimdLanes::LoadInts(in.mRed + c);
    const __m256i g = SimdLanes::LoadInts(in.mGreen + c);
    const __m256i b = SimdLanes::LoadInts(in.mBlue + c);
    if (_mm256_testz_si256(spot, spot)) {
        SimdLanes::StoreBytes(out.mRed + c, r);
        SimdLanes::StoreBytes(out.mGreen + c, g);
        SimdLanes::StoreBytes(out.mBlue + c, b);
        return;
    }

    const __m256i upperHigh = _mm256_max_epi32(upperLeft, upper), lowerHigh = _mm256_max_epi32(left, centre);
    const __m256i upperLow = _mm256_min_epi32(upperLeft, upper), lowerLow = _mm256_min_epi32(left, centre);
    const __m256i median =
        _mm256_max_epi32(_mm256_min_epi32(upperHigh, lowerHigh), _mm256_max_epi32(upperLow, lowerLow));
    // Lanes that are no spot may divide by a channel sum of 0; they are
    // not used.
    const __m256 k = _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_mullo_epi32(median, _mm256_set1_epi32(3))),
                                   _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_add_epi32(r, g), b)));
    __m256i sr = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(r), k));
    __m256i sg = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(g), k));
    __m256i sb = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(b), k));

    // The overflow rescale of PixelMath, lane by lane.
    WideLanes::RescaleOverflow(sr, sg, sb);
    SimdLanes::StoreBytes(out.mRed + c, _mm256_blendv_epi8(r, sr, spot));
    SimdLanes::StoreBytes(out.mGreen + c, _mm256_blendv_epi8(g, sg, spot));
    SimdLanes::StoreBytes(out.mBlue + c, _mm256_blendv_epi8(b, sb, spot));
}
#endif

} // namespace

CMedian_Salt_Pepper::CMedian_Salt_Pepper(CUserParams* params, CARGBPlane* input, CARGBPlane* output)
    : IFilter(params, input, output, "CMedian_Salt_Pepper")
{
}

bool CMedian_Salt_Pepper::PreApply()
{
    const CUserParams& p = *mParams;
    if (!p.SaltPepperEnabled || p.Switch_TOO_SHARP)
        return false;
    Log(4, "Applying CMedian_Salt_Pepper filter from plane at 0x" SEMARO_PTR_FMT " to plane at 0x" SEMARO_PTR_FMT
           "...",
        SemaroPtr(mInput), SemaroPtr(mOutput));

    mRadius = kRadius;
    mSpotFactor = 2 - PixelMath::SliderInRange(p.SaltPepperValue) * 1.9f / 1000;
    mThresholdFactor = p.Dark_middle ? kDarkMiddleFactor : mSpotFactor;

    // Rows 1 .. H - 2; an image of fewer than three rows has none.
    mFirstRow = 1;
    mEndRow = static_cast<uint32_t>(std::max(mInput->mHeight - 1, 1));
    mVertStep = 1;
    mWide = SimdLanes::Wide() && mRadius == 1;
    return true;
}

bool CMedian_Salt_Pepper::ApplyRow(unsigned y)
{
    BeginRow(y, kSource, kCancelLine);
    const int width = mInput->mWidth;
    const int row = static_cast<int>(y);
    const int rowFrom = std::max(row - mRadius, 0);
    const int rowTo = std::min(row + mRadius, mInput->mHeight - 1);
    const uint8_t* inR = mInput->mRed;
    const uint8_t* inG = mInput->mGreen;
    const uint8_t* inB = mInput->mBlue;
    int x = 1;
#if defined(SEMARO_WIDE_LANES)
    // Inner rows only reach here: every window holds four pixels.
    if (mWide)
        for (; x + SimdLanes::kWide <= width - 1; x += SimdLanes::kWide)
            FilterEight(*mInput, *mOutput, static_cast<size_t>(width) * y + x, mThresholdFactor);
#endif
    for (; x < width - 1; ++x) {
        const int colFrom = std::max(x - mRadius, 0);
        const int colTo = std::min(x + mRadius, width - 1);
        int luma[kWindowCapacity];
        int n = 0;
        int sum = 0;
        for (int rho = rowFrom; rho < rowTo; ++rho)
            for (int c = colFrom; c < colTo; ++c) {
                const size_t i = static_cast<size_t>(width) * rho + c;
                luma[n] = PixelMath::Luma(inR[i], inG[i], inB[i]);
                sum += luma[n];
                ++n;
            }
        const float mean = static_cast<float>(sum) / static_cast<float>(n);
        const int median = MedianByPasses(luma, n);

        const size_t i = static_cast<size_t>(width) * row + x;
        int r = inR[i];
        int g = inG[i];
        int b = inB[i];
        const int lumaCentre = PixelMath::Luma(r, g, b);
        const int threshold = static_cast<int>(mean * mThresholdFactor);
        if (lumaCentre > threshold && lumaCentre > kDarkestSpot) {
            const float k = static_cast<float>(median * 3) / static_cast<float>(r + g + b);
            r = static_cast<int>(r * k);
            g = static_cast<int>(g * k);
            b = static_cast<int>(b * k);
            PixelMath::RescaleOverflow(r, g, b);
        }
        mOutput->mRed[i] = static_cast<uint8_t>(r);
        mOutput->mGreen[i] = static_cast<uint8_t>(g);
        mOutput->mBlue[i] = static_cast<uint8_t>(b);
    }
    return true;
}

bool CMedian_Salt_Pepper::PostApply()
{
    LogLeave(4, "CMedian_Salt_Pepper Filter complete.");
    return true;
}
