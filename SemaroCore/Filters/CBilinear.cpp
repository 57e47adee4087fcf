#include "SemaroCore/Filters/CBilinear.h"

#include "SemaroCore/Filters/PixelMath.h"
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
constexpr int kCancelLine = 124;
constexpr int kSpatialFailLine = 93;
constexpr int kSimilarityFailLine = 107;

// Above this side of the equivalent square image the automatic run applies
// and the spatial scale shrinks.
constexpr float kLargeImageSide = 700;
constexpr float kLargeImageScale = 0.6f;

} // namespace

CBilinear::CBilinear(CUserParams* params, CARGBPlane* input, CARGBPlane* output)
    : IFilter(params, input, output, "CBilinear")
{
}

std::unique_ptr<float[]> CBilinear::AllocateTable(size_t count)
{
    return std::unique_ptr<float[]>(new (std::nothrow) float[count]);
}

bool CBilinear::PreApply()
{
    CUserParams& p = *mParams;
    Log(4, "Applying CBilinear filter from plane at 0x" SEMARO_PTR_FMT " to plane at 0x" SEMARO_PTR_FMT "...",
        SemaroPtr(mInput), SemaroPtr(mOutput));

    const int64_t pixels = static_cast<int64_t>(mInput->mWidth) * mInput->mHeight;
    const float sizeFactor = static_cast<float>(std::sqrt(static_cast<double>(static_cast<float>(pixels))));
    Log(4, "Size_Factor: %f", sizeFactor);
    Log(4, "Bilinear_Filtering_Enabled && Normal_Picture");

    // The automatic run reads the switch as it stands on entry, before the rewrite.
    const bool automatic =
        (p.SemaroLevelEnabled || p.SemaroLevel2Enabled) && sizeFactor > kLargeImageSide && !p.Switch_TOO_SHARP;
    p.Switch_TOO_SHARP = p.Switch_TOO_SHARP_SEM_I && p.Switch_TOO_SHARP_SEM_II && p.SemaroLevel3Enabled;
    Log(4, "Switch_TOO_SHARP: %d", p.Switch_TOO_SHARP ? 1 : 0);

    if (!((p.BilinearFilteringEnabled || automatic) && !p.Switch_TOO_SHARP && p.Normal_Picture))
        return false;
    Log(4, "CBilinear Condition matched.");

    float value = PixelMath::SliderInRange(p.BilinearFilteringValue);
    if (sizeFactor > kLargeImageSide)
        value = value * kLargeImageScale;
    const float scale = static_cast<float>(value * 4.5 / 1000 + 0.5);
    const float scale2 = scale * scale;

    m_cBilinear = AllocateTable(kSpatialEntries);
    if (!m_cBilinear) {
        Log(1, "Bilinear filter was unable to declare the %d floats array (m_cBilinear).", kSpatialEntries);
        throw COutOfMemoryEx("Bilinear filter was unable to declare the m_cBilinear floats array.", kSource,
                             kSpatialFailLine);
    }
    for (int q = 0; q < kSpatialEntries - 1; ++q)
        m_cBilinear[q] = PixelMath::DecayWeight(static_cast<float>(q), scale2);
    m_cBilinear[kSpatialEntries - 1] = 0;

    m_sBilinear = AllocateTable(kSimilarityEntries);
    if (!m_sBilinear) {
        m_cBilinear.reset();
        Log(1, "Bilinear filter was unable to declare the %d floats array (m_sBilinear).", kSimilarityEntries);
        throw COutOfMemoryEx("Bilinear filter was unable to declare the m_sBilinear floats array.", kSource,
                             kSimilarityFailLine);
    }
    for (int q = 0; q < kSimilarityEntries; ++q)
        m_sBilinear[q] = PixelMath::DecayWeight(static_cast<float>(q), kSimilarity);

    // Rows 1 .. H - 2; an image of fewer than three rows has none.
    mFirstRow = 1;
    mEndRow = static_cast<uint32_t>(std::max(mInput->mHeight - 1, 1));
    mVertStep = 1;
    return true;
}

bool CBilinear::ApplyRow(unsigned y)
{
    BeginRow(y, kSource, kCancelLine);
    const int width = mInput->mWidth;
    const uint8_t* inR = mInput->mRed;
    const uint8_t* inG = mInput->mGreen;
    const uint8_t* inB = mInput->mBlue;
    const float* similarity = m_sBilinear.get();
    const float* spatial = m_cBilinear.get();
    for (int x = 1; x < width - 1; ++x) {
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
                const float w = similarity[q] * spatial[dx * dx + dy * dy];
                sr += static_cast<double>(r) * w;
                sg += static_cast<double>(g) * w;
                sb += static_cast<double>(b) * w;
                sw += w;
            }
        }
        // sw >= 1: the centre itself weighs r[0] * c[0] = 1.
        mOutput->mRed[centre] = static_cast<uint8_t>(static_cast<int>(sr / sw));
        mOutput->mGreen[centre] = static_cast<uint8_t>(static_cast<int>(sg / sw));
        mOutput->mBlue[centre] = static_cast<uint8_t>(static_cast<int>(sb / sw));
    }
    return true;
}

bool CBilinear::PostApply()
{
    m_cBilinear.reset();
    m_sBilinear.reset();
    Log(4, "Bilinear Noise Filter complete.");
    return true;
}
