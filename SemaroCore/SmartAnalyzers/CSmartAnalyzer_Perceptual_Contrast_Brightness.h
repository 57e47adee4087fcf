#pragma once

#include "SemaroCore/SmartAnalyzers/ISmartAnalyzer.h"

// Measures how much of the image lies in the highlights and in the shadows
// and turns that into the strengths of the perceptual brightness
// (m_B_H_C_F_High / m_B_H_C_F_Low) and contrast (m_P_C_H_C_High /
// m_P_C_H_C_Low) sliders; the contrast weights come from the luma histogram
// shifted by the pending brightness change. In final-touch mode it also
// leaves the per-channel highlight and shadow weights for the tint filter.
class CSmartAnalyzer_Perceptual_Contrast_Brightness : public ISmartAnalyzer
{
public:
    CSmartAnalyzer_Perceptual_Contrast_Brightness(CUserParams* params, CARGBPlane* input);

    void PrepareAnalysis() override;
    void Analyze() override;

    // The most a contrast strength may reach; also what an empty weight gives.
    static constexpr float kContrastStrengthLimit = 60;
    // A brightness strength that cannot be measured (no histogram to weigh)
    // moves nothing rather than pushing the image to black or white.
    static constexpr float kUnmeasuredBrightnessStrength = 0;

private:
    void AnalyzeBrightness();
    void AnalyzeContrast();
};
