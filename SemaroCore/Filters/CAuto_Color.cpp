/*
 * Corrects each colour channel with its own lookup table, so unlike a shared stretch it can shift
 * the colour balance. PreApply() turns the slider into a strength s, searches each channel
 * histogram for a left and right limit, softens those limits according to s and fills mTable.
 * ApplyRow() only reads the tables, so the rows do not depend on each other. The strength also
 * stays in the record as Shift_Level.
 */
#include "SemaroCore/Filters/CAuto_Color.h"

#include "SemaroCore/Filters/RowMapping.h"
#include "SemaroCore/Filters/PixelMath.h"
#include "SemaroCore/Filters/SearchLimit.h"
#include "Utility/CARGBPlane.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

#include <algorithm>
#include <cmath>

namespace {
const char kSrc[] = "SemaroCore/Filters/CAuto_Color";

// The right limit is the first level, from the top, where three adjacent
// bins all exceed the threshold.
int SearchRightRun(const double histogram[256], double threshold)
{
    // Ending at 2 keeps i - 2 inside the array.
    for (int i = 255; i >= 2; --i)
        if (histogram[i] > threshold && histogram[i - 1] > threshold && histogram[i - 2] > threshold)
            return i;
    return kNoLimit;
}
} // namespace

CAuto_Color::CAuto_Color(CUserParams* params, CARGBPlane* input, CARGBPlane* output)
    : IFilter(params, input, output, "CAuto_Color")
{
}

// Scales the level found by the strength. Level 40 becomes 20 at s = 0.5, about 31.5 at 0.6 and 32
// at 0.8. The cap of 120 belongs to the weakest range only: level 250 at 0.5 would give 125.
float CAuto_Color::LeftLimitAt(int i, float s)
{
    if (s <= 0.5f)
        return std::min(i * s, 120.0f);
    if (s <= 0.75f)
        return static_cast<float>(i / 2.0 + (i / 2.0) * s / std::cosh(i / 140.0));
    return i * s;
}

// Scales the distance from 255, not the level itself: 215 becomes 235 at s = 0.5 and 223 at 0.8. A
// level of 255 stays 255 at every strength.
float CAuto_Color::RightLimitAt(int i, float s)
{
    if (s <= 0.5f || s > 0.75f)
        return 255 - (255 - i) * s;
    return static_cast<float>(255 - s * ((255 - i) / 2.0) * (1 + 1 / std::cosh(i / 140.0)));
}

int CAuto_Color::ChannelValue(int c, float left, float right)
{
    // The first shift is cut to a whole number before the second starts, so joining the two into
    // one expression would change some results.
    const double c1 = static_cast<int>(PixelMath::DarkShift(c, left));
    return static_cast<int>(PixelMath::LightShift(c1, 255.0 - right));
}

bool CAuto_Color::PreApply()
{
    CUserParams& p = *mParams;
    if (!p.mAuto_Color_Enabled)
        return false;
    Log(4, "Applying CAuto_Color filter from plane at 0x" SEMARO_PTR_FMT " to plane at 0x" SEMARO_PTR_FMT "...",
        SemaroPtr(mInput), SemaroPtr(mOutput));
    Log(4, "Shift_Level: %f", static_cast<double>(p.mAuto_Color_Value / 1000));
    Log(4, "Auto_Color_Enabled %d", p.mAuto_Color_Enabled ? 1 : 0);
    Log(4, "Normal_Picture %d", p.Normal_Picture ? 1 : 0);
    Log(4, "Dark_middle %d", p.Dark_middle ? 1 : 0);
    Log(4, "Under_Exposed_Picture==OFF %d", p.Under_Exposed_Picture ? 0 : 1);
    Log(4, "(Bicromic==OFF || Shift_Level>0.5f) %d", (!p.Bicromic || p.Shift_Level > 0.5f) ? 1 : 0);

    const float s = p.mAuto_Color_Value / 1000;
    p.Shift_Level = s;
    // For an ImageSize of 1,000,000 and s = 0.8 the threshold is about 1000 * 1.666 = 1666. Below
    // s of about 0.55 the factor is negative: even empty bins then pass, SearchRightRun() returns
    // 255 at once and the right limit stays at 255.
    const double threshold = std::sqrt(static_cast<double>(mInput->ImageSize)) * (6.67 * s - 3.67);
    Log(4, "AUTO COLOR threshold=: %f", threshold);

    const double* histograms[3] = {p.pHisto_Red, p.pHisto_Green, p.pHisto_Blue};
    const int leftLast[3] = {255, 254, 254};
    const char* leftLines[3] = {"i= C_Red_Left_limit:%d %f", "i= C_Green_Left_limit:%d %f",
                                "i=  C_Blue_Left_limit:%d %f"};
    const char* rightLines[3] = {"i= C_Red_Right_limit:%d %f", "i= C_Green_Right_limit:%d %f",
                                 "i= C_Blue_Right_limit:%d %f"};
    // A channel in which a search finds nothing keeps these ends of the range.
    for (int k = 0; k < 3; ++k) {
        mLeft[k] = 0;
        mRight[k] = 255;
    }
    for (int k = 0; k < 3; ++k) {
        const int i = SearchLimit(histograms[k], threshold, 0, leftLast[k]);
        if (i != kNoLimit) {
            mLeft[k] = LeftLimitAt(i, s);
            Log(4, leftLines[k], i, static_cast<double>(mLeft[k]));
        }
    }
    for (int k = 0; k < 3; ++k) {
        const int i = SearchRightRun(histograms[k], threshold);
        if (i != kNoLimit) {
            mRight[k] = RightLimitAt(i, s);
            Log(4, rightLines[k], i, static_cast<double>(mRight[k]));
        }
    }

    // Both limits of all channels must be final here, since the rows use nothing but the tables.
    for (int k = 0; k < 3; ++k)
        for (int v = 0; v < 256; ++v)
            mTable[k][v] = static_cast<uint8_t>(ChannelValue(v, mLeft[k], mRight[k]));
    return true;
}

bool CAuto_Color::ApplyRow(unsigned y)
{
    BeginRow(y, kSrc, __LINE__);
    MapRowThroughTables(*mInput, *mOutput, y, mTable[0], mTable[1], mTable[2]);
    return true;
}

bool CAuto_Color::PostApply()
{
    Log(4, "CAuto_Color_I filter complete.");
    return true;
}
