// The lower and upper strengths of the perceptual middle level, from the
// published histograms re-mapped by a darkening and a brightening curve.
#include "SemaroCore/SmartAnalyzers/CSmartAnalyzer_Perceptual_Level_Middle.h"
#include "params/CUserParams.h"

#include "LogCapture.h"
#include "PlaneFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Negative, unlike any strength expected below, so a field that still holds it was not written.
constexpr float kUntouched = -7;

// The black image only supplies the pixel count. The levels come from the histograms the caller
// has put into params, which is why a black image can give the results of level 100.
void Analyze(CUserParams& params, int side = 20)
{
    // The default side gives 400 pixels, so a count of 400 in one bin stands for an image entirely
    // at that level.
    auto image = MakeFlatPlane(side, side, {0, 0, 0});
    CSmartAnalyzer_Perceptual_Level_Middle(&params, image.get()).RunAnalysis();
}

// The two raw factors and the strengths made from them are checked side by side. The lower
// strength is the raw low factor capped at 0.99, the upper one is twice the raw high factor:
// 571.77625 becomes 1143.5525. Doubling the counts at level 0 doubles the low factor (0.6156 to
// 1.2312) but halves the high one (571.78 to 285.89), so a mix-up of numerator and divisor would
// show.
TEST(CSmartAnalyzer_Perceptual_Level_Middle, NormalStrengthsFromTheLumaHistogram)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, double>> luma; // on a 20 x 20 image
        float low, lowerStrength, high, upperStrength;
    };
    const std::vector<Case> cases = {
        {"all black", {{0, 400}}, 0.6156026f, 0.6156026f, 571.77625f, 1143.5525f},
        // The low curve moves 100 to 60, the high curve to 211.
        {"all at level 100", {{100, 400}}, 0.57633996f, 0.57633996f, 0.72717726f, 1.4543545f},
        {"all white: level 255 is left out of the low curve", {{255, 400}}, 0, 0, 0.72675669f, 1.4535134f},
        {"more counts than pixels: lower strength capped", {{0, 800}}, 1.2312052f, 0.99f, 285.88812f, 571.77625f},
        // Nothing above level 100 to scale by: the upper strength is 0, not infinite.
        {"empty histogram", {}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CUserParams params;
        params.PerceptualMiddleEnabled = true;
        for (auto [bin, count] : c.luma)
            params.pHisto_Luma[bin] = count;
        Analyze(params);
        // The raw factor is stored before the cap, so with 800 counts it keeps 1.2312052 while the
        // strength beside it stops at 0.99.
        EXPECT_FLOAT_EQ(params.m_M_L_C_F_Low, c.low);
        EXPECT_FLOAT_EQ(params.m_M_H_L_F, c.lowerStrength);
        EXPECT_FLOAT_EQ(params.m_M_L_C_F_Hight, c.high);
        EXPECT_FLOAT_EQ(params.m_M_H_H_F, c.upperStrength);
    }
}

// One perceptual switch is enough to start the normal part, and it need not be the middle one.
// Simple gamma, an absolute level or final-touch mode each stop it even with the middle switch on.
TEST(CSmartAnalyzer_Perceptual_Level_Middle, NormalModeConditions)
{
    struct Case
    {
        const char* what;
        void (*set)(CUserParams&);
        bool analyzes;
    };
    const std::vector<Case> cases = {
        {"perceptual dark", [](CUserParams& p) { p.PerceptualDarkEnabled = true; }, true},
        {"perceptual gamma alone", [](CUserParams& p) { p.PerceptualGammaEnabled = true; }, true},
        {"no perceptual switch", [](CUserParams&) {}, false},
        {"simple gamma on", [](CUserParams& p) { p.PerceptualMiddleEnabled = p.GammaCorrectionEnabled = true; }, false},
        {"an absolute level on", [](CUserParams& p) { p.PerceptualMiddleEnabled = p.mAbsolute_Light_Enabled = true; }, false},
        {"final touch without touch sliders",
         [](CUserParams& p) { p.PerceptualMiddleEnabled = p.Final_Touch_Mode_Enabled = true; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CUserParams params;
        // All 400 pixels at level 100 give strengths of about 0.58 and 1.45, so a run that
        // analyzes is certain to replace the marker.
        params.pHisto_Luma[100] = 400;
        params.m_M_H_L_F = params.m_M_H_H_F = kUntouched;
        c.set(params);
        LogCapture log;
        Analyze(params);
        EXPECT_EQ(params.m_M_H_L_F != kUntouched, c.analyzes);
        EXPECT_EQ(log.count("pHisto_Luma[i] 400.000000"), c.analyzes ? 1 : 0);
        // The closing line is expected in every case, including those that analyze nothing, so it
        // can't serve as a sign that strengths were written.
        EXPECT_TRUE(log.hasLine("CSmartAnalyzer_Perceptual_Level_Middle finished.."));
    }
}

TEST(CSmartAnalyzer_Perceptual_Level_Middle, TouchStrengthsPerEnabledSlider)
{
    CUserParams params;
    params.Final_Touch_Mode_Enabled = true;
    params.mPerceptual_Touch_Middle_R_Enabled = true;
    params.mPerceptual_Touch_Middle_B_Enabled = true;
    params.pHisto_Luma[100] = 400;
    params.pHisto_Red[100] = 400;
    // Green is filled although its slider is off, so its untouched fields below are due to the
    // switch and not to an empty histogram. Blue lies at level 0 instead of 100, so that reading
    // the wrong channel would change the numbers.
    params.pHisto_Green[100] = 400;
    params.pHisto_Blue[0] = 400;
    params.m_M_H_L_F = params.m_M_H_H_F = kUntouched;
    params.m_M_H_L_F_G = params.m_M_H_H_F_G = kUntouched;
    LogCapture log;
    Analyze(params);

    // No cap and no doubling; a further division by 255.
    EXPECT_FLOAT_EQ(params.m_M_H_L_F_R, 0.0036667874f);
    // These values can't be had by scaling the normal ones: the lower R value times 255 is about
    // 0.935, where the normal part gives 0.576 for the same counts.
    EXPECT_FLOAT_EQ(params.m_M_H_H_F_R, 0.003919173f);
    EXPECT_FLOAT_EQ(params.m_M_H_L_F_B, 0.0039165844f);
    EXPECT_FLOAT_EQ(params.m_M_H_H_F_B, 4.9843507e-06f);
    // Disabled sliders keep their fields; the raw fields hold the last one.
    EXPECT_EQ(params.m_M_H_L_F, kUntouched);
    EXPECT_EQ(params.m_M_H_H_F_G, kUntouched);
    // Blue is the last enabled slider, and its lower strength is what remains in the raw field the
    // channels share.
    EXPECT_EQ(params.m_M_L_C_F_Low, params.m_M_H_L_F_B);
    EXPECT_TRUE(log.hasLine("CSmartAnalyzer_Perceptual_Level_Middle_TOUCH  Condition matched."));
    EXPECT_TRUE(log.hasLine("iImageSize 400.000000"));
    // The log has a line for green as well, with 0 for the slider that is off.
    EXPECT_TRUE(log.hasLine("M_L_Low_G 0.000000"));
}

TEST(CSmartAnalyzer_Perceptual_Level_Middle, EmptyHistogramOrImageGivesFiniteStrengths)
{
    // Each side isolates one possible division by zero, in normal and in touch mode: side 20 has
    // pixels but an empty histogram, side 0 has counts but no pixels.
    for (int side : {20, 0}) {
        for (bool touch : {false, true}) {
            CUserParams params;
            params.PerceptualMiddleEnabled = true;
            params.Final_Touch_Mode_Enabled = touch;
            params.mPerceptual_Touch_Middle_RGB_Enabled = touch;
            if (side == 0)
                params.pHisto_Luma[100] = 400; // counts left from an earlier image
            Analyze(params, side);
            EXPECT_TRUE(std::isfinite(params.m_M_H_H_F) && std::isfinite(params.m_M_H_L_F))
                << "side " << side << " touch " << touch;
        }
    }
}

} // namespace
