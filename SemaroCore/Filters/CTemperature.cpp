#include "SemaroCore/Filters/CTemperature.h"

#include "SemaroCore/Filters/PixelMath.h"
#include "Utility/CARGBPlane.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

namespace {
const char kSrc[] = "SemaroCore/Filters/CTemperature";

// Pixels this dark or darker are passed through: too little light to tint.
constexpr float kDarkLimit = 30.0f;
} // namespace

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
    const float x = a * t3 - 0.0008f * t2 - 0.0081f * t + 0.5349f;
    const float y = -(a / 2) * t3 - 0.0007f * t2 + 0.0046f * t + 0.4083f;

    const float Y = static_cast<float>(sum) / 3.0f;
    const float Yn = Y / 255;
    const float X = Yn * x / y;
    const float Z = (1 - x - y) * Yn / y;
    const float r = 0.3f * (2.364f * X - 0.8965f * Yn - 0.468f * Z);
    const float g = 0.3f * (-0.5151f * X + 1.4264f * Yn + 0.088f * Z);
    const float b = 0.3f * (0.0052f * X - 0.0144f * Yn + 1.0092f * Z);
    return Weights{r / (r + g + b), g / (r + g + b), b / (r + g + b)};
}

void CTemperature::Shift(const Weights& w, int& r, int& g, int& b)
{
    const float rs = (1 + w.r) * r;
    const float gs = (1 + w.g) * g;
    const float bs = (1 + w.b) * b;
    const float f = static_cast<float>(r + g + b) / (rs + gs + bs);
    r = static_cast<int>(f * rs);
    g = static_cast<int>(f * gs);
    b = static_cast<int>(f * bs);
    PixelMath::RescaleOverflow(r, g, b);
}

void CTemperature::MapPixel(int t, int& r, int& g, int& b)
{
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
    for (int sum = 0; sum < kSums; ++sum)
        mWeights[sum] = WeightsFor(T, sum);
    return true;
}

bool CTemperature::ApplyRow(unsigned y)
{
    BeginRow(y, kSrc, __LINE__);
    const size_t begin = static_cast<size_t>(mInput->mWidth) * y;
    const size_t end = begin + static_cast<size_t>(mInput->mWidth);
    for (size_t i = begin; i < end; ++i) {
        int r = mInput->mRed[i];
        int g = mInput->mGreen[i];
        int b = mInput->mBlue[i];
        if (static_cast<float>(r + g + b) / 3.0f > kDarkLimit)
            Shift(mWeights[r + g + b], r, g, b);
        mOutput->mRed[i] = static_cast<uint8_t>(r);
        mOutput->mGreen[i] = static_cast<uint8_t>(g);
        mOutput->mBlue[i] = static_cast<uint8_t>(b);
    }
    return true;
}

bool CTemperature::PostApply()
{
    Log(4, "CTemperature filter complete.");
    return true;
}
