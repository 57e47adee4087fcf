/*
 * Stretches contrast with one lookup table shared by the three channels. PreApply() decides
 * whether to run, searches the channel histograms twice for the occupied range, picks one of two
 * mapping laws and fills mTable. ApplyRow() then only looks values up, so it must not run before
 * PreApply() has returned true. The first search judges whether the picture lacks contrast, and
 * that verdict sets the threshold of the second search, whose limits are the ones applied.
 */
#include "SemaroCore/Filters/Auto_Contrast.h"

#include "SemaroCore/Filters/RowMapping.h"
#include "SemaroCore/Filters/SearchLimit.h"
#include "Utility/CARGBPlane.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

#include <algorithm>
#include <cmath>

namespace {
const char kSrc[] = "SemaroCore/Filters/Auto_Contrast";

// Below this side length (of a square of the same area) the first search
// takes every occupied bin.
constexpr double kLargeImageSide = 700.0;

// Indexes into the limits array, a left and right pair for each channel.
enum { kRedLeft, kRedRight, kGreenLeft, kGreenRight, kBlueLeft, kBlueRight };
} // namespace

Auto_Contrast::Auto_Contrast(CUserParams* params, CARGBPlane* input, CARGBPlane* output)
    : IFilter(params, input, output, "Auto_Contrast")
{
}

// A linear stretch of left..right onto 0..255. With left 50 and right 200, level 125 gives c1 = 75
// and c2 = 105 * 75 / 150 + 75 = 127.5, stored as 127. Levels above right would pass 255 and are
// cut there.
int Auto_Contrast::LowContrastValue(int c, int left, int right)
{
    // Keeps the division below from meeting a zero or negative width.
    if (right <= left)
        return c;
    const float c1 = std::max(static_cast<float>(c) - static_cast<float>(left), 0.0f);
    float c2 = static_cast<float>(255 + left - right) * c1 / static_cast<float>(right - left) + c1;
    if (!(c2 <= 255.0f))
        c2 = 255.0f;
    return static_cast<int>(c2);
}

// Two weighted shifts: the dark one fades out towards 255, the light one towards 0. With left 20
// and right 235, level 100 first drops to about 87.84, then rises by about 6.89 to 94.73, stored
// as 94.
int Auto_Contrast::FullRangeValue(int c, int left, int right)
{
    const float v = static_cast<float>(c);
    float c1 = static_cast<float>(v - (1.0 - v / 255.0) * left);
    if (c1 <= 0)
        c1 = 0;
    float c2 = static_cast<float>(c1 + (1.0 - (255.0 - c1) / 255.0) * (255 - right));
    if (c2 > 255)
        c2 = 255;
    return static_cast<int>(c2);
}

// A search that finds nothing leaves its entry in limits as it was. PreApply() passes the same
// array twice, so a channel can keep its limit from the first search.
void Auto_Contrast::SearchLimits(float threshold, float limits[6])
{
    const CUserParams& p = *mParams;
    int i = SearchLimit(p.pHisto_Red, threshold, 0, 255);
    if (i != kNoLimit) {
        limits[kRedLeft] = static_cast<float>(i);
        Log(4, "i= C_Red_Left_limit:%d %f", i, static_cast<double>(limits[kRedLeft]));
    }
    i = SearchLimit(p.pHisto_Red, threshold, 255, 2);
    if (i != kNoLimit) {
        limits[kRedRight] = static_cast<float>(i);
        Log(4, "i= C_Red_Right_limit:%d %f", i, static_cast<double>(limits[kRedRight]));
    }
    i = SearchLimit(p.pHisto_Green, threshold, 0, 254);
    if (i != kNoLimit) {
        limits[kGreenLeft] = static_cast<float>(i);
        Log(4, "i= C_Green_Left_limit:%d %f", i, static_cast<double>(limits[kGreenLeft]));
    }
    i = SearchLimit(p.pHisto_Green, threshold, 255, 2);
    if (i != kNoLimit) {
        limits[kGreenRight] = static_cast<float>(i);
        Log(4, "i= C_Green_Right_limit:%d %f", i, static_cast<double>(limits[kGreenRight]));
    }
    i = SearchLimit(p.pHisto_Blue, threshold, 0, 254);
    if (i != kNoLimit) {
        limits[kBlueLeft] = static_cast<float>(i);
        Log(4, "i=  C_Blue_Left_limit:%d %f", i, static_cast<double>(limits[kBlueLeft]));
    }
    i = SearchLimit(p.pHisto_Blue, threshold, 255, 2);
    if (i != kNoLimit) {
        limits[kBlueRight] = static_cast<float>(i);
        Log(4, "i= C_Blue_Right_limit:%d %f", i, static_cast<double>(limits[kBlueRight]));
    }
    // Takes the widest range over the channels, so that one table serves all three. Left limits of
    // 12, 5 and 30 give 5; right limits of 240, 250 and 210 give 250.
    C_Left_limit = static_cast<int>(std::min(limits[kRedLeft], std::min(limits[kGreenLeft], limits[kBlueLeft])));
    C_Right_limit =
        static_cast<int>(std::max(limits[kRedRight], std::max(limits[kGreenRight], limits[kBlueRight])));
}

bool Auto_Contrast::PreApply()
{
    CUserParams& p = *mParams;
    const float meanR = p.m_OriginalLumaR;
    const float meanG = p.m_OriginalLumaG;
    const float meanB = p.m_OriginalLumaB;
    // True when two channel means are both more than twice the third, as with 120, 110 and 50. It
    // is stored before the tests below, so the record is updated even when the filter declines.
    p.Bicromic = (meanR > 2 * meanB && meanG > 2 * meanB) || (meanR > 2 * meanG && meanB > 2 * meanG) ||
                 (meanG > 2 * meanR && meanB > 2 * meanR);

    if (!p.AutoContrast_Enabled || p.Bicromic || p.Brightness2Enabled || p.ContrastEnabled || p.BrightnessEnabled ||
        p.Under_Exposed_Picture)
        return false;

    Log(4, "Applying CAuto_Contrast filter from plane at 0x" SEMARO_PTR_FMT " to plane at 0x" SEMARO_PTR_FMT "...",
        SemaroPtr(mInput), SemaroPtr(mOutput));
    // Replaces any value an earlier task left, so the thresholds passed to SearchLimits() are not
    // scaled.
    p.Shift_Level = 1.0f;
    Log(4, "IN 2 AUTOCONTRAST MODE DETECTED");
    Log(4, "Bicromic:%d", p.Bicromic ? 1 : 0);

    const double side = std::sqrt(static_cast<double>(mInput->ImageSize));
    // For an ImageSize of 4,000,000 the side is 2000 and this threshold 200; up to a side of 700
    // it is 0.
    mThresholdCount = side > kLargeImageSide ? static_cast<int>(0.1 * side) : 0;
    float limits[6] = {0, 255, 0, 255, 0, 255};
    SearchLimits(static_cast<float>(mThresholdCount) * p.Shift_Level, limits);

    p.m_Opaco = false;
    // Both ends must be far from the edges: 60..200 qualifies, 60..230 does not.
    if (C_Right_limit < 215 && C_Left_limit > 40) {
        p.m_Opaco = true;
        mThresholdCount = static_cast<int>(side);
        Log(4, "m_Opaco: %d ", 1);
        Log(4, "C_Left_limit: %f", static_cast<double>(C_Left_limit));
        Log(4, "C_Right_limit: %f", static_cast<double>(C_Right_limit));
    } else {
        // A picture with m_OriginalLuma below 128 gets twice the threshold: 4000 and not 2000 for
        // a side of 2000.
        mThresholdCount = p.m_OriginalLuma < 128 ? static_cast<int>(2 * side) : static_cast<int>(side);
        Log(4, "threshold: %f", static_cast<double>(mThresholdCount));
    }
    SearchLimits(static_cast<float>(mThresholdCount) * p.Shift_Level, limits);

    for (int c = 0; c < 256; ++c)
        mTable[c] = static_cast<uint8_t>(p.m_Opaco ? LowContrastValue(c, C_Left_limit, C_Right_limit)
                                                   : FullRangeValue(c, C_Left_limit, C_Right_limit));
    return true;
}

bool Auto_Contrast::ApplyRow(unsigned y)
{
    BeginRow(y, kSrc, __LINE__);
    MapRowThroughTable(*mInput, *mOutput, y, mTable);
    return true;
}

bool Auto_Contrast::PostApply()
{
    Log(4, "Auto Contrast filter complete.");
    return true;
}
