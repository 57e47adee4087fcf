#include "LogCapture.h"
#include "PlaneFixture.h"

#include "SemaroCore/Filters/PerceptualLevelMath.h"
#include "SemaroCore/SmartAnalyzers/CSmartAnalyzer_Perceptual_Level_Dark.h"
#include "Utility/CARGBPlane.h"
#include "params/CUserParams.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

constexpr float kUntouched = 77.0f;

void Analyze(CUserParams& p, CARGBPlane& image)
{
    CSmartAnalyzer_Perceptual_Level_Dark analyzer(&p, &image);
    analyzer.RunAnalysis();
}

CUserParams NormalParams()
{
    CUserParams p;
    p.PerceptualDarkEnabled = true;
    p.m_L_H_L_F = kUntouched;
    return p;
}

// Three pixels whose channels all hold level - 1, level, level + 1 (a run
// starting at level - 1) and whose luma is level, over rows of white. Height
// 5: the refresh samples row 0 only, with weight 5, so the counts equal
// ImageSize.
std::unique_ptr<CARGBPlane> RotationPlane(int level)
{
    return MakePlaneFrom(3, 5, [level](int x, int y) {
        const int v[3] = {level - 1, level, level + 1};
        return y == 0 ? RGB{v[x % 3], v[(x + 1) % 3], v[(x + 2) % 3]} : RGB{255, 255, 255};
    });
}

} // namespace

TEST(CSmartAnalyzer_Perceptual_Level_Dark, TrialMappingDropsLevelsUpTo111)
{
    using PerceptualLevel::TrialDarkLevel;
    EXPECT_EQ(TrialDarkLevel(0), -200);
    EXPECT_EQ(TrialDarkLevel(111), -1);  // -1.94
    EXPECT_EQ(TrialDarkLevel(112), 0);   // -0.16 truncates toward zero
    EXPECT_EQ(TrialDarkLevel(113), 1);
    EXPECT_EQ(TrialDarkLevel(255), 255);
}

// Luma 111 is pushed below 0 and dropped: no shadows, strength 0. Luma 112
// lands on 0, under the threshold 211 with a weight of 0.99947.
TEST(CSmartAnalyzer_Perceptual_Level_Dark, NormalStrengthCountsWhatTheTrialLeavesInTheShadows)
{
    struct Case
    {
        int luma;
        float strength;
    };
    for (const Case& c : {Case{111, 0.0f}, Case{112, 99.9466629f}}) {
        SCOPED_TRACE(c.luma);
        CUserParams p = NormalParams();
        auto image = RotationPlane(c.luma);
        Analyze(p, *image);
        EXPECT_EQ(p.m_L_H_L_F, c.strength);
        EXPECT_EQ(p.pHisto_Luma[c.luma], 15.0);
    }
}

// The darkest run decides; a lone darker value (blue 5) does not. A channel
// without any run falls back to its darkest populated level.
TEST(CSmartAnalyzer_Perceptual_Level_Dark, ThresholdLiesAHundredAboveTheDarkestRun)
{
    struct Case
    {
        const char* name;
        std::vector<RGB> pixels;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"runs at 20, 40, 60",
         {{20, 40, 5}, {21, 41, 60}, {22, 42, 61}, {200, 200, 62}},
         {"Left_Limit_R: 20", "Left_Limit_G: 40", "Left_Limit_B: 60", "Delta_H: 100.000000",
          "Delta_H_Low AFTER correction: 120.000000"}},
        {"flat image, no runs",
         {{150, 90, 200}, {150, 90, 200}, {150, 90, 200}, {150, 90, 200}},
         {"Left_Limit_R: 150", "Left_Limit_G: 90", "Left_Limit_B: 200", "Delta_H_Low AFTER correction: 190.000000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log(4);
        CUserParams p = NormalParams();
        auto image = MakePlane(4, 1, c.pixels);
        Analyze(p, *image);
        for (const std::string& line : c.lines)
            EXPECT_TRUE(log.hasLine(line)) << line;
        EXPECT_TRUE(log.hasLine("CSmartAnalyzer_Perceptual_Level_Dark complete."));
    }
}

// Per touch slider: luma for RGB, the channel's own trial histogram for R
// (levels 111, 112, 113: the first dropped). Disabled sliders keep their
// field, and final-touch mode leaves the normal strength alone.
TEST(CSmartAnalyzer_Perceptual_Level_Dark, FinalTouchWritesTheEnabledChannelsOnly)
{
    CUserParams p = NormalParams();
    p.Final_Touch_Mode_Enabled = true;
    p.mPerceptual_Touch_Dark_RGB_Enabled = p.mPerceptual_Touch_Dark_R_Enabled = true;
    p.m_L_H_L_F_RGB = p.m_L_H_L_F_R = p.m_L_H_L_F_G = p.m_L_H_L_F_B = kUntouched;
    auto image = RotationPlane(112);
    Analyze(p, *image);
    EXPECT_EQ(p.m_L_H_L_F_RGB, 199.893326f);
    EXPECT_EQ(p.m_L_H_L_F_R, 133.260925f);
    EXPECT_EQ(p.m_L_H_L_F_G, kUntouched);
    EXPECT_EQ(p.m_L_H_L_F_B, kUntouched);
    EXPECT_EQ(p.m_L_H_L_F, kUntouched);
}

// Each case must leave every strength and the histograms as they were.
TEST(CSmartAnalyzer_Perceptual_Level_Dark, DoesNothingWhenTheSwitchesSaySo)
{
    struct Case
    {
        const char* name;
        std::function<void(CUserParams&)> set;
    };
    const std::vector<Case> cases = {
        {"absolute dark slider", [](CUserParams& p) { p.mAbsolute_Dark_Enabled = true; }},
        {"final touch without touch sliders", [](CUserParams& p) { p.Final_Touch_Mode_Enabled = true; }},
        {"touch slider outside final touch", [](CUserParams& p) {
             p.PerceptualDarkEnabled = false;
             p.mPerceptual_Touch_Dark_RGB_Enabled = true;
         }},
        {"touch slider with an absolute touch", [](CUserParams& p) {
             p.Final_Touch_Mode_Enabled = true;
             p.mPerceptual_Touch_Dark_RGB_Enabled = true;
             p.mDark_Touch_G_Enabled = true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUserParams p = NormalParams();
        p.m_L_H_L_F_RGB = kUntouched;
        p.pHisto_Luma[7] = 3;
        c.set(p);
        auto image = RotationPlane(112);
        Analyze(p, *image);
        EXPECT_EQ(p.m_L_H_L_F, kUntouched);
        EXPECT_EQ(p.m_L_H_L_F_RGB, kUntouched);
        EXPECT_EQ(p.pHisto_Luma[7], 3.0);
        EXPECT_EQ(p.pHisto_Luma[112], 0.0);
    }
}
