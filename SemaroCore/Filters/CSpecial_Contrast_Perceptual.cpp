/*
 * Picks a tint from the shadow and highlight weights of the three channels and blends it into the
 * picture. PreApply chooses the colour and its strength once and packs them into mBlend; ApplyRow
 * passes that to TintBlend::Row for one row of pixels. A picture in which no channel stands out is
 * still processed, with a tint weight of 0.
 */
#include "SemaroCore/Filters/CSpecial_Contrast_Perceptual.h"

#include "SemaroCore/Filters/SimdLanes.h"
#include "SemaroCore/Filters/WideLanes.h"
#include "Utility/CARGBPlane.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

namespace {
const char kSrc[] = "SemaroCore/Filters/CSpecial_Contrast_Perceptual";
constexpr int kRowLine = 76;
// A channel counts as lacking highlights when its highlight weight is below
// this share of its shadow weight, and the other two below the loose share.
constexpr double kDominantShare = 0.05;
constexpr double kLooseShare = 0.25;

} // namespace

CSpecial_Contrast_Perceptual::CSpecial_Contrast_Perceptual(CUserParams* params, CARGBPlane* input,
                                                           CARGBPlane* output)
    : IFilter(params, input, output, "CSpecial_Contrast_Perceptual")
{
}

float CSpecial_Contrast_Perceptual::TintWeight(double q)
{
    // Grows in proportion to the ratio: 10 gives 0.075. Above 21 the weight is a flat 0.15.
    if (q <= 21)
        return static_cast<float>(q / 20 * 0.15);
    return 0.15f;
}

bool CSpecial_Contrast_Perceptual::PreApply()
{
    const CUserParams& p = *mParams;
    Log(4, "Applying CSpecial_Contrast_Perceptual filter from plane at 0x" SEMARO_PTR_FMT
           " to plane at 0x" SEMARO_PTR_FMT "...",
        SemaroPtr(mInput), SemaroPtr(mOutput));
    if (p.mAuto_Color_Enabled || !p.Contrast2Enabled || p.Under_Exposed_Picture)
        return false;

    Log(4, "CSpecial_Contrast_Perceptual Condition matched.");
    // Reset first, since none of the three tests below may match and an earlier picture's tint
    // would then stay.
    mTintR = mTintG = mTintB = 0;
    mTintWeight = 0;
    const double hr = p.C_H_F_High_R, hg = p.C_H_F_High_G, hb = p.C_H_F_High_B;
    const double lr = p.C_H_F_Low_R, lg = p.C_H_F_Low_G, lb = p.C_H_F_Low_B;
    // Later matches replace earlier ones.
    if (hb < kDominantShare * lb && hg < kLooseShare * lg && hr < kLooseShare * lr) {
        mTintR = 0;
        mTintG = 0;
        mTintB = 255;
        // Adding 1 keeps an empty highlight weight from dividing by zero: shadows 9 and highlights
        // 0 give a ratio of 10. With both at 0 the strict comparison above fails, so there is no
        // match.
        mTintWeight = TintWeight((lb + 1) / (hb + 1));
    }
    if (hb < kLooseShare * lb && hg < kDominantShare * lg && hr < kLooseShare * lr) {
        mTintR = 0;
        mTintG = 255;
        mTintB = 0;
        mTintWeight = TintWeight((lg + 1) / (hg + 1));
    }
    // Tested last, so red wins when all three channels lie below the dominant share.
    if (hb < kLooseShare * lb && hg < kLooseShare * lg && hr < kDominantShare * lr) {
        mTintR = 255;
        mTintG = 0;
        mTintB = 0;
        mTintWeight = TintWeight((lr + 1) / (hr + 1));
    }
    mPixelWeight = 1 - mTintWeight;

    // Rows read these products, not the public tint fields, so changing those fields after
    // PreApply has no effect on the output. Full blue at weight 0.075 gives 19.125, with 0.925
    // left for the pixel.
    mBlend.tint[0] = mTintR * mTintWeight;
    mBlend.tint[1] = mTintG * mTintWeight;
    mBlend.tint[2] = mTintB * mTintWeight;
    mBlend.rest = mPixelWeight;
    mWide = SimdLanes::Wide();
    return true;
}

bool CSpecial_Contrast_Perceptual::ApplyRow(unsigned y)
{
    BeginRow(y, kSrc, kRowLine);

    const size_t row = static_cast<size_t>(mInput->mWidth) * y;
    TintBlend::Row(mInput->mRed + row, mInput->mGreen + row, mInput->mBlue + row, mOutput->mRed + row,
                   mOutput->mGreen + row, mOutput->mBlue + row, mInput->mWidth, mBlend, mWide);
    return true;
}

bool CSpecial_Contrast_Perceptual::PostApply()
{
    Log(4, "CSpecial_Contrast_Perceptual filter complete.");
    return true;
}
