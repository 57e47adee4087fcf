#pragma once

#include "SemaroCore/SmartAnalyzers/ISmartAnalyzer.h"

// Predicts how much shadow and highlight a contrast push around the mean
// brightness would leave, and stores the low and high flash strengths
// (m_P_C_H_C_F_L, m_P_C_H_C_F_H) that the digital flash filter uses.
class CSmartAnalyzer_Digital_Flash : public ISmartAnalyzer
{
public:
    CSmartAnalyzer_Digital_Flash(CUserParams* params, CARGBPlane* input);

    void PrepareAnalysis() override;
    void Analyze() override;
};
