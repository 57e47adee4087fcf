// The perceptual middle level: a mid-tone gamma in normal mode, per-channel
// factors from the touch sliders in final-touch mode.
#include "SemaroCore/Filters/CGammaTable.h"
#include "SemaroCore/Filters/CLevel_Middle_Perceptual.h"
#include "SemaroCore/Filters/PixelMath.h"
#include "SemaroCore/SmartAnalyzers/CSmartAnalyzer_Perceptual_Level_Middle.h"
#include "params/CUserParams.h"

#include "LogCapture.h"
#include "PlaneFixture.h"

#include <gtest/gtest.h>

#include <QString>

#include <limits>

namespace {

// Serves as an input strength and as an expected bound; the equality checks accept two infinities
// of the same sign as equal.
constexpr float kInf = std::numeric_limits<float>::infinity();

// Runs the filter with a scratch output plane and leaves the result in image, where the tests read
// their pixels. The gain and factors are read after Apply whatever it returned, and factors must
// have room for four floats.
bool ApplyMiddle(CUserParams& params, CARGBPlane& image, float* gain = nullptr, float* factors = nullptr)
{
    // Because the output starts as a copy of the input, an output that was never written would
    // look right here; the test with a stale output therefore builds its own plane.
    CARGBPlane output(image, "output");
    CLevel_Middle_Perceptual filter(&params, &image, &output);
    const bool ran = filter.Apply();
    if (gain)
        *gain = filter.gain();
    if (factors)
        for (int i = 0; i < 4; ++i)
            factors[i] = filter.factors()[i];
    return ran;
}

// Fills in the normal-mode fields only. Slider 500 is neutral: below it the lower strength sets
// the gain, and from 500 up the upper strength is used and may be rewritten in the record.
CUserParams NormalParams(float slider, float lower, float upper)
{
    CUserParams params;
    params.PerceptualMiddleEnabled = true;
    params.PerceptualMiddle = slider;
    params.m_M_H_L_F = lower;
    params.m_M_H_H_F = upper;
    return params;
}

// The expected pixels follow 255 x (v / 255)^(1 / gain), cut to an integer: at gain 0.8 the value
// 128 gives 107.7 and is stored as 107, and 64 gives 45.3. The value 255 maps to itself at each of
// these gains, so blue must not move.
TEST(CLevel_Middle_Perceptual, NormalModeGain)
{
    struct Case
    {
        const char* what;
        float slider, lower, upper;
        // A plain function pointer, so the lambdas in the table cannot capture anything. It runs
        // after NormalParams and can override what that set.
        void (*set)(CUserParams&);
        float gain, upperAfter;
        RGB out; // of (128, 64, 255)
    };
    auto none = [](CUserParams&) {};
    // The first gain is halfway between the lower strength 0.6 and the neutral 1, as slider 250 is
    // halfway between 0 and 500: 0.5 x 0.6 + 0.5 = 0.8.
    const std::vector<Case> cases = {
        {"toward the lower strength", 250, 0.6f, 1.3f, none, 0.8f, 1.3f, {107, 45, 255}},
        // The record is lowered from 1.3 to 0.3 and the gain is 0.5 x 0.3 x 9 + 1.
        {"upper strength lowered first", 750, 0.6f, 1.3f, none, 2.35f, 1.3f - 1, {190, 141, 255}},
        {"neutral slider", 500, 0.6f, 1.3f, none, 1, 1.3f - 1, {128, 64, 255}},
        {"perceptual gamma takes over", 750, 0.6f, 1.3f, [](CUserParams& p) { p.PerceptualGammaEnabled = true; },
         1, 1.3f, {128, 64, 255}},
        {"not a normal picture", 250, 0.6f, 1.3f, [](CUserParams& p) { p.Normal_Picture = false; }, 1, 1.3f,
         {128, 64, 255}},
        {"an absolute level on", 250, 0.6f, 1.3f, [](CUserParams& p) { p.mAbsolute_Dark_Enabled = true; }, 1, 1.3f,
         {128, 64, 255}},
        // An infinite strength must not whiten the image.
        {"infinite upper strength", 750, 0.6f, kInf, none, 1, kInf, {128, 64, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CUserParams params = NormalParams(c.slider, c.lower, c.upper);
        c.set(params);
        auto image = MakeFlatPlane(3, 2, {128, 64, 255});
        LogCapture log;
        float gain = 0;
        // Apply also returns true in the cases that end at gain 1, so only the gain and the pixel
        // show whether the gamma was held back.
        ASSERT_TRUE(ApplyMiddle(params, *image, &gain));
        EXPECT_FLOAT_EQ(gain, c.gain);
        // The filter writes the lowered strength back into the record. The table spells the value
        // as 1.3f - 1 so that the same float subtraction allows an exact comparison.
        EXPECT_EQ(params.m_M_H_H_F, c.upperAfter);
        EXPECT_EQ(PixelAt(*image, 2, 1), c.out);
        EXPECT_TRUE(log.hasLine("CLevel_Middle_Perceptual 1st Condition matched."));
    }
}

// Separates two outcomes: Apply returning false when nothing asks for the filter, and Apply
// returning true with the pixels left as they were.
TEST(CLevel_Middle_Perceptual, DeclinesOrLeavesTheImage)
{
    struct Case
    {
        const char* what;
        void (*set)(CUserParams&);
        bool runs;
    };
    const std::vector<Case> cases = {
        {"no middle switch and no touch slider", [](CUserParams& p) { p.PerceptualMiddleEnabled = false; }, false},
        {"absolute middle blocks the normal mode", [](CUserParams& p) { p.mAbsolute_Middle_Enabled = true; }, true},
        {"final touch without touch sliders", [](CUserParams& p) { p.Final_Touch_Mode_Enabled = true; }, true},
        {"absolute middle touch blocks the touch mode",
         [](CUserParams& p) {
             // The RGB touch slider is on and at 1000, which leaves mMiddle_Touch_G_Enabled as the
             // reason why the pixel must stay.
             p.Final_Touch_Mode_Enabled = p.mPerceptual_Touch_Middle_RGB_Enabled = p.mMiddle_Touch_G_Enabled = true;
             p.mPerceptual_Touch_Middle_Value_RGB = 1000;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // In the plain normal mode slider 250 with strength 0.6 would turn the pixel into (107,
        // 45, 255), so an unchanged pixel proves that the step was blocked.
        CUserParams params = NormalParams(250, 0.6f, 1.3f);
        // A touch factor is a quotient over one of these means, so they get a value other than 0.
        params.m_OriginalLuma = params.m_OriginalLumaR = params.m_OriginalLumaG = params.m_OriginalLumaB = 100;
        c.set(params);
        auto image = MakeFlatPlane(3, 2, {128, 64, 255});
        EXPECT_EQ(ApplyMiddle(params, *image), c.runs);
        EXPECT_EQ(PixelAt(*image, 1, 1), (RGB{128, 64, 255}));
    }
}

TEST(CLevel_Middle_Perceptual, RowsThatChangeNothingStillHandBackTheInput)
{
    // An earlier step that failed half-way can leave the output stale.
    CUserParams params = NormalParams(250, 0.6f, 1.3f);
    params.mAbsolute_Middle_Enabled = true;
    auto image = MakeFlatPlane(2, 2, {128, 64, 255});
    CARGBPlane output(*image, "output");
    // Index 3 is pixel (1, 1) of the 2 x 2 plane, the one read below; handing back the output
    // would show red 1 instead of 128.
    output.mRed[3] = 1;
    CLevel_Middle_Perceptual filter(&params, image.get(), &output);
    ASSERT_TRUE(filter.Apply());
    EXPECT_EQ(PixelAt(*image, 1, 1), (RGB{128, 64, 255}));
}

// Runs the analyzer and the filter one after the other on the same record, at the two ends of what
// a histogram can hold.
TEST(CLevel_Middle_Perceptual, AnalysisOfExtremeHistogramsThenFilter)
{
    struct Case
    {
        const char* what;
        int lumaLevel; // -1: empty histogram
        float slider;
        RGB out; // of (128, 64, 200)
    };
    const std::vector<Case> cases = {
        // All mass at 255 gives no lower strength: slider 0 is gain 0, black.
        {"all white, slider 0", 255, 0, {0, 0, 0}},
        // No mass at all: the upper strength is 0 and the image stays as it is.
        {"empty histogram, slider 750", -1, 750, {128, 64, 200}},
        {"empty histogram, slider 1000", -1, 1000, {128, 64, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both strengths start at 0. With an upper strength of 0 the product in the gain vanishes
        // and leaves 0 + 1, so sliders 750 and 1000 must both keep the image.
        CUserParams params = NormalParams(c.slider, 0, 0);
        // The histogram is filled by hand and does not describe the plane; 16 is simply the pixel
        // count of a 4 x 4 image, all at one level. The test on lumaLevel keeps -1 from being used
        // as an index.
        if (c.lumaLevel >= 0)
            params.pHisto_Luma[c.lumaLevel] = 16;
        auto image = MakeFlatPlane(4, 4, {128, 64, 200});
        CSmartAnalyzer_Perceptual_Level_Middle(&params, image.get()).RunAnalysis();
        ASSERT_TRUE(ApplyMiddle(params, *image));
        EXPECT_EQ(PixelAt(*image, 3, 3), c.out);
    }
}

TEST(CLevel_Middle_Perceptual, ChannelBoundsFromTheMeans)
{
    struct Case { float r, g, b, spread, lower; };
    const std::vector<Case> cases = {
        {120, 110, 105, 1.7142858f, 0.83416659f}, // all above 100 and 80
        {70, 60, 50, 1.4f, 0.92857143f},          // neither rule
        {90, 85, 82, 1.097561f, 0.91111112f},     // 1.3 / 1.098 x 1.1 > 1: 1 / spread
        {120, 0, 105, kInf, 0},                   // a mean of 0 bounds nothing
        {0, 0, 0, kInf, 0},
    };
    for (const Case& c : cases) {
        const auto bounds = CLevel_Middle_Perceptual::BoundsOfMeans(c.r, c.g, c.b);
        EXPECT_FLOAT_EQ(bounds.spread, c.spread) << c.r << "/" << c.g << "/" << c.b;
        EXPECT_FLOAT_EQ(bounds.lower, c.lower) << c.r << "/" << c.g << "/" << c.b;
    }
}

// Below 1 a factor is the share taken away, from 1 up it is a multiplier, so the result jumps at
// 1: a factor just under 1 leaves almost nothing of the channel, while 1 leaves it whole. The RGB
// factor is applied and truncated before the channel factor.
TEST(CLevel_Middle_Perceptual, TouchFactorsScaleTheChannels)
{
    struct Case { float factorRGB, factorChannel; int in, out; };
    const std::vector<Case> cases = {
        {0.25f, 1, 200, 150},  // below 1: multiplied by 1 - f
        {1.5f, 1, 200, 300},   // from 1 up: by f, the overflow rule comes later
        {1, 1, 200, 200},
        {0, 1, 200, 200},      // a factor of 0 leaves the value
        {0.25f, 1.5f, 200, 225}, // trunc(trunc(200 x 0.75) x 1.5)
    };
    for (const Case& c : cases)
        EXPECT_EQ(CLevel_Middle_Perceptual::TouchValue(c.in, c.factorRGB, c.factorChannel), c.out)
            << c.factorRGB << " then " << c.factorChannel;
}

// The channel means are those of the first row of ChannelBoundsFromTheMeans, so the red factor is
// held between 0.834 and 1.714 in the cases that use this record.
CUserParams TouchParams()
{
    CUserParams params;
    params.Final_Touch_Mode_Enabled = true;
    params.m_OriginalLuma = 111;
    params.m_OriginalLumaR = 120;
    params.m_OriginalLumaG = 110;
    params.m_OriginalLumaB = 105;
    return params;
}

// A factor is the gamma law at the mean, divided by that mean: for mean 111 and gain 3.5 the law
// gives 201.07, so the factor is 1.811. That is above the spread of 1.714 and still expected, so
// the RGB factor is not capped as the red one is.
TEST(CLevel_Middle_Perceptual, FinalTouchFactors)
{
    struct Case
    {
        const char* what;
        void (*set)(CUserParams&);
        RGB in, out;
        // 0 is the RGB factor, then 1 red, 2 green and 3 blue; the array of upper strengths below
        // uses the same order.
        int factor; // index of the factor checked
        float factorValue, upperAfter;
    };
    const std::vector<Case> cases = {
        // Gain 0.9 x 0.01: the red factor is near 0 and raised to the bound
        // 0.834, so red is multiplied by 1 - 0.834.
        {"red touch 50 bounded below",
         [](CUserParams& p) {
             p.mPerceptual_Touch_Middle_R_Enabled = true;
             p.mPerceptual_Touch_Middle_Value_R = 50;
             p.m_M_H_L_F_R = 0.01f;
         },
         {200, 100, 50}, {33, 100, 50}, 1, 0.83416659f, 0},
        // Gain 0.8 x 4 x 1.5 + 1 after lowering 5 to 4: factor 1.87 capped at the spread.
        {"red touch 900 capped at the spread",
         [](CUserParams& p) {
             p.mPerceptual_Touch_Middle_R_Enabled = true;
             p.mPerceptual_Touch_Middle_Value_R = 900;
             p.m_M_H_H_F_R = 5;
         },
         {100, 100, 50}, {171, 100, 50}, 1, 1.7142858f, 4},
        // Gain 1 x 1 x 2.5 + 1 after lowering 2 to 1: factor 201.07 / 111; the
        // pixel (362, 181, 90) is rescaled so that its largest channel is 254.
        {"RGB touch 1000 overflows",
         [](CUserParams& p) {
             p.mPerceptual_Touch_Middle_RGB_Enabled = true;
             p.mPerceptual_Touch_Middle_Value_RGB = 1000;
             p.m_M_H_H_F = 2;
         },
         {200, 100, 50}, {254, 127, 63}, 0, 1.8113914f, 1},
        {"infinite upper strength leaves the pixel",
         [](CUserParams& p) {
             p.mPerceptual_Touch_Middle_RGB_Enabled = true;
             p.mPerceptual_Touch_Middle_Value_RGB = 1000;
             p.m_M_H_H_F = kInf;
         },
         {200, 100, 50}, {200, 100, 50}, 0, 1, kInf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CUserParams params = TouchParams();
        c.set(params);
        // One pixel is enough, because the factors come from the means in the record and not from
        // the image.
        auto image = MakePlane(1, 1, {c.in});
        float factors[4] = {};
        ASSERT_TRUE(ApplyMiddle(params, *image, nullptr, factors));
        EXPECT_FLOAT_EQ(factors[c.factor], c.factorValue);
        EXPECT_EQ(PixelAt(*image, 0, 0), c.out);
        const float upper[4] = {params.m_M_H_H_F, params.m_M_H_H_F_R, params.m_M_H_H_F_G, params.m_M_H_H_F_B};
        EXPECT_EQ(upper[c.factor], c.upperAfter);
    }
}

// Compares one single-threaded run with the law computed pixel by pixel, then every other thread
// count with that run, once in normal mode and once in touch mode.
TEST(CLevel_Middle_Perceptual, SameResultForEveryThreadCountAndFactorsLoggedOnceByTheRows)
{
    const auto photo = LoadSamplePlane("astronaut.png", 256);
    CUserParams touch = TouchParams();
    touch.mPerceptual_Touch_Middle_RGB_Enabled = touch.mPerceptual_Touch_Middle_G_Enabled = true;
    touch.mPerceptual_Touch_Middle_Value_RGB = 700;
    touch.mPerceptual_Touch_Middle_Value_G = 300;
    touch.m_M_H_H_F = 0.9f;
    touch.m_M_H_L_F_G = 0.7f;
    const CUserParams normal = NormalParams(820, 0.5f, 0.6f);

    for (const CUserParams* params : std::vector<const CUserParams*>{&normal, &touch}) {
        const bool isTouch = params == &touch;
        float gain = 0, factors[4] = {};
        int factorLines = 0;
        // Each run overwrites gain, factors and factorLines, so the reference run has to come
        // first: the per-pixel check below needs its gain and factors.
        auto run = [&](int threads) {
            auto image = std::make_unique<CARGBPlane>(*photo, "image");
            WithThreads(threads, [&] {
                // The filter can rewrite strengths in its record, so each run gets a fresh copy;
                // otherwise a later run could start from values that were already lowered.
                CUserParams p = *params;
                LogCapture log;
                EXPECT_TRUE(ApplyMiddle(p, *image, &gain, factors));
                // The searched text is built from the factor that this run has just returned, so
                // the line is counted only if the logged number agrees with the one used.
                factorLines = log.count(QString::asprintf("Shadow_Radio_G %f.", factors[2]).toStdString());
            });
            return image;
        };
        const auto reference = run(1);
        // The tables against the law written out per pixel.
        for (int y = 0; y < photo->mHeight; ++y)
            for (int x = 0; x < photo->mWidth; ++x) {
                const RGB in = PixelAt(*photo, x, y);
                RGB expected;
                if (isTouch) {
                    expected = {CLevel_Middle_Perceptual::TouchValue(in.r, factors[0], factors[1]),
                                CLevel_Middle_Perceptual::TouchValue(in.g, factors[0], factors[2]),
                                CLevel_Middle_Perceptual::TouchValue(in.b, factors[0], factors[3])};
                    // The overflow rule needs all three channels at once, so it comes after the
                    // separate touch values and may change a channel that did not overflow itself.
                    PixelMath::RescaleOverflow(expected.r, expected.g, expected.b);
                } else {
                    expected = {CGammaTable::Law(in.r, gain), CGammaTable::Law(in.g, gain),
                                CGammaTable::Law(in.b, gain)};
                }
                ASSERT_EQ(PixelAt(*reference, x, y), expected) << x << ", " << y;
            }
        // An empty string means equal planes; without this check a filter that did nothing could
        // agree with itself at every thread count.
        EXPECT_NE(PlaneDifference(*reference, *photo), "");
        for (int threads : ThreadCountsToCompare()) {
            EXPECT_EQ(PlaneDifference(*run(threads), *reference), "") << threads << " threads";
            // Once in PreApply and once more by exactly one row.
            EXPECT_EQ(factorLines, isTouch ? 2 : 0) << threads << " threads";
        }
    }
}

} // namespace
