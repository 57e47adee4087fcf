#pragma once

#include "SemaroCore/SmartAnalyzers/ISmartAnalyzer.h"

// Measures, on two re-mapped copies of the published histograms, how much of
// the image lies below and above level 100, and turns that into the lower
// and upper strengths of the perceptual middle level (normal mode) or of its
// four touch sliders (final-touch mode).
class CSmartAnalyzer_Perceptual_Level_Middle : public ISmartAnalyzer
{
public:
    CSmartAnalyzer_Perceptual_Level_Middle(CUserParams* params, CARGBPlane* input);

    void PrepareAnalysis() override;
    void Analyze() override;

private:
    void AnalyzeNormal(double imageSize);
    void AnalyzeTouch(double imageSize);
};
