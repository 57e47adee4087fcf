/*
 * Stretches each colour channel between its own softened limits, or all of them through one luma
 * table when the image has low contrast. PreApply checks the mode, refreshes the shared
 * histograms, searches the luma limits and from them sets m_Opaco, which ApplyRow reads to choose
 * between mLowContrast and mTables. Only the table of the chosen mode is filled, so m_Opaco must
 * not change between PreApply and the last row.
 */
#include "SemaroCore/Filters/CAuto_Contrast_TEST_II.h"

#include "SemaroCore/Filters/RowMapping.h"
#include "SemaroCore/Filters/LowContrastStretch.h"
#include "SemaroCore/Filters/PixelMath.h"
#include "SemaroCore/Filters/SearchLimit.h"
#include "SemaroCore/Histograms/HistogramRefresh.h"
#include "Utility/CARGBPlane.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

#include <cmath>

namespace {
const char kSrc[] = "SemaroCore/Filters/CAuto_Contrast_TEST_II";

constexpr double kLargeImageSide = 700.0;
} // namespace

CAuto_Contrast_TEST_II::CAuto_Contrast_TEST_II(CUserParams* params, CARGBPlane* input, CARGBPlane* output)
    : IFilter(params, input, output, "CAuto_Contrast_TEST_II")
{
}

// The half is truncated: index 41 gives 20, and 0 stays 0.
int CAuto_Contrast_TEST_II::SoftenedLeft(int index)
{
    return static_cast<int>(index - 0.5 * index);
}

// Index 214 gives 234, and 255 stays 255. The lowest result is 127, for index 0, so mRight is
// never 0 when PreApply divides by it.
int CAuto_Contrast_TEST_II::SoftenedRight(int index)
{
    return static_cast<int>(index + 0.5 * (255 - index));
}

bool CAuto_Contrast_TEST_II::PreApply()
{
    CUserParams& p = *mParams;
    const bool automaticMode = p.BilinearFilteringEnabled && p.SemaroLevelEnabled && p.SemaroLevel2Enabled &&
                               p.mFade_Enabled && p.SaturationEnabled;
    Log(4, "Bicromic=%d.", p.Bicromic ? 1 : 0);
    Log(4, "Automatic_Mode=%d.", automaticMode ? 1 : 0);
    // Auto colour runs the filter whatever the picture flags say; otherwise a normal picture and
    // all five switches are needed. On a refusal the histograms, m_Opaco and Shift_Level keep
    // their earlier values.
    if (!((p.Normal_Picture && automaticMode) || p.mAuto_Color_Enabled))
        return false;

    Log(4, "CAuto_Contrast_TEST_II Condition matched and Soft_Semaro is %d.", p.Soft_Semaro ? 1 : 0);
    // A search that finds nothing leaves its limit untouched, so the limits must start from the
    // full range and not from an earlier run.
    for (int k = 0; k < 3; ++k) {
        mLeft[k] = 0;
        mRight[k] = 255;
    }
    HighLight_Radio_R = HighLight_Radio_G = HighLight_Radio_B = 1.0f;
    // Multiplies the threshold of both luma searches; the channel searches use mThreshold alone.
    p.Shift_Level = 1.0f;

    RefreshHistograms(*mInput, p, 1, 1);
    Log(4, "iImageSize: %f", static_cast<double>(mInput->ImageSize));
    for (int i = 0; i < 256; ++i) {
        Log(4, "pHisto_Red[%d]:%f", i, p.pHisto_Red[i]);
        Log(4, "pHisto_Green[%d]:%f", i, p.pHisto_Green[i]);
        Log(4, "pHisto_Blue[%d]:%f", i, p.pHisto_Blue[i]);
        Log(4, "pHisto_Luma[%d]:%f", i, p.pHisto_Luma[i]);
    }

    const double side = std::sqrt(static_cast<double>(mInput->ImageSize));
    // Kept as a float, so the fraction survives: an ImageSize of 600,000 gives about 77.46, not
    // 77.
    const float firstThreshold = side > kLargeImageSide ? static_cast<float>(0.1 * side) : 0.0f;
    mThreshold = firstThreshold;
    mLumaLeft = 0;
    mLumaRight = 255;
    SearchLumaLimits(p.pHisto_Luma, p.Shift_Level * mThreshold, mLumaLeft, mLumaRight);

    if (mLumaRight < 215 && mLumaLeft > 40) {
        p.m_Opaco = true;
        // Ten times the first threshold on a large image, for a second search that starts from the
        // limits already found.
        mThreshold = side < kLargeImageSide ? 0.0f : static_cast<float>(side);
        Log(4, "C_Left_limit: %f", static_cast<double>(mLumaLeft));
        Log(4, "C_Right_limit: %f", static_cast<double>(mLumaRight));
        SearchLumaLimits(p.pHisto_Luma, p.Shift_Level * mThreshold, mLumaLeft, mLumaRight);
        for (int v = 0; v < 256; ++v)
            mLowContrast[v] = static_cast<uint8_t>(LowContrastStretch(v, mLumaLeft, mLumaRight));
        return true;
    }

    p.m_Opaco = false;
    mThreshold = firstThreshold;
    Log(4, "threshold: %f", static_cast<double>(mThreshold));
    const double* histograms[3] = {p.pHisto_Red, p.pHisto_Green, p.pHisto_Blue};
    const char* leftLines[3] = {"i=%d   Left_Limit_R: %d", "i=%d  2Left_Limit_G: %d", "i=%d  Left_Limit_B: %d"};
    const char* rightLines[3] = {"i=%d  2Right_Limit_R: %d", "i=%d  Right_Limit_G: %d", "i=%d  Right_Limit_B: %d"};
    for (int k = 0; k < 3; ++k) {
        int i = SearchLimit(histograms[k], mThreshold, 0, 255);
        if (i != kNoLimit) {
            mLeft[k] = SoftenedLeft(i);
            Log(4, leftLines[k], i, mLeft[k]);
        }
        i = SearchLimit(histograms[k], mThreshold, 255, 0);
        if (i != kNoLimit) {
            mRight[k] = SoftenedRight(i);
            Log(4, rightLines[k], i, mRight[k]);
        }
    }
    float* radios[3] = {&HighLight_Radio_R, &HighLight_Radio_G, &HighLight_Radio_B};
    // Limits 20 and 234 give 255 / 214, about 1.19. The scales differ by channel, so the balance
    // between channels can shift. Softening keeps the range open: if both searches return 100, the
    // limits become 50 and 177.
    for (int k = 0; k < 3; ++k)
        *radios[k] = mRight[k] > mLeft[k] ? 255 / static_cast<float>(mRight[k] - mLeft[k]) : 1.0f;

    Log(4, "threshold\t: %f", static_cast<double>(mThreshold));
    const char names[3] = {'R', 'G', 'B'};
    for (int k = 0; k < 3; ++k) {
        Log(4, "Left_Limit_%c: %d", names[k], mLeft[k]);
        Log(4, "Right_Limit_%c: %d", names[k], mRight[k]);
        Log(4, "HighLight_Radio_%c: %f", names[k], static_cast<double>(*radios[k]));
    }

    for (int k = 0; k < 3; ++k)
        for (int v = 0; v < 256; ++v)
            mStretched[k][v] = v - mLeft[k] >= 0
                                   ? static_cast<int>(static_cast<float>(v - mLeft[k]) * *radios[k])
                                   : static_cast<int>(v * 255.0 / mRight[k]);
    // ApplyRow reaches the stretch only through mTables, so this hand-over must precede the first
    // row.
    mTables.Set(mStretched[0], mStretched[1], mStretched[2]);
    return true;
}

bool CAuto_Contrast_TEST_II::ApplyRow(unsigned y)
{
    BeginRow(y, kSrc, __LINE__);
    if (mParams->m_Opaco) {
        MapRowThroughTable(*mInput, *mOutput, y, mLowContrast);
        return true;
    }
    mTables.MapRow(*mInput, *mOutput, y);
    return true;
}

bool CAuto_Contrast_TEST_II::PostApply()
{
    Log(4, "CAuto_Contrast_TEST_II Filter complete.");
    return true;
}
