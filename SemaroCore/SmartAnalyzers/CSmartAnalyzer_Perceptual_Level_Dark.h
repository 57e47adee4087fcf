#pragma once

#include "SemaroCore/SmartAnalyzers/ISmartAnalyzer.h"

// Measures how much of the image would still lie in the deep shadows after a
// strong trial darkening, relative to the darkest populated levels of the
// three channels, and publishes it as the perceptual dark strength:
// m_L_H_L_F in normal mode, m_L_H_L_F_RGB / _R / _G / _B in final-touch mode.
class CSmartAnalyzer_Perceptual_Level_Dark : public ISmartAnalyzer
{
public:
    CSmartAnalyzer_Perceptual_Level_Dark(CUserParams* params, CARGBPlane* input);

    void PrepareAnalysis() override;
    void Analyze() override;

private:
    // Refreshes the histograms and returns the shadow threshold
    // Delta_H_Low, or a negative value when the image has no pixels.
    float ShadowThreshold();
};
