// The gamma law and the three filters built on it: the simple slider gamma,
// the automatic gamma from the mean brightness, and the perceptual gamma.
#include "SemaroCore/Filters/Auto_Gamma.h"
#include "SemaroCore/Filters/CGammaTable.h"
#include "SemaroCore/Filters/CGamma_Perceptual.h"
#include "SemaroCore/Filters/CGamma_Simple_Filter.h"
#include "SemaroCore/Filters/PixelMath.h"
#include "params/CUserParams.h"

#include "LogCapture.h"
#include "PlaneFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// The gamma filters change the plane they get as input, so callers read the result from image, and
// the output plane ends with this call. The params go in by reference, which keeps counts and
// strengths written by the filter visible to the caller.
template <class Filter>
bool ApplyTo(CUserParams& params, CARGBPlane& image)
{
    CARGBPlane output(image, "output");
    Filter filter(&params, &image, &output);
    return filter.Apply();
}

TEST(CGammaTable, TableFollowsTheLawAndKnownValues)
{
    // The table must hold exactly the single/double arithmetic of the law.
    for (float g : {0.1f, 0.8f, 1.0f, 1.08f, 2.35f, 10.0f}) {
        CGammaTable table;
        table.Build(g);
        for (int c = 0; c < 256; ++c)
            ASSERT_EQ(table[c], static_cast<int>(PixelMath::GammaOfValue(c, g))) << "gamma " << g << " c " << c;
        EXPECT_EQ(table[0], 0);
        EXPECT_EQ(table[255], 255);
    }
    // The values follow 255 * (in / 255)^(1 / gamma), cut to an integer: gamma 0.8 with input 128
    // has the exponent 1.25 and gives 107.7, which becomes 107 and not 108.
    struct Case { float gamma; int in, out; };
    const std::vector<Case> cases = {
        {1.0f, 77, 77},   // gamma 1 is the identity
        {0.1f, 128, 0},   // exponent 10 darkens hard
        {0.1f, 250, 209},
        {10.0f, 1, 146},  // exponent 0.1 lifts the shadows
        {0.8f, 128, 107}, {0.8f, 64, 45},
        {2.35f, 64, 141}, {2.35f, 128, 190},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CGammaTable::Law(c.in, c.gamma), c.out) << "gamma " << c.gamma << " in " << c.in;
    // Truncation makes the identity fragile, since a computed 76.9999 would come out as 76. Hence
    // all 256 inputs are checked, not just the 77 above.
    for (int c = 0; c < 256; ++c)
        ASSERT_EQ(CGammaTable::Law(c, 1.0f), c);
    // No gamma at all gives black; an undefined one must not reach an integer.
    EXPECT_EQ(CGammaTable::Law(200, 0.0f), 0);
    // Taken literally, gamma -1 would give 255 * 255 / 200 = 325, which is no channel value; the
    // law answers black instead.
    EXPECT_EQ(CGammaTable::Law(200, -1.0f), 0);
    EXPECT_EQ(CGammaTable::Law(200, std::nanf("")), 0);
}

// The points lie on two straight pieces that meet at 500: 0.1 + 0.9 * v / 500 below, so 250 gives
// 0.55, and 1 + 9 * (v - 500) / 500 above, so 750 gives 5.5. The upper half is ten times steeper.
TEST(CGamma_Simple_Filter, SliderMapsToGamma)
{
    struct Case { float value, gamma; };
    for (const Case& c : std::vector<Case>{{0, 0.1f}, {250, 0.55f}, {500, 1.0f}, {750, 5.5f}, {1000, 10.0f}})
        EXPECT_EQ(CGamma_Simple_Filter::GammaOfSlider(c.value), c.gamma) << c.value;
}

TEST(CGamma_Simple_Filter, AppliesTheSliderGammaOrDeclines)
{
    CUserParams params;
    params.GammaCorrectionValue = 0;
    // Slider 0 means gamma 0.1, which sends 128 and 1 to 0 and 250 to 209. The first two pixels
    // hold the same three values in rotated order, so a mix-up of channels would show.
    auto image = MakePlane(3, 1, {{0, 128, 250}, {250, 0, 128}, {1, 1, 1}});
    EXPECT_FALSE(ApplyTo<CGamma_Simple_Filter>(params, *image)) << "disabled gamma must decline";
    EXPECT_EQ(PixelAt(*image, 0, 0), (RGB{0, 128, 250}));

    params.GammaCorrectionEnabled = true;
    LogCapture log;
    ASSERT_TRUE(ApplyTo<CGamma_Simple_Filter>(params, *image));
    EXPECT_EQ(PixelAt(*image, 0, 0), (RGB{0, 0, 209}));
    EXPECT_EQ(PixelAt(*image, 1, 0), (RGB{209, 0, 0}));
    EXPECT_TRUE(log.hasLine("CGamma_Simple_Filter Condition matched."));
    EXPECT_TRUE(log.hasLine("CGamma_Simple_Filter Filter complete."));
}

CUserParams AutoGammaParams()
{
    CUserParams params;
    params.mAuto_Color_Enabled = true;
    return params;
}

// The mean combines luma counts already in the record with samples taken from the image at step 5.
// Four samples at 90 and four published counts at 130 give (360 + 520) / 8 = 110. A mean of 90 is
// dark enough for the fixed 1.08, and an empty histogram has no mean, so the gamma stays at 1.
TEST(Auto_Gamma, GammaFromMeanBrightness)
{
    struct Case
    {
        const char* what;
        int side;           // flat square image; 11 gives 4 samples, 5 none
        int grey;
        std::vector<std::pair<int, double>> published; // counts already in pHisto_Luma
        float gamma;
        double tolerance;
    };
    const std::vector<Case> cases = {
        {"mean 90: dark, fixed 0.8 x 1.35", 11, 90, {}, 1.08f, 0},
        {"mean 130: bright, left alone", 11, 130, {}, 1.0f, 0},
        {"mean 109.2 from published counts only", 5, 0, {{109, 4}, {110, 1}}, 1.0003864f, 1e-6},
        // Four samples at 90 on top of four published at 130: mean 110.
        {"samples add to the published counts", 11, 90, {{130, 4}}, 0.992614f, 1e-5},
        {"no counts at all", 5, 0, {}, 1.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CUserParams params = AutoGammaParams();
        for (auto [bin, count] : c.published)
            params.pHisto_Luma[bin] = count;
        auto image = MakeFlatPlane(c.side, c.side, {c.grey, c.grey, c.grey});
        CARGBPlane output(*image, "output");
        Auto_Gamma filter(&params, image.get(), &output);
        ASSERT_TRUE(filter.Apply());
        if (c.tolerance == 0)
            EXPECT_EQ(filter.gamma(), c.gamma);
        else
            EXPECT_NEAR(filter.gamma(), c.gamma, c.tolerance);
        EXPECT_EQ(PixelAt(*image, 0, 0).r, CGammaTable::Law(c.grey, filter.gamma()));
    }
}

TEST(Auto_Gamma, SamplesStopShortOfTheLastStepAndStayInTheHistogram)
{
    CUserParams params = AutoGammaParams();
    // 11 x 11 at step 5: rows and columns 0 and 5 only (10 is not below 11 - 5).
    auto image = MakePlaneFrom(11, 11, [](int x, int y) {
        // The bright border sits where a third step would land. Sampling it would add five counts
        // of 250 to the four of 90 and raise the mean to about 179, so the image would no longer
        // count as dark.
        const int v = (x == 10 || y == 10) ? 250 : 90;
        return RGB{v, v, v};
    });
    ASSERT_TRUE(ApplyTo<Auto_Gamma>(params, *image));
    EXPECT_EQ(params.pHisto_Luma[90], 4.0);
    EXPECT_EQ(params.pHisto_Luma[250], 0.0);
    EXPECT_EQ(PixelAt(*image, 0, 0).r, CGammaTable::Law(90, 1.08f));
}

TEST(Auto_Gamma, DeclinesUnlessFullChainOrAutoColour)
{
    CUserParams params;
    params.BilinearFilteringEnabled = params.SemaroLevelEnabled = params.SemaroLevel2Enabled = true;
    params.mFade_Enabled = true; // saturation missing
    auto image = MakeFlatPlane(11, 11, {90, 90, 90});
    EXPECT_FALSE(ApplyTo<Auto_Gamma>(params, *image));
    EXPECT_EQ(PixelAt(*image, 3, 3), (RGB{90, 90, 90}));
    EXPECT_EQ(params.pHisto_Luma[90], 0.0) << "a declined run counts nothing";

    // The fifth switch completes the chain. The declined run left the histogram empty, so the mean
    // is 90, the gamma 1.08, and the pixel moves from 90 to 97.
    params.SaturationEnabled = true;
    EXPECT_TRUE(ApplyTo<Auto_Gamma>(params, *image));
    EXPECT_FALSE(PixelAt(*image, 3, 3) == (RGB{90, 90, 90}));
}

TEST(CGamma_Perceptual, GammaFromSliderAndStrengths)
{
    struct Case
    {
        const char* what;
        float slider;
        bool simpleGamma;
        float upper, lower;
        // The filter may write the upper strength back: 1.3 at slider 750 becomes 0.3 in the
        // record, and the gamma is 1 + 0.5 * 0.3 = 1.15. Below 500 the gamma lies between the
        // lower strength and 1, so 250 with 0.6 gives 0.8 and the upper strength is left alone.
        float gamma, upperAfter;
    };
    const std::vector<Case> cases = {
        {"upper strength above 1 is lowered first", 750, false, 1.3f, 0.6f, 1.15f, 1.3f - 1},
        {"upper strength up to 1 is kept", 1000, false, 0.8f, 0.6f, 1.8f, 0.8f},
        {"below 500 toward the lower strength", 250, false, 1.3f, 0.6f, 0.8f, 1.3f},
        {"neutral slider", 500, false, 0.8f, 0.6f, 1.0f, 0.8f},
        {"simple gamma on: neutral, record kept", 750, true, 1.3f, 0.6f, 1.0f, 1.3f},
        {"infinite strength at 500 (0 x inf)", 500, false, kInf, 0.6f, 1.0f, kInf},
        {"infinite strength above 500", 1000, false, kInf, 0.6f, 1.0f, kInf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CUserParams params;
        params.PerceptualGammaEnabled = true;
        params.PerceptualGamma = c.slider;
        params.GammaCorrectionEnabled = c.simpleGamma;
        params.m_M_H_H_F = c.upper;
        params.m_M_H_L_F = c.lower;
        auto image = MakeFlatPlane(2, 2, {64, 128, 250});
        CARGBPlane output(*image, "output");
        LogCapture log;
        CGamma_Perceptual filter(&params, image.get(), &output);
        ASSERT_TRUE(filter.Apply());
        EXPECT_FLOAT_EQ(filter.gamma(), c.gamma);
        EXPECT_EQ(params.m_M_H_H_F, c.upperAfter);
        EXPECT_EQ(log.hasLine("CGamma_Perceptual 2nd Condition matched."), c.gamma != 1.0f);
        EXPECT_EQ(PixelAt(*image, 1, 1).g, CGammaTable::Law(128, filter.gamma()));
    }
}

TEST(CGamma_Perceptual, DeclinesWithoutItsSwitchOrWithAutoColour)
{
    // One flag drives both reasons to decline: false leaves the filter's own switch off, true
    // turns it on together with auto colour. The strength of 2 must survive, since lowering it to
    // 1 belongs to a run that goes ahead.
    for (bool autoColour : {false, true}) {
        CUserParams params;
        params.PerceptualGammaEnabled = autoColour;
        params.mAuto_Color_Enabled = autoColour;
        params.PerceptualGamma = 1000;
        params.m_M_H_H_F = 2;
        auto image = MakeFlatPlane(2, 2, {64, 128, 250});
        EXPECT_FALSE(ApplyTo<CGamma_Perceptual>(params, *image));
        EXPECT_EQ(PixelAt(*image, 0, 0), (RGB{64, 128, 250}));
        EXPECT_EQ(params.m_M_H_H_F, 2.0f);
    }
}

TEST(GammaFilters, SameResultForEveryThreadCountAndEqualToTheLaw)
{
    const auto photo = LoadSamplePlane("coffee.png", 256);
    CUserParams simple;
    simple.GammaCorrectionEnabled = true;
    simple.GammaCorrectionValue = 300;
    CUserParams perceptual;
    perceptual.PerceptualGammaEnabled = true;
    perceptual.PerceptualGamma = 800;
    perceptual.m_M_H_H_F = 0.7f;

    auto runBoth = [&](int threads) {
        auto image = std::make_unique<CARGBPlane>(*photo, "image");
        WithThreads(threads, [&] {
            // Each run gets fresh copies because a filter may write to its params. Both filters
            // work on the same plane, so the second sees the first one's result.
            CUserParams p1 = simple, p2 = perceptual;
            EXPECT_TRUE(ApplyTo<CGamma_Simple_Filter>(p1, *image));
            EXPECT_TRUE(ApplyTo<CGamma_Perceptual>(p2, *image));
        });
        return image;
    };
    const auto reference = runBoth(1);
    const float g1 = CGamma_Simple_Filter::GammaOfSlider(300);
    // Slider 800 is 300 above neutral, which gives 0.6 * 0.7 + 1 = 1.42; a strength of 0.7 is not
    // lowered first.
    const float g2 = 300.0f / 500 * 0.7f + 1;
    // The inner result is cut to an integer before the second law, as happens between the two
    // filters. A single combined gamma g1 * g2 could be off by some levels.
    auto law = [&](int c) { return CGammaTable::Law(CGammaTable::Law(c, g1), g2); };
    for (int y = 0; y < photo->mHeight; ++y)
        for (int x = 0; x < photo->mWidth; ++x) {
            const RGB in = PixelAt(*photo, x, y);
            ASSERT_EQ(PixelAt(*reference, x, y), (RGB{law(in.r), law(in.g), law(in.b)})) << x << ", " << y;
        }
    for (int threads : ThreadCountsToCompare())
        EXPECT_EQ(PlaneDifference(*runBoth(threads), *reference), "") << threads << " threads";
}

} // namespace
