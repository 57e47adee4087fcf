#pragma once

#include "SemaroCore/SmartAnalyzers/ISmartAnalyzer.h"

// Measures how much of the luma histogram would lie above a threshold set by
// the brightest populated levels after a strong trial lightening, and
// publishes the perceptual light strength: the less lies there, the larger.
// m_R_L_L_F for the normal slider; m_R_L_L_F (RGB) and m_R_L_L_F_R / _G / _B
// for the touch sliders. The touch flags alone decide the touch part.
class CSmartAnalyzer_Perceptual_Level_Right : public ISmartAnalyzer
{
public:
    CSmartAnalyzer_Perceptual_Level_Right(CUserParams* params, CARGBPlane* input);

    void PrepareAnalysis() override;
    void Analyze() override;

    // The normal strength from the share of the lightened image above the
    // threshold, plus the headroom above the brightest channel.
    static float NormalStrength(float share, int rightLimit);

private:
    // Refreshes the histograms; the largest channel limit, or a negative
    // value when the image has no pixels.
    int RightLimit();
};
