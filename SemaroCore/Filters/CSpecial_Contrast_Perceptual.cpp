#include "SemaroCore/Filters/CSpecial_Contrast_Perceptual.h"

#include "SemaroCore/Filters/PixelMath.h"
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

void FillBlend(std::array<int, 256>& table, float pixelWeight, int tint, float tintWeight)
{
    for (int v = 0; v < 256; ++v)
        table[v] = static_cast<int>(v * pixelWeight + tint * tintWeight);
}
} // namespace

CSpecial_Contrast_Perceptual::CSpecial_Contrast_Perceptual(CUserParams* params, CARGBPlane* input,
                                                           CARGBPlane* output)
    : IFilter(params, input, output, "CSpecial_Contrast_Perceptual")
{
}

float CSpecial_Contrast_Perceptual::TintWeight(double q)
{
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
    mTintR = mTintG = mTintB = 0;
    mTintWeight = 0;
    const double hr = p.C_H_F_High_R, hg = p.C_H_F_High_G, hb = p.C_H_F_High_B;
    const double lr = p.C_H_F_Low_R, lg = p.C_H_F_Low_G, lb = p.C_H_F_Low_B;
    // Later matches replace earlier ones.
    if (hb < kDominantShare * lb && hg < kLooseShare * lg && hr < kLooseShare * lr) {
        mTintR = 0;
        mTintG = 0;
        mTintB = 255;
        mTintWeight = TintWeight((lb + 1) / (hb + 1));
    }
    if (hb < kLooseShare * lb && hg < kDominantShare * lg && hr < kLooseShare * lr) {
        mTintR = 0;
        mTintG = 255;
        mTintB = 0;
        mTintWeight = TintWeight((lg + 1) / (hg + 1));
    }
    if (hb < kLooseShare * lb && hg < kLooseShare * lg && hr < kDominantShare * lr) {
        mTintR = 255;
        mTintG = 0;
        mTintB = 0;
        mTintWeight = TintWeight((lr + 1) / (hr + 1));
    }
    mPixelWeight = 1 - mTintWeight;

    FillBlend(mBlendR, mPixelWeight, mTintR, mTintWeight);
    FillBlend(mBlendG, mPixelWeight, mTintG, mTintWeight);
    FillBlend(mBlendB, mPixelWeight, mTintB, mTintWeight);
    return true;
}

bool CSpecial_Contrast_Perceptual::ApplyRow(unsigned y)
{
    BeginRow(y, kSrc, kRowLine);

    const size_t begin = static_cast<size_t>(mInput->mWidth) * y;
    const size_t end = begin + static_cast<size_t>(mInput->mWidth);
    for (size_t i = begin; i < end; ++i) {
        const int r = mInput->mRed[i], g = mInput->mGreen[i], b = mInput->mBlue[i];
        const int m = PixelMath::Luma(r, g, b);
        const int r1 = mBlendR[r], g1 = mBlendG[g], b1 = mBlendB[b];
        const float m1 = static_cast<float>(r1 + g1 + b1) / 3.0f;
        // A blend that is black everywhere keeps k = 1 rather than divide by 0.
        const float k = m1 > 0 ? m / m1 : 1.0f;
        int r2 = static_cast<int>(r1 * k);
        int g2 = static_cast<int>(g1 * k);
        int b2 = static_cast<int>(b1 * k);
        PixelMath::RescaleOverflow(r2, g2, b2);
        mOutput->mRed[i] = static_cast<uint8_t>(r2);
        mOutput->mGreen[i] = static_cast<uint8_t>(g2);
        mOutput->mBlue[i] = static_cast<uint8_t>(b2);
    }
    return true;
}

bool CSpecial_Contrast_Perceptual::PostApply()
{
    Log(4, "CSpecial_Contrast_Perceptual filter complete.");
    return true;
}
