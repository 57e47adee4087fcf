/*
 * Runs the highlight analyzer on small synthetic images and checks the strengths it writes back
 * into the parameters. An enabled run first refreshes the histograms from the image, finds the
 * right limit of each channel, derives the threshold Delta_H from them and then sums the lightened
 * histograms into strengths. The limits and the threshold are observed through the log, the
 * strengths through the parameter fields. Switches have to be set before Analyze, and a marker
 * value in the fields tells what was left alone.
 */
#include "LogCapture.h"
#include "PlaneFixture.h"

#include "SemaroCore/Filters/PerceptualLevelMath.h"
#include "SemaroCore/SmartAnalyzers/CSmartAnalyzer_Perceptual_Level_Right.h"
#include "Utility/CARGBPlane.h"
#include "params/CUserParams.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// Differs from all strengths expected below and is exact in a float, so EXPECT_EQ can compare it.
constexpr float kUntouched = 77.0f;

void Analyze(CUserParams& p, CARGBPlane& image)
{
    CSmartAnalyzer_Perceptual_Level_Right analyzer(&p, &image);
    analyzer.RunAnalysis();
}

// Marks all four strength fields but turns no slider on; each case enables just what it is about.
CUserParams UntouchedParams()
{
    CUserParams p;
    p.m_R_L_L_F = p.m_R_L_L_F_R = p.m_R_L_L_F_G = p.m_R_L_L_F_B = kUntouched;
    return p;
}

// A grey ramp 0 ... 255 over black, height 5: the refresh samples the ramp
// row only, with weight 5. The brightest run ends at 255: Delta_H = 100.
std::unique_ptr<CARGBPlane> RampOverBlack()
{
    // Every level from 0 to 255 is counted once with weight 5, which makes 1280 counts, the pixel
    // number of the 256 x 5 image. The channels are equal, so the red histogram matches the luma
    // one.
    return MakePlaneFrom(256, 5, [](int x, int y) { return y == 0 ? RGB{x, x, x} : RGB{0, 0, 0}; });
}

} // namespace

TEST(CSmartAnalyzer_Perceptual_Level_Right, TrialMappingSaturatesFrom143)
{
    using PerceptualLevel::TrialLightLevel;
    // 142 and 143 lie on either side of the point where clipping starts, and 0 shows that the
    // mapping adds no offset.
    const std::vector<std::pair<int, int>> cases = {{0, 0}, {100, 178}, {142, 253}, {143, 255}, {255, 255}};
    for (const auto& [level, mapped] : cases)
        EXPECT_EQ(TrialLightLevel(level), mapped) << level;
}

TEST(CSmartAnalyzer_Perceptual_Level_Right, NormalStrengthAddsTheHeadroom)
{
    // The second argument is the right limit. Lowering it from 255 to 245 leaves a headroom of 10,
    // which is added in full: 90 becomes 100.
    EXPECT_EQ(CSmartAnalyzer_Perceptual_Level_Right::NormalStrength(0.4f, 255), 90.0f);
    EXPECT_EQ(CSmartAnalyzer_Perceptual_Level_Right::NormalStrength(0.4f, 245), 100.0f);
}

// The brightest run decides; a channel without any run falls back to its
// brightest populated level.
TEST(CSmartAnalyzer_Perceptual_Level_Right, ThresholdLiesAHundredAboveTheHeadroom)
{
    struct Case
    {
        const char* name;
        std::vector<RGB> pixels;
        std::vector<std::string> lines;
    };
    // The highest of the three limits sets the headroom. In the first case that is green with 245,
    // so 255 - 245 = 10 and the threshold is 110; the lone 250 has no neighbouring level and is
    // ignored. In the flat case it is 30, so the headroom is 225 and the threshold 325.
    const std::vector<Case> cases = {
        {"runs ending at 240, 245, 230",
         {{239, 244, 229}, {240, 245, 230}, {10, 250, 250}},
         {"Right_Limit_R: 240", "Right_Limit_G: 245", "Right_Limit_B: 230", "Delta_H: 100.000000",
          "Delta_H AFTER correction: 110.000000"}},
        {"flat image, no runs",
         {{10, 30, 20}, {10, 30, 20}, {10, 30, 20}},
         {"Right_Limit_R: 10", "Right_Limit_G: 30", "Right_Limit_B: 20", "Delta_H AFTER correction: 325.000000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log(4);
        CUserParams p = UntouchedParams();
        // The middle slider alone starts this analyzer too; the light slider stays off here.
        p.PerceptualMiddleEnabled = true;
        auto image = MakePlane(3, 1, c.pixels);
        Analyze(p, *image);
        EXPECT_TRUE(log.hasLine("HIGHLIGHT HAS STARTED"));
        for (const std::string& line : c.lines)
            EXPECT_TRUE(log.hasLine(line)) << line;
    }
}

// Normal part: a double sum of up(i, 100) over the lightened luma. Touch
// part: the same weights summed in single precision (which differs in the
// last digits), RGB x 150, R x 200; disabled touch sliders keep their
// fields. The mode flag plays no part.
TEST(CSmartAnalyzer_Perceptual_Level_Right, StrengthsFromTheLightenedHistograms)
{
    struct Case
    {
        const char* name;
        std::function<void(CUserParams&)> set;
        float rgb, red;
    };
    // Red is 4/3 of the RGB value because the histograms are equal and only the factors 200 and
    // 150 differ.
    const std::vector<Case> cases = {
        {"normal part", [](CUserParams& p) { p.PerceptualLightEnabled = true; }, 33.7572899f, kUntouched},
        {"touch part", [](CUserParams& p) {
             p.Final_Touch_Mode_Enabled = true;
             p.mPerceptual_Touch_Light_RGB_Enabled = p.mPerceptual_Touch_Light_R_Enabled = true;
         }, 33.7572823f, 45.0097084f},
        {"touch part outside final touch", [](CUserParams& p) { p.mPerceptual_Touch_Light_R_Enabled = true; },
         kUntouched, 45.0097084f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUserParams p = UntouchedParams();
        c.set(p);
        auto image = RampOverBlack();
        Analyze(p, *image);
        // The normal part and the RGB touch slider write the same field. The comparison is exact
        // on purpose: 33.7572899 and 33.7572823 are two float steps apart, which EXPECT_FLOAT_EQ
        // would accept as equal.
        EXPECT_EQ(p.m_R_L_L_F, c.rgb);
        EXPECT_EQ(p.m_R_L_L_F_R, c.red);
        EXPECT_EQ(p.m_R_L_L_F_G, kUntouched);
        EXPECT_EQ(p.m_R_L_L_F_B, kUntouched);
    }
}

TEST(CSmartAnalyzer_Perceptual_Level_Right, DoesNothingWhenTheSwitchesSaySo)
{
    struct Case
    {
        const char* name;
        std::function<void(CUserParams&)> set;
    };
    const std::vector<Case> cases = {
        {"no perceptual slider", [](CUserParams&) {}},
        {"absolute middle slider", [](CUserParams& p) {
             p.PerceptualLightEnabled = true;
             p.mAbsolute_Middle_Enabled = true;
         }},
        {"touch slider with an absolute touch", [](CUserParams& p) {
             // The absolute touch is on RGB and the perceptual one on blue, so a block on one
             // slider holds across channels.
             p.mPerceptual_Touch_Light_B_Enabled = true;
             p.mLight_Touch_RGB_Enabled = true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUserParams p = UntouchedParams();
        // The ramp would put 5 counts into level 7, so a 3 that survives proves that the
        // histograms were not refreshed either.
        p.pHisto_Luma[7] = 3;
        c.set(p);
        auto image = RampOverBlack();
        LogCapture log(4);
        Analyze(p, *image);
        EXPECT_EQ(p.m_R_L_L_F, kUntouched);
        EXPECT_EQ(p.m_R_L_L_F_B, kUntouched);
        EXPECT_EQ(p.pHisto_Luma[7], 3.0);
        // An idle run is silent: the switches are tested before the first line is logged.
        EXPECT_TRUE(log.lines().empty());
    }
}
