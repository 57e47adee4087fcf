/*
 * Resets, logs and dumps the record that carries a run's settings and analysis results. The
 * constructor goes through reset, so a new record and a reused one start from the same values.
 * Reset replaces the two base blocks whole and then clears the analysis fields one by one, keeping
 * only m_Opaco. The two outputs complement each other: listGlobals logs single values, the sliders
 * included, and dumpHistograms writes the four 256-entry tables to a file.
 */
#include "params/CUserParams.h"

#include "Utility/Log.h"

#include <QFile>
#include <QTextStream>

// During construction a virtual call stops at this class, so this runs CUserParams::reset even
// when a derived record is being built. The member initialisers have already run, which is why
// m_Opaco is false by the time reset saves it.
CUserParams::CUserParams()
{
    reset();
}

// The analysis fields are listed by hand, so a new one needs a line here as well as its
// initialiser, or a reused record carries the last run's result into the next.
void CUserParams::reset()
{
    const bool opaco = m_Opaco;
    // The casts limit each assignment to one base part of the record. This one also drops the
    // progress callback, so a caller that wants progress has to set it again after a reset.
    static_cast<CRunControl&>(*this) = CRunControl();
    static_cast<CSliderParams&>(*this) = CSliderParams();

    Switch_TOO_SHARP = false;
    Switch_TOO_SHARP_SEM_I = false;
    Switch_TOO_SHARP_SEM_II = false;
    // This flag and Soft_Semaro reset to true, unlike the other switches here; both match their
    // initialisers in the class.
    Normal_Picture = true;
    Under_Exposed_Picture = false;
    Over_Exposed_Picture = false;
    Soft_Semaro = true;
    mSum_Color = 0;
    m_Left_Limit = m_Right_Limit = 0;
    Dark_Ave = Middle_Ave = Light_Ave = 0;
    Bicromic = false;
    Dark_middle = false;
    Shift_Level = SemaroLight1 = SemaroLight2 = 0;
    m_L_H_L_F_RGB = m_L_H_L_F_R = m_L_H_L_F_G = m_L_H_L_F_B = m_L_H_L_F = 0;
    m_M_H_L_F = m_M_H_L_F_R = m_M_H_L_F_G = m_M_H_L_F_B = 0;
    m_M_H_H_F = m_M_H_H_F_R = m_M_H_H_F_G = m_M_H_H_F_B = 0;
    m_R_L_L_F = m_R_L_L_F_R = m_R_L_L_F_G = m_R_L_L_F_B = 0;
    m_M_L_C_F_Low = m_M_L_C_F_Hight = m_P_C_H_C_Low = m_P_C_H_C_High = 0;
    B_H_F_Low = B_H_F_High = m_P_C_H_C_F_L = m_P_C_H_C_F_H = 0;
    C_H_F_High = C_H_F_Low = C_H_F_High_R = C_H_F_Low_R = 0;
    C_H_F_High_G = C_H_F_Low_G = C_H_F_High_B = C_H_F_Low_B = 0;
    m_B_H_C_F_Low = m_B_H_C_F_High = 0;
    // The bound has to equal the declared size of the four arrays.
    for (int i = 0; i < 256; ++i)
        pHisto_Luma[i] = pHisto_Red[i] = pHisto_Green[i] = pHisto_Blue[i] = 0;
    mSumLuma = mMeanH = 0;
    m_OriginalLuma = m_OriginalLumaR = m_OriginalLumaG = m_OriginalLumaB = 0;
    m_OriginalLuma0 = m_OriginalLumaR0 = m_OriginalLumaG0 = m_OriginalLumaB0 = 0;
    m_Histo_Light_Exception = 0;
    WhiteCount = BlackCount = m_Dark_Acu = m_Middle_Acu = m_Light_Acu = 0;
    // Goes back in last, so the flag survives whatever the lines above clear.
    m_Opaco = opaco;
}

// Logs the sliders as an inner block and then the analysis values. The histograms are left out,
// being far too long for it; dumpHistograms covers them.
void CUserParams::listGlobals(const char* tag) const
{
    LogEnter(4, "Begin Globals Listing: %s", tag ? tag : "");
    // The tag goes on unchecked because listSliders handles null itself.
    listSliders(tag);
    Log(4, "Normal_Picture: %d", Normal_Picture);
    Log(4, "Under_Exposed_Picture: %d", Under_Exposed_Picture);
    Log(4, "Over_Exposed_Picture: %d", Over_Exposed_Picture);
    Log(4, "Soft_Semaro: %d", Soft_Semaro);
    Log(4, "m_Left_Limit: %f", m_Left_Limit);
    Log(4, "m_Right_Limit: %f", m_Right_Limit);
    Log(4, "Dark_Ave: %f", Dark_Ave);
    Log(4, "Middle_Ave: %f", Middle_Ave);
    Log(4, "Light_Ave: %f", Light_Ave);
    Log(4, "Bicromic: %d", Bicromic);
    Log(4, "Dark_middle: %d", Dark_middle);
    Log(4, "Shift_Level: %f", Shift_Level);
    Log(4, "SemaroLight1: %f", SemaroLight1);
    Log(4, "SemaroLight2: %f", SemaroLight2);
    Log(4, "m_L_H_L_F_RGB: %f", m_L_H_L_F_RGB);
    Log(4, "m_L_H_L_F_R: %f", m_L_H_L_F_R);
    Log(4, "m_L_H_L_F_G: %f", m_L_H_L_F_G);
    Log(4, "m_L_H_L_F_B: %f", m_L_H_L_F_B);
    Log(4, "m_L_H_L_F: %f", m_L_H_L_F);
    Log(4, "m_M_H_L_F: %f", m_M_H_L_F);
    Log(4, "m_M_H_H_F: %f", m_M_H_H_F);
    Log(4, "m_R_L_L_F: %f", m_R_L_L_F);
    Log(4, "m_M_L_C_F_Low: %f", m_M_L_C_F_Low);
    Log(4, "m_M_L_C_F_Hight: %f", m_M_L_C_F_Hight);
    Log(4, "m_P_C_H_C_Low: %f", m_P_C_H_C_Low);
    Log(4, "m_P_C_H_C_High: %f", m_P_C_H_C_High);
    Log(4, "B_H_F_Low: %f", B_H_F_Low);
    Log(4, "B_H_F_High: %f", B_H_F_High);
    Log(4, "m_P_C_H_C_F_L: %f", m_P_C_H_C_F_L);
    Log(4, "m_P_C_H_C_F_H: %f", m_P_C_H_C_F_H);
    Log(4, "C_H_F_High: %f", C_H_F_High);
    Log(4, "C_H_F_Low: %f", C_H_F_Low);
    Log(4, "C_H_F_High_R: %f", C_H_F_High_R);
    Log(4, "C_H_F_Low_R: %f", C_H_F_Low_R);
    Log(4, "C_H_F_High_G: %f", C_H_F_High_G);
    Log(4, "C_H_F_Low_G: %f", C_H_F_Low_G);
    Log(4, "C_H_F_High_B: %f", C_H_F_High_B);
    Log(4, "C_H_F_Low_B: %f", C_H_F_Low_B);
    Log(4, "m_B_H_C_F_Low: %f", m_B_H_C_F_Low);
    Log(4, "m_B_H_C_F_High: %f", m_B_H_C_F_High);
    Log(4, "m_OriginalLuma: %f", m_OriginalLuma);
    Log(4, "m_OriginalLumaR: %f", m_OriginalLumaR);
    Log(4, "m_OriginalLumaG: %f", m_OriginalLumaG);
    Log(4, "m_OriginalLumaB: %f", m_OriginalLumaB);
    Log(4, "m_OriginalLuma0: %f", m_OriginalLuma0);
    Log(4, "m_OriginalLumaR0: %f", m_OriginalLumaR0);
    Log(4, "m_OriginalLumaG0: %f", m_OriginalLumaG0);
    Log(4, "m_OriginalLumaB0: %f", m_OriginalLumaB0);
    Log(4, "m_Histo_Light_Exception: %f", m_Histo_Light_Exception);
    Log(4, "WhiteCount: %f", WhiteCount);
    Log(4, "BlackCount: %f", BlackCount);
    Log(4, "m_Dark_Acu: %f", m_Dark_Acu);
    Log(4, "m_Middle_Acu: %f", m_Middle_Acu);
    Log(4, "m_Light_Acu: %f", m_Light_Acu);
    // These two are 32-bit integers and need %d; the float and double fields above share %f.
    Log(4, "mSumLuma: %d", mSumLuma);
    Log(4, "mMeanH: %d", mMeanH);
    LogLeave(4, "End Globals Listing.");
}

void CUserParams::dumpHistograms(const char* path) const
{
    // The path is read in the system's local 8-bit encoding.
    QFile file(QString::fromLocal8Bit(path ? path : ""));
    // Truncate discards an earlier dump of the same name, and Text writes line ends the way the
    // platform does.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return;
    // Declared after the file, so it is destroyed first and flushes its buffer while the file is
    // still open.
    QTextStream out(&file);
    // The column order must match the order of the values in the loop below.
    out << "Red\tGreen\tBlue\tLuma\n";
    // One row per level without an index column: the first row after the heading is level 0, the
    // last level 255. The stream's default of six significant digits applies, so a count of
    // 1234567 comes out as 1.23457e+06.
    for (int i = 0; i < 256; ++i)
        out << pHisto_Red[i] << '\t' << pHisto_Green[i] << '\t' << pHisto_Blue[i] << '\t' << pHisto_Luma[i] << '\n';
}
