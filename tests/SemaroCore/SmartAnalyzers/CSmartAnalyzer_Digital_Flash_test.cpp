// The flash strengths predicted from the luma histogram pushed away from
// the mean brightness.
#include "SemaroCore/SmartAnalyzers/CSmartAnalyzer_Digital_Flash.h"
#include "params/CUserParams.h"

#include "LogCapture.h"
#include "PlaneFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(CSmartAnalyzer_Digital_Flash, StrengthsFromThePushedHistogram)
{
    // luma lists (bin, count) pairs; the bins not named stay 0. low is capped at 40 and high at
    // 60, and divisions by an empty weight must end at these caps, not as infinity or NaN. A NaN
    // mean is different: it gives 0 for both.
    struct Case
    {
        const char* what;
        int side; // square image, side x side
        float mean;
        std::vector<std::pair<int, double>> luma;
        float low, high;
    };
    const std::vector<Case> cases = {
        // Bin 0 is pushed to 0 and bin 254 to 255: Lo = Hi = 0.4404.
        {"half deep shadow, half highlight", 10, 128, {{0, 50}, {254, 50}}, 13, 8},
        {"no highlight: high strength capped", 10, 128, {{0, 50}, {127, 50}}, 13, 60},
        {"everything at the mean: both capped", 10, 128, {{127, 100}}, 40, 60},
        {"empty histogram: both capped", 10, 128, {}, 40, 60},
        {"empty image and histogram (0 / 0): both capped", 0, 128, {}, 40, 60},
        {"no mean brightness: no flash", 10, std::nanf(""), {{0, 50}, {254, 50}}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CUserParams params;
        // Without this switch RunAnalysis leaves both strengths untouched, as the next test shows.
        params.DigitalFlashEnabled = true;
        params.m_OriginalLuma = c.mean;
        for (auto [bin, count] : c.luma)
            params.pHisto_Luma[bin] = count;
        // The image supplies only its pixel count. Its black pixels do not match the preset bins,
        // so the expected strengths rest on the histogram in the record.
        auto image = MakeFlatPlane(c.side, c.side, {0, 0, 0});
        CSmartAnalyzer_Digital_Flash analyzer(&params, image.get());
        analyzer.RunAnalysis();
        EXPECT_EQ(params.m_P_C_H_C_F_L, c.low);
        EXPECT_EQ(params.m_P_C_H_C_F_H, c.high);
    }
}

TEST(CSmartAnalyzer_Digital_Flash, FlashOffWritesNothing)
{
    CUserParams params;
    // Negative marks, because 0 is a result the analysis does write when the mean is missing.
    params.m_P_C_H_C_F_L = -1;
    params.m_P_C_H_C_F_H = -2;
    params.pHisto_Luma[0] = 50;
    auto image = MakeFlatPlane(10, 10, {0, 0, 0});
    LogCapture log;
    CSmartAnalyzer_Digital_Flash(&params, image.get()).RunAnalysis();
    EXPECT_EQ(params.m_P_C_H_C_F_L, -1.0f);
    EXPECT_EQ(params.m_P_C_H_C_F_H, -2.0f);
    // Compares the whole log: with the flash off the start and end lines still appear, and nothing
    // between them.
    EXPECT_EQ(log.trimmedLines(), (std::vector<std::string>{"CSmartAnalyzer_Digital_Flash is starting.",
                                                             "CSmartAnalyzer_Digital_Flash complete."}));
}

} // namespace
