// The perceptual contrast and brightness analysis: brightness strengths from
// the luma histogram, contrast strengths from the histogram shifted by the
// pending brightness change, and what an empty histogram leaves.

#include "PlaneFixture.h"

#include "SemaroCore/Filters/PixelMath.h"
#include "SemaroCore/SmartAnalyzers/CSmartAnalyzer_Perceptual_Contrast_Brightness.h"
#include "params/CUserParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kPixels = 100;

void Analyze(CUserParams& p, int side = 10)
{
    auto image = MakeFlatPlane(side, side, {128, 128, 128});
    CSmartAnalyzer_Perceptual_Contrast_Brightness analyzer(&p, image.get());
    analyzer.RunAnalysis();
}

CUserParams MidGrey(float mean)
{
    CUserParams p;
    p.pHisto_Luma[128] = kPixels;
    p.m_OriginalLuma = mean;
    return p;
}

double Up(int i, int c)
{
    return PixelMath::SigmoidUp(i, c);
}

double Down(int i, int c)
{
    return PixelMath::SigmoidDown(i, c);
}

} // namespace

TEST(CSmartAnalyzer_Perceptual_Contrast_Brightness, BrightnessStrengths)
{
    struct Case
    {
        const char* name;
        bool empty;
        float mean;
        float high, low;
    };
    const float greyLow = static_cast<float>(0.44574037 / Down(128, 85) * 30);
    const std::vector<Case> cases = {
        {"mid-grey", false, 128, 115.1188f, greyLow},
        {"room to mid-grey is smaller", false, 100, 27, greyLow},
        // No histogram to weigh: the room to mid-grey, else no shift at all.
        {"empty below mid-grey", true, 100, 27, 0},
        {"empty above mid-grey", true, 130, 0, 0},
    };
    for (const Case& c : cases) {
        CUserParams p = MidGrey(c.mean);
        if (c.empty)
            p.pHisto_Luma[128] = 0;
        p.Brightness2Enabled = true;
        Analyze(p);
        EXPECT_NEAR(p.m_B_H_C_F_High, c.high, 2e-4) << c.name;
        EXPECT_NEAR(p.m_B_H_C_F_Low, c.low, 2e-4 * c.low) << c.name;
        EXPECT_TRUE(std::isfinite(p.m_B_H_C_F_High) && std::isfinite(p.m_B_H_C_F_Low)) << c.name;
    }
}

TEST(CSmartAnalyzer_Perceptual_Contrast_Brightness, ContrastWeighsTheShiftedHistogram)
{
    struct Case
    {
        const char* name;
        float brightness;
        int shiftedLevel; // where the mid-grey bin lands
    };
    const std::vector<Case> cases = {
        {"up by m_B_H_C_F_High", 750, 243},  // 128 + 115.1
        {"500 counts as up", 500, 243},
        {"down by m_B_H_C_F_Low", 250, 0},   // the shadow strength exceeds 128
    };
    for (const Case& c : cases) {
        CUserParams p = MidGrey(128);
        p.Contrast2Enabled = true;
        p.Brightness2Value = c.brightness;
        Analyze(p);
        const int j = c.shiftedLevel;
        EXPECT_DOUBLE_EQ(p.C_H_F_High, kPixels * Up(j, 200)) << c.name;
        EXPECT_DOUBLE_EQ(p.C_H_F_Low, kPixels * Down(j, 55)) << c.name;
        EXPECT_FLOAT_EQ(p.m_P_C_H_C_High, std::min(60.0, 0.1021131 / Up(j, 200) * 50)) << c.name;
        EXPECT_FLOAT_EQ(p.m_P_C_H_C_Low, std::min(60.0, 0.1021131 / Down(j, 55) * 50)) << c.name;
        // Per-channel weights belong to the final-touch mode only.
        EXPECT_EQ(p.C_H_F_High_R + p.C_H_F_Low_R + p.C_H_F_High_G + p.C_H_F_Low_B, 0) << c.name;
    }
}

TEST(CSmartAnalyzer_Perceptual_Contrast_Brightness, TouchModeWeighsEachChannel)
{
    CUserParams p = MidGrey(128);
    p.Final_Touch_Mode_Enabled = true;
    p.mPerceptual_Contrast_Touch_Enabled = true;
    p.mPerceptual_Brightness_Touch_Value = 600; // up, whatever Brightness2Value says
    p.Brightness2Value = 0;
    p.pHisto_Red[128] = kPixels;   // lands on 243
    p.pHisto_Green[0] = kPixels;   // on trunc(0 + 115.1) = 115
    p.pHisto_Blue[200] = kPixels;  // 255 - 115.1 is not above 200: on 255
    Analyze(p);
    EXPECT_DOUBLE_EQ(p.C_H_F_High_R, kPixels * Up(243, 200));
    EXPECT_DOUBLE_EQ(p.C_H_F_Low_R, kPixels * Down(243, 55));
    EXPECT_DOUBLE_EQ(p.C_H_F_High_G, kPixels * Up(115, 200));
    EXPECT_DOUBLE_EQ(p.C_H_F_Low_G, kPixels * Down(115, 55));
    EXPECT_DOUBLE_EQ(p.C_H_F_High_B, kPixels * Up(255, 200));
    EXPECT_DOUBLE_EQ(p.C_H_F_Low_B, kPixels * Down(255, 55));
    EXPECT_DOUBLE_EQ(p.C_H_F_High, kPixels * Up(243, 200));
}

TEST(CSmartAnalyzer_Perceptual_Contrast_Brightness, EmptyHistogramGivesTheContrastLimit)
{
    // An empty histogram divides by a zero weight (infinity); on an image
    // without pixels the weight per pixel is 0 / 0 (not a number).
    for (int side : {10, 0}) {
        CUserParams p;
        p.m_OriginalLuma = 140;
        p.Contrast2Enabled = true;
        p.Brightness2Value = 800;
        Analyze(p, side);
        EXPECT_EQ(p.m_P_C_H_C_High, 60) << side;
        EXPECT_EQ(p.m_P_C_H_C_Low, 60) << side;
        EXPECT_EQ(p.m_B_H_C_F_High, 0) << side;
        EXPECT_EQ(p.m_B_H_C_F_Low, 0) << side;
    }
}

TEST(CSmartAnalyzer_Perceptual_Contrast_Brightness, SwitchesDecideWhatIsWritten)
{
    // Nothing perceptual enabled: the record stays as it was.
    CUserParams p = MidGrey(128);
    p.B_H_F_High = 7, p.m_B_H_C_F_High = 8, p.C_H_F_High = 9, p.m_P_C_H_C_High = 10;
    Analyze(p);
    EXPECT_EQ(p.B_H_F_High, 7);
    EXPECT_EQ(p.m_B_H_C_F_High, 8);
    EXPECT_EQ(p.C_H_F_High, 9);
    EXPECT_EQ(p.m_P_C_H_C_High, 10);

    // Brightness only: the contrast weights are cleared, the contrast
    // strengths keep their earlier values.
    p.mPerceptual_Brightness_Touch_Enabled = true;
    Analyze(p);
    EXPECT_NEAR(p.m_B_H_C_F_High, 115.1188f, 2e-4);
    EXPECT_EQ(p.C_H_F_High, 0);
    EXPECT_EQ(p.m_P_C_H_C_High, 10);
}
