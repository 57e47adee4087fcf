#pragma once

#include "params/CCancelFlag.h"
#include "params/CSliderParams.h"

#include <cstdint>

using ProgressCallback = void (*)(int percent);

// Run control, first in the record.
struct CRunControl
{
    ProgressCallback mProgressCallback = nullptr;
    CCancelFlag mUserCanceled;
    bool Final_Touch_Mode_Enabled = false;
};

// Everything a run needs besides the pixels: run control, the sliders, and
// every analysis result that one task publishes for the tasks after it.
class CUserParams : public CRunControl, public CSliderParams
{
public:
    CUserParams();
    virtual ~CUserParams() = default;
    CUserParams(const CUserParams&) = default;
    CUserParams& operator=(const CUserParams&) = default;

    // Every field back to its reset value; m_Opaco keeps its value.
    virtual void reset();
    // The four histograms as a tab-separated table; nothing when the file
    // cannot be opened.
    virtual void dumpHistograms(const char* path) const;

    void listGlobals(const char* tag) const;

    // Analysis switches and results.
    bool Switch_TOO_SHARP = false;
    bool Switch_TOO_SHARP_SEM_I = false;
    bool Switch_TOO_SHARP_SEM_II = false;
    bool m_Opaco = false;
    bool Normal_Picture = true;
    bool Under_Exposed_Picture = false;
    bool Over_Exposed_Picture = false;
    bool Soft_Semaro = true;
    double mSum_Color = 0;
    float m_Left_Limit = 0, m_Right_Limit = 0;
    float Dark_Ave = 0, Middle_Ave = 0, Light_Ave = 0;
    bool Bicromic = false;
    bool Dark_middle = false;
    float Shift_Level = 0, SemaroLight1 = 0, SemaroLight2 = 0;
    float m_L_H_L_F_RGB = 0, m_L_H_L_F_R = 0, m_L_H_L_F_G = 0, m_L_H_L_F_B = 0, m_L_H_L_F = 0;
    float m_M_H_L_F = 0, m_M_H_L_F_R = 0, m_M_H_L_F_G = 0, m_M_H_L_F_B = 0;
    float m_M_H_H_F = 0, m_M_H_H_F_R = 0, m_M_H_H_F_G = 0, m_M_H_H_F_B = 0;
    float m_R_L_L_F = 0, m_R_L_L_F_R = 0, m_R_L_L_F_G = 0, m_R_L_L_F_B = 0;
    float m_M_L_C_F_Low = 0, m_M_L_C_F_Hight = 0, m_P_C_H_C_Low = 0, m_P_C_H_C_High = 0;
    float B_H_F_Low = 0, B_H_F_High = 0, m_P_C_H_C_F_L = 0, m_P_C_H_C_F_H = 0;
    double C_H_F_High = 0, C_H_F_Low = 0, C_H_F_High_R = 0, C_H_F_Low_R = 0;
    double C_H_F_High_G = 0, C_H_F_Low_G = 0, C_H_F_High_B = 0, C_H_F_Low_B = 0;
    float m_B_H_C_F_Low = 0, m_B_H_C_F_High = 0;
    double pHisto_Luma[256] = {};
    double pHisto_Red[256] = {};
    double pHisto_Green[256] = {};
    double pHisto_Blue[256] = {};
    int32_t mSumLuma = 0, mMeanH = 0;
    float m_OriginalLuma = 0, m_OriginalLumaR = 0, m_OriginalLumaG = 0, m_OriginalLumaB = 0;
    float m_OriginalLuma0 = 0, m_OriginalLumaR0 = 0, m_OriginalLumaG0 = 0, m_OriginalLumaB0 = 0;
    float m_Histo_Light_Exception = 0;
    double WhiteCount = 0, BlackCount = 0, m_Dark_Acu = 0, m_Middle_Acu = 0, m_Light_Acu = 0;
};
