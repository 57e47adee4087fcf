/*
 * Stretches contrast between limits that PreApply finds in freshly taken histograms, then writes
 * the rows by table look-up. PreApply first decides whether to run at all, then picks one of two
 * modes and records the choice in the shared m_Opaco parameter, which tells ApplyRow which table
 * is filled. A low-contrast image goes value by value through the luma table; otherwise one offset
 * and one scale serve all three channels. PreApply must have returned true before rows are
 * applied.
 */
#include "SemaroCore/Filters/CAuto_Contrast_TEST.h"

#include "SemaroCore/Filters/RowMapping.h"
#include "SemaroCore/Filters/LowContrastStretch.h"
#include "SemaroCore/Filters/PixelMath.h"
#include "SemaroCore/Filters/SearchLimit.h"
#include "SemaroCore/Histograms/HistogramRefresh.h"
#include "Utility/CARGBPlane.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

#include <algorithm>
#include <cmath>

namespace {
const char kSrc[] = "SemaroCore/Filters/CAuto_Contrast_TEST";

constexpr int kRefreshStep = 3;
// Compared with the square root of ImageSize, so it corresponds to a size of 490,000.
constexpr double kLargeImageSide = 700.0;
} // namespace

CAuto_Contrast_TEST::CAuto_Contrast_TEST(CUserParams* params, CARGBPlane* input, CARGBPlane* output)
    : IFilter(params, input, output, "CAuto_Contrast_TEST")
{
}

bool CAuto_Contrast_TEST::PreApply()
{
    CUserParams& p = *mParams;
    Log(4, "Applying CAuto_Contrast_TEST filter ");
    const bool perceptual = p.PerceptualDarkEnabled || p.PerceptualLightEnabled || p.PerceptualMiddleEnabled;
    const bool a = !(p.AutoContrast_Enabled || perceptual || p.SemaroLevelEnabled || p.SemaroLevel2Enabled) ||
                   (p.BilinearFilteringEnabled && p.SemaroLevelEnabled && p.SemaroLevel2Enabled &&
                    p.mFade_Enabled && p.SaturationEnabled);
    const bool b = !(p.mAbsolute_Dark_Enabled || p.mAbsolute_Light_Enabled || p.mAbsolute_Middle_Enabled ||
                     p.BrightnessEnabled || p.ContrastEnabled || p.GammaCorrectionEnabled);
    const bool c = !p.ClarityFilterEnabled;
    // One failed test among a, b, c and the two picture flags is enough to run the filter: an
    // under-exposed picture gets it even with all the switches above off. Auto colour skips it in
    // every case.
    if (p.mAuto_Color_Enabled || (a && b && c && p.Normal_Picture && !p.Under_Exposed_Picture))
        return false;

    Log(4, "CAuto_Contrast_TEST Condition matched and Soft_Semaro is %d.", p.Soft_Semaro ? 1 : 0);
    RefreshHistograms(*mInput, p, kRefreshStep, kRefreshStep);

    const double side = std::sqrt(static_cast<double>(mInput->ImageSize));
    // An ImageSize of 4,000,000 has a side of 2000 and a threshold of 200; up to a side of 700 the
    // threshold is 0.
    const int firstThreshold = side > kLargeImageSide ? static_cast<int>(0.1 * side) : 0;
    mLumaLeft = 0;
    mLumaRight = 255;
    SearchLumaLimits(p.pHisto_Luma, firstThreshold, mLumaLeft, mLumaRight);

    p.m_Opaco = false;
    if (mLumaRight < 215 && mLumaLeft > 40) {
        p.m_Opaco = true;
        // The second search uses the whole side instead of a tenth of it, 2000 instead of 200 for
        // the same image. The limits go in still holding the first search's results, not reset to
        // 0 and 255.
        int n = static_cast<int>(side);
        if (n < kLargeImageSide)
            n = 0;
        Log(4, "C_Left_limit: %f", static_cast<double>(mLumaLeft));
        Log(4, "C_Right_limit: %f", static_cast<double>(mLumaRight));
        SearchLumaLimits(p.pHisto_Luma, n, mLumaLeft, mLumaRight);
        for (int v = 0; v < 256; ++v)
            mLowContrast[v] = static_cast<uint8_t>(LowContrastStretch(v, mLumaLeft, mLumaRight));
        return true;
    }

    Log(4, "threshold: %f", static_cast<double>(firstThreshold));
    int lefts[3] = {0, 0, 0};
    int rights[3] = {255, 255, 255};
    const double* histograms[3] = {p.pHisto_Red, p.pHisto_Green, p.pHisto_Blue};
    const char* leftLines[3] = {"Left_Limit_R: %d", "Left_Limit_G: %d", "Left_Limit_B: %d"};
    const char* rightLines[3] = {"Right_Limit_R: %d", "Right_Limit_G: %d", "Right_Limit_B: %d"};
    for (int k = 0; k < 3; ++k) {
        // A channel without a limit keeps 0 or 255, and the minimum and maximum below then carry
        // that end over to all three channels.
        int i = SearchLimit(histograms[k], firstThreshold, 0, 253);
        if (i != kNoLimit) {
            lefts[k] = i;
            Log(4, leftLines[k], i);
        }
        i = SearchLimit(histograms[k], firstThreshold, 255, 2);
        if (i != kNoLimit) {
            rights[k] = i;
            Log(4, rightLines[k], i);
        }
    }
    // The outermost limits win, so no channel is cut short by another's range. Limits 20 and 220
    // give a scale of 1.275: 120 becomes 127 and 255 becomes 299, which is why the table holds
    // int.
    mLeft = std::min(lefts[0], std::min(lefts[1], lefts[2]));
    mRight = std::max(rights[0], std::max(rights[1], rights[2]));
    mScale = mRight > mLeft ? 255 / static_cast<float>(mRight - mLeft) : 1.0f;
    // An empty range (every counted level the same, as in a uniform image)
    // has nothing to stretch: with the scale of 1 every pixel would drop to
    // 0, so the pixels stay as they are.
    const bool emptyRange = mRight <= mLeft;
    for (int v = 0; v < 256; ++v)
        mStretched[v] = v >= mLeft && !emptyRange ? static_cast<int>(static_cast<float>(v - mLeft) * mScale) : v;
    return true;
}

bool CAuto_Contrast_TEST::ApplyRow(unsigned y)
{
    BeginRow(y, kSrc, __LINE__);
    if (mParams->m_Opaco) {
        MapRowThroughTable(*mInput, *mOutput, y, mLowContrast);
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
    const int* __restrict stretched = mStretched;
    const int left = mLeft;
    for (int x = 0; x < width; ++x) {
        int r = inR[x];
        int g = inG[x];
        int b = inB[x];
        // A pixel with any channel below the left limit keeps its values.
        if (std::min(r, std::min(g, b)) >= left) {
            r = stretched[r];
            g = stretched[g];
            b = stretched[b];
            // Has to come before the 8-bit casts: a table value of 299 would wrap to 43.
            PixelMath::RescaleOverflow(r, g, b);
        }
        outR[x] = static_cast<uint8_t>(r);
        outG[x] = static_cast<uint8_t>(g);
        outB[x] = static_cast<uint8_t>(b);
    }
    return true;
}

bool CAuto_Contrast_TEST::PostApply()
{
    Log(4, "CAuto_Contrast_TEST Filter complete.");
    return true;
}
