#include "SemaroCore/SmartAnalyzers/CSmartAnalyzer_Digital_Flash.h"

#include "Utility/CARGBPlane.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

#include <cmath>

namespace {
// The push of the prediction: slope 50 / 51 away from the mean.
constexpr int kPushNumerator = 50;
constexpr int kPushDenominator = 51;
// Strengths above this are replaced by the caps below.
constexpr double kStrengthLimit = 70;
constexpr float kLowStrengthCap = 40;
constexpr float kHighStrengthCap = 60;

// The level that bin i would land on after the push around mean mL.
int PushedLevel(int i, float mL)
{
    const float j = static_cast<float>(i + 1);
    float v;
    if (j < mL + 1) {
        v = j - (mL - j) * kPushNumerator / kPushDenominator;
        if (v < 0)
            v = 0;
    } else {
        v = j + (j - mL) * kPushNumerator / kPushDenominator;
        if (v > 255)
            v = 255;
    }
    return static_cast<int>(v);
}

// A strength too large (or undefined, from an empty image's 0 / 0) means
// there is almost nothing to lift: the cap applies.
float CappedStrength(double s, float cap)
{
    if (std::isnan(s) || s > kStrengthLimit)
        return cap;
    return static_cast<float>(s);
}
} // namespace

CSmartAnalyzer_Digital_Flash::CSmartAnalyzer_Digital_Flash(CUserParams* params, CARGBPlane* input)
    : ISmartAnalyzer(params, input, "CSmartAnalyzer_Digital_Flash")
{
}

void CSmartAnalyzer_Digital_Flash::PrepareAnalysis() {}

void CSmartAnalyzer_Digital_Flash::Analyze()
{
    Log(4, "CSmartAnalyzer_Digital_Flash is starting.");
    CUserParams& p = *mParams;
    if (!p.DigitalFlashEnabled) {
        Log(4, "CSmartAnalyzer_Digital_Flash complete.");
        return;
    }

    // Without a mean brightness there is nothing to push around: no flash.
    const float mL = p.m_OriginalLuma;
    if (!std::isfinite(mL)) {
        p.m_P_C_H_C_F_L = p.m_P_C_H_C_F_H = 0;
        Log(4, "CSmartAnalyzer_Digital_Flash complete.");
        return;
    }

    // Only the pushed luma histogram enters the strengths.
    double pushed[256] = {};
    for (int i = 0; i < 256; ++i)
        pushed[PushedLevel(i, mL)] += p.pHisto_Luma[i];

    double hi = 0;
    double lo = 0;
    for (int i = 0; i < 256; ++i) {
        const double tHigh = std::tanh(static_cast<double>(static_cast<float>(i - 225) / 30));
        const double tLow = std::tanh(static_cast<double>(static_cast<float>(i - 30) / 30));
        hi += pushed[i] * (1 + tHigh) / 2;
        lo += pushed[i] * (1 - (1 + tLow) / 2);
    }
    const double imageSize = static_cast<double>(mInput->mWidth) * mInput->mHeight;
    hi /= imageSize;
    lo /= imageSize;

    const double low = std::floor(0.2f / lo * 30);
    const double high = std::floor(0.077f / hi * 50);
    p.m_P_C_H_C_F_L = CappedStrength(low, kLowStrengthCap);
    p.m_P_C_H_C_F_H = CappedStrength(high, kHighStrengthCap);
    Log(4, "CSmartAnalyzer_Digital_Flash complete.");
}
