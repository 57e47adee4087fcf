// The absolute dark, middle and light level filters: the slider laws on
// single pixels, the touch sliders per channel, when they decline, and the
// whole photo against a direct per-pixel evaluation at several thread counts.

#include "LogCapture.h"
#include "PlaneFixture.h"

#include "SemaroCore/Filters/CLevel_Dark_Left.h"
#include "SemaroCore/Filters/CLevel_Light_Right.h"
#include "SemaroCore/Filters/CLevel_Middle.h"
#include "Utility/CGenericEx.h"
#include "params/CUserParams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// What a filter returned together with the plane it wrote to. The plane begins as a copy of the
// image, so a filter that declines or fails at once leaves it equal to the input.
struct RunResult
{
    bool applied;
    std::unique_ptr<CARGBPlane> out;
};

// Gives the filter its own input and output copies, so the caller's image can be used for the
// comparison afterwards. The parameters are passed by non-const pointer and may be changed by the
// filter.
template <class Filter>
RunResult RunFilter(CUserParams& params, const CARGBPlane& image)
{
    auto in = std::make_unique<CARGBPlane>(image, "in");
    auto out = std::make_unique<CARGBPlane>(image, "out");
    Filter filter(&params, in.get(), out.get());
    const bool applied = filter.Apply();
    return {applied, std::move(out)};
}

// One pixel is enough because the filters take the mean from the parameters and not from the
// image. Whether the filter applied is not looked at: a pixel that comes back unchanged may also
// mean that it declined.
template <class Filter>
RGB RunPixel(CUserParams& params, RGB pixel)
{
    auto image = MakePlane(1, 1, {pixel});
    return PixelAt(*RunFilter<Filter>(params, *image).out, 0, 0);
}

using Runner = std::function<RunResult(CUserParams&, const CARGBPlane&)>;

// Each filter with its switches on in one mode.
struct FilterSetup
{
    const char* name;
    Runner run;
    // The value of Final_Touch_Mode_Enabled under which the switches set by enable count.
    bool touch;
    std::function<void(CUserParams&)> enable;
    // The line that the filter names in its cancel exception. It is tied to the filter's source
    // and has to be changed together with it.
    int cancelLine;
};

const std::vector<FilterSetup>& Setups()
{
    static const std::vector<FilterSetup> setups = {
        {"dark normal", RunFilter<CLevel_Dark_Left>, false,
         [](CUserParams& p) { p.mAbsolute_Dark_Enabled = true, p.mAbsolute_Dark_Value = 300; }, 84},
        {"dark touch", RunFilter<CLevel_Dark_Left>, true,
         [](CUserParams& p) { p.mDark_Touch_G_Enabled = true, p.mDark_Touch_Value_RGB = 300; }, 110},
        {"middle normal", RunFilter<CLevel_Middle>, false,
         [](CUserParams& p) { p.mAbsolute_Middle_Enabled = true, p.mAbsolute_Middle_Value = 300; }, 164},
        {"middle touch", RunFilter<CLevel_Middle>, true,
         [](CUserParams& p) {
             p.mMiddle_Touch_B_Enabled = true;
             // The middle sliders are neutral at 500, not at 0, where gamma is 0.1. Red and green
             // therefore have to be set to 500 to stay out of the way.
             p.mMiddle_Touch_Value_RGB = 700, p.mMiddle_Touch_Value_R = 500;
             p.mMiddle_Touch_Value_G = 500, p.mMiddle_Touch_Value_B = 300;
         },
         164},
        {"light normal", RunFilter<CLevel_Light_Right>, false,
         [](CUserParams& p) { p.mAbsolute_Light_Enabled = true, p.mAbsolute_Light_Value = 300; }, 102},
        {"light touch", RunFilter<CLevel_Light_Right>, true,
         [](CUserParams& p) { p.mLight_Touch_RGB_Enabled = true, p.mLight_Touch_Value_R = 300; }, 128},
    };
    return setups;
}

// Sets the overall mean and the three channel means alike. The filters weigh pixels against these
// values, so a test can choose a mean that has nothing to do with its image.
CUserParams ParamsWithMeans(float mean)
{
    CUserParams p;
    p.m_OriginalLuma = p.m_OriginalLumaR = p.m_OriginalLumaG = p.m_OriginalLumaB = mean;
    return p;
}

float LumOf(RGB p)
{
    // The sum is divided in double and only then narrowed, so that the comparison with the mean is
    // made on a rounded float.
    return static_cast<float>((p.r + p.g + p.b) / 3.0);
}

// The laws written out per pixel, without tables.
int DirectDark(int v, RGB p, float mean, float level)
{
    const float lum = LumOf(p);
    // Full weight above the mean, then a fall along 1/cosh: about 1.002 at the mean, 0.347 at 50
    // below and 0.00005 at 128 below.
    const double w = lum > mean ? 1.0 : (1 / std::cosh(static_cast<double>((mean - lum) / 30)) - 0.028) / 0.97;
    // The shift shrinks towards white. Value 200 at level 51 and weight 1 loses 51 * 55 / 255 = 11
    // and becomes 189, while 255 loses nothing.
    const double d = v - w * level * (1 - v / 255.0);
    // The fraction is cut off and not rounded, so even a tiny shift costs a whole step: 9.997
    // becomes 9.
    return d < 0 ? 0 : static_cast<int>(d);
}

int DirectLight(int v, RGB p, float mean, float level)
{
    // Unlike the dark law, this weight falls off on both sides of the mean, and more slowly (120
    // instead of 30). At the mean it is 0.68 / 0.6782, about 1.0027.
    const double w = (1 / std::cosh(static_cast<double>((mean - LumOf(p)) / 120)) - 0.32) / 0.6782;
    // The factor in brackets is v / 255, so black stays black and bright values gain most. Value
    // 100 at level 255 on the mean gains about 100.3 and becomes 200.
    const double l = v + w * level * (1 - (255 - v) / 255.0);
    return l > 255 ? 255 : static_cast<int>(l);
}

} // namespace

TEST(CLevel_Dark_Left, DarkLevelSparesPixelsFarBelowTheMean)
{
    struct Case
    {
        RGB pixel;
        float mean;
        RGB expected;
    };
    const std::vector<Case> cases = {
        {{200, 200, 200}, 100, {189, 189, 189}}, // above the mean: full weight
        {{10, 10, 10}, 138, {9, 9, 9}},          // 128 below: weight about 0.00005
        {{10, 10, 10}, 60, {0, 0, 0}},           // weight 0.347: the shift goes below 0
        {{0, 255, 0}, 85, {0, 255, 0}},          // 0 and 255 are fixed points
    };
    for (const Case& c : cases) {
        CUserParams p = ParamsWithMeans(c.mean);
        p.mAbsolute_Dark_Enabled = true;
        // A slider of 0 to 1000 becomes a level of 0 to 255: 200 * 255 / 1000 = 51.
        p.mAbsolute_Dark_Value = 200; // level 51
        EXPECT_EQ(RunPixel<CLevel_Dark_Left>(p, c.pixel), c.expected) << "mean " << c.mean;
    }
}

TEST(CLevel_Dark_Left, TouchChannelLevelStartsFromTheInput)
{
    CUserParams p = ParamsWithMeans(100);
    p.Final_Touch_Mode_Enabled = true;
    p.mDark_Touch_R_Enabled = true;
    p.mDark_Touch_Value_RGB = 200; // 51 on every channel: 200 -> 189
    p.mDark_Touch_Value_R = 100;   // 25.5 on red: 194 from 200, 182 if chained after 189
    EXPECT_EQ(RunPixel<CLevel_Dark_Left>(p, {200, 200, 200}), (RGB{194, 189, 189}));

    // With the all-channel level at 0 only the channel with a level moves,
    // whatever the enabled flags say about the values.
    p.mDark_Touch_Value_RGB = 0;
    p.mDark_Touch_Value_R = 0;
    p.mDark_Touch_Value_B = 200;
    EXPECT_EQ(RunPixel<CLevel_Dark_Left>(p, {200, 200, 200}), (RGB{200, 200, 189}));
}

TEST(CLevel_Middle, GainIsTheGammaFactorOfTheMean)
{
    struct Case
    {
        float slider;
        RGB pixel;
        RGB expected;
    };
    // The gains equal (mean / 255)^(1 / gamma) * 255 / mean: for mean 100 and gamma 0.55 that is
    // 0.1823 * 2.55 = 0.4649. Products are cut off, so 60 * 0.4649 = 27.9 gives 27. In the
    // rescaled case the cut also explains 253 and 126, where 254 and 127 would be the exact
    // results.
    const std::vector<Case> cases = {
        {250, {120, 60, 30}, {55, 27, 13}},    // gamma 0.55, gain 0.4649
        {750, {200, 100, 50}, {253, 126, 63}}, // gain 2.1509: 430 / 215 / 107 rescaled below 254
        {500, {120, 60, 30}, {120, 60, 30}},   // neutral
    };
    for (const Case& c : cases) {
        CUserParams p = ParamsWithMeans(100);
        p.mAbsolute_Middle_Enabled = true;
        p.mAbsolute_Middle_Value = c.slider;
        EXPECT_EQ(RunPixel<CLevel_Middle>(p, c.pixel), c.expected) << "slider " << c.slider;
    }
}

TEST(CLevel_Middle, SliderToGamma)
{
    // Two straight pieces that meet at 500: from 0.1 to 1 below it and from 1 to 10 above it. So
    // 250 gives 0.1 + 0.45 = 0.55, and 750 gives 1 + 4.5 = 5.5.
    const std::vector<std::pair<float, float>> cases = {
        {0, 0.1f}, {250, 0.55f}, {499, 0.9982f}, {500, 1}, {750, 5.5f}, {1000, 10}};
    for (const auto& c : cases)
        EXPECT_NEAR(CLevel_Middle::GammaOfSlider(c.first), c.second, 1e-6) << c.first;
}

TEST(CLevel_Middle, TouchGainsMultiplyAllChannelsThenEach)
{
    CUserParams p = ParamsWithMeans(100);
    p.Final_Touch_Mode_Enabled = true;
    p.mMiddle_Touch_R_Enabled = true;
    p.mMiddle_Touch_Value_RGB = 750; // 2.1509: 100 -> 215
    p.mMiddle_Touch_Value_R = 250;   // 0.4649 on red after that: 215 -> 99
    p.mMiddle_Touch_Value_G = 500;
    p.mMiddle_Touch_Value_B = 500;
    LogCapture log;
    // The value is cut to a whole number between the two gains: 100 becomes 215, and 215 *
    // 0.464918 = 99.96 becomes 99. The two gains multiply to almost exactly 1, so without the cut
    // in between red would come out at about 100.
    EXPECT_EQ(RunPixel<CLevel_Middle>(p, {100, 100, 100}), (RGB{99, 215, 215}));
    EXPECT_TRUE(log.hasLine("CLevel_Middle TOUCH Condition matched."));
    EXPECT_TRUE(log.hasLine("Gamma_Radio_RGB 2.150918"));
    EXPECT_TRUE(log.hasLine("Gamma_Radio_R 0.464918"));
    EXPECT_EQ(log.count("Luma_GAMMA_Factor 5.500000"), 1);
}

TEST(CLevel_Middle, MeanWithoutAFactorKeepsTheImage)
{
    // A gain is a ratio to the mean, which zero, a negative number or NaN cannot give. The filter
    // must then keep the pixel in both modes, even with sliders that are far from neutral.
    for (float mean : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()}) {
        CUserParams p = ParamsWithMeans(mean);
        p.mAbsolute_Middle_Enabled = true;
        p.mAbsolute_Middle_Value = 250;
        EXPECT_EQ(RunPixel<CLevel_Middle>(p, {120, 60, 30}), (RGB{120, 60, 30})) << mean;
        p.Final_Touch_Mode_Enabled = true;
        p.mMiddle_Touch_RGB_Enabled = true;
        p.mMiddle_Touch_Value_RGB = p.mMiddle_Touch_Value_R = 250;
        p.mMiddle_Touch_Value_G = p.mMiddle_Touch_Value_B = 750;
        EXPECT_EQ(RunPixel<CLevel_Middle>(p, {120, 60, 30}), (RGB{120, 60, 30})) << mean;
    }
}

TEST(CLevel_Middle, LogsTheConditionLinesInOrder)
{
    CUserParams p = ParamsWithMeans(100);
    // One mean differs from the others, so the expected lines show that each channel logs its own.
    p.m_OriginalLumaR = 90;
    p.mAbsolute_Middle_Enabled = true;
    p.mAbsolute_Middle_Value = 750;
    LogCapture log;
    RunPixel<CLevel_Middle>(p, {1, 2, 3});
    const std::vector<std::string> expected = {
        "!Final_Touch_Mode_Enabled  1.", "Touch_Tone_Middle_Enabled : 0", "Middle_Enabled : 1",
        " Middle_Value!= 1 1",           "!Auto_Color_Enabled 1",         "m_OriginalLuma  100.000000",
        "m_OriginalLumaR  90.000000",    "m_OriginalLumaG  100.000000",   "m_OriginalLumaB  100.000000",
        "(float)Middle_Value  750.000000", "Middle Toner Start",          "Middle_Level_Value  5.500000",
        "CLevel_Middle Condition matched."};
    std::vector<std::string> lines = log.trimmedLines();
    // Other lines may come before the filter's own, so the comparison starts at its "Applying"
    // line. rfind with position 0 tests for a prefix, which leaves the rest of that line free.
    auto first = std::find_if(lines.begin(), lines.end(),
                              [](const std::string& l) { return l.rfind("Applying CLevel_Middle filter", 0) == 0; });
    ASSERT_NE(first, lines.end());
    // The extra one is the "Applying" line itself. The check must stop the test, because the range
    // built below would otherwise run past the end.
    ASSERT_GE(static_cast<size_t>(lines.end() - first), expected.size() + 1);
    EXPECT_EQ(std::vector<std::string>(first + 1, first + 1 + expected.size()), expected);
}

TEST(CLevel_Light_Right, ZeroSliderMeansTheStrongestLevel)
{
    struct Case
    {
        float slider;
        RGB expected;
    };
    // At the mean the weight is 1.0027: level 255 adds about v, level 0.255 nearly nothing.
    const std::vector<Case> cases = {{0, {200, 255, 20}}, {1, {100, 200, 10}}, {500, {150, 255, 15}}};
    for (const Case& c : cases) {
        CUserParams p = ParamsWithMeans(LumOf({100, 200, 10}));
        p.mAbsolute_Light_Enabled = true;
        p.mAbsolute_Light_Value = c.slider;
        EXPECT_EQ(RunPixel<CLevel_Light_Right>(p, {100, 200, 10}), c.expected) << "slider " << c.slider;
    }
}

TEST(CLevel_Light_Right, TouchLevels)
{
    CUserParams p = ParamsWithMeans(100);
    p.Final_Touch_Mode_Enabled = true;
    p.mLight_Touch_B_Enabled = true;
    p.mLight_Touch_Value_RGB = 1000;
    // A channel with a level of its own uses it instead of the common one: green gains 51 * 100 /
    // 255 = 20 and ends at 120.
    p.mLight_Touch_Value_G = 200;
    // Red and blue from the all-channel level 255; green from its own 51,
    // starting again from the input.
    EXPECT_EQ(RunPixel<CLevel_Light_Right>(p, {100, 100, 100}), (RGB{200, 120, 200}));

    // All four touch values at 0: nothing to do, the filter declines.
    p.mLight_Touch_Value_RGB = p.mLight_Touch_Value_G = 0;
    auto image = MakeFlatPlane(2, 1, {100, 100, 100});
    // In touch mode 0 means no change, unlike the normal slider, where 0 is the strongest level.
    EXPECT_FALSE(RunFilter<CLevel_Light_Right>(p, *image).applied);
}

TEST(AbsoluteLevels, DeclineOrChangeNothingWhenSwitchesSaySo)
{
    auto image = LoadSamplePlane("chelsea.png", 64);
    for (const FilterSetup& s : Setups()) {
        CUserParams base = ParamsWithMeans(110);
        base.Final_Touch_Mode_Enabled = s.touch;

        // A separate copy for each variant, so that the switches set for one do not reach the
        // next.
        CUserParams off = base; // no switch of this filter
        RunResult r = s.run(off, *image);
        EXPECT_FALSE(r.applied) << s.name;
        EXPECT_EQ(PlaneDifference(*r.out, *image), "") << s.name;

        CUserParams autoColour = base; // auto colour blocks all three
        s.enable(autoColour);
        autoColour.mAuto_Color_Enabled = true;
        r = s.run(autoColour, *image);
        EXPECT_FALSE(r.applied) << s.name;
        EXPECT_EQ(PlaneDifference(*r.out, *image), "") << s.name;

        // The switches of the other mode: the filter runs and changes nothing.
        CUserParams otherMode = base;
        s.enable(otherMode);
        // The mode is turned round after the switches are set: a "dark normal" setup, for
        // instance, now meets the filter in touch mode. Any switch of the filter makes it run, but
        // only those of the current mode move a value, so Apply() succeeds on an unchanged plane.
        otherMode.Final_Touch_Mode_Enabled = !s.touch;
        r = s.run(otherMode, *image);
        EXPECT_TRUE(r.applied) << s.name;
        EXPECT_EQ(PlaneDifference(*r.out, *image), "") << s.name;
    }
}

TEST(AbsoluteLevels, CancelNamesTheRowOfTheMode)
{
    auto image = MakeFlatPlane(3, 4, {90, 100, 110});
    const std::map<std::string, std::string> files = {{"dark", "SemaroCore/Filters/CLevel_Dark_Left"},
                                                      {"middle", "SemaroCore/Filters/CLevel_Middle"},
                                                      {"light", "SemaroCore/Filters/CLevel_Light_Right"}};
    for (const FilterSetup& s : Setups()) {
        CUserParams p = ParamsWithMeans(100);
        p.Final_Touch_Mode_Enabled = s.touch;
        s.enable(p);
        // Set before the run, so the filter stops at its first row and the whole output must still
        // equal the image.
        p.mUserCanceled = true;
        // Emptied for each setup; otherwise the root cause read below could belong to the filter
        // before it.
        CGenericEx::clearExceptionStack();
        RunResult r = s.run(p, *image);
        EXPECT_FALSE(r.applied) << s.name;
        const CGenericEx* cause = CGenericEx::rootCause();
        ASSERT_NE(cause, nullptr) << s.name;
        EXPECT_EQ(cause->message(), "User canceled.");
        const std::string name = s.name;
        // The first word of the setup name is the key, so "dark touch" looks up "dark". A new
        // setup must begin with one of the three keys, or at() throws.
        EXPECT_EQ(cause->file(), files.at(name.substr(0, name.find(' ')))) << s.name;
        EXPECT_EQ(cause->line(), s.cancelLine) << s.name;
        EXPECT_EQ(PlaneDifference(*r.out, *image), "") << s.name;
    }
    CGenericEx::clearExceptionStack();
}

TEST(AbsoluteLevels, PhotoMatchesDirectLawsAtEveryThreadCount)
{
    auto image = LoadSamplePlane("coffee.png", 256);
    // A fixed mean that need not be the photo's own, with a fraction so that it is not confined to
    // whole values.
    const float mean = 117.25f;
    struct Case
    {
        const char* name;
        Runner run;
        std::function<void(CUserParams&)> set;
        // The expected pixel, worked out from the whole source pixel because the weight depends on
        // all three channels.
        std::function<RGB(RGB)> direct;
    };
    const std::vector<Case> cases = {
        {"dark normal", RunFilter<CLevel_Dark_Left>,
         [](CUserParams& p) { p.mAbsolute_Dark_Enabled = true, p.mAbsolute_Dark_Value = 700; },
         [mean](RGB q) {
             const float l = 700.0f * 255 / 1000;
             return RGB{DirectDark(q.r, q, mean, l), DirectDark(q.g, q, mean, l), DirectDark(q.b, q, mean, l)};
         }},
        {"dark touch", RunFilter<CLevel_Dark_Left>,
         [](CUserParams& p) {
             p.Final_Touch_Mode_Enabled = true, p.mDark_Touch_RGB_Enabled = true;
             p.mDark_Touch_Value_RGB = 400, p.mDark_Touch_Value_B = 900;
         },
         [mean](RGB q) {
             // Levels 102 and 229.5. Blue has a value of its own, which replaces the common one
             // and does not add to it.
             const float l = 400.0f * 255 / 1000, lb = 900.0f * 255 / 1000;
             return RGB{DirectDark(q.r, q, mean, l), DirectDark(q.g, q, mean, l), DirectDark(q.b, q, mean, lb)};
         }},
        {"light normal", RunFilter<CLevel_Light_Right>,
         [](CUserParams& p) { p.mAbsolute_Light_Enabled = true, p.mAbsolute_Light_Value = 650; },
         [mean](RGB q) {
             const float l = 650.0f * 255 / 1000;
             return RGB{DirectLight(q.r, q, mean, l), DirectLight(q.g, q, mean, l), DirectLight(q.b, q, mean, l)};
         }},
        {"light touch", RunFilter<CLevel_Light_Right>,
         [](CUserParams& p) {
             p.Final_Touch_Mode_Enabled = true, p.mLight_Touch_R_Enabled = true;
             p.mLight_Touch_Value_R = 800, p.mLight_Touch_Value_G = 150;
         },
         [mean](RGB q) {
             const float lr = 800.0f * 255 / 1000, lg = 150.0f * 255 / 1000;
             // Blue has neither a common nor an own level here, so it must come through unchanged.
             return RGB{DirectLight(q.r, q, mean, lr), DirectLight(q.g, q, mean, lg), q.b};
         }},
    };
    for (const Case& c : cases) {
        auto expected = MakePlaneFrom(image->mWidth, image->mHeight,
                                      [&](int x, int y) { return c.direct(PixelAt(*image, x, y)); });
        // Guards the test itself: a law that left the photo alone would also agree with a filter
        // that does nothing.
        ASSERT_NE(PlaneDifference(*expected, *image), "") << c.name << ": the case must change the photo";
        for (int threads : ThreadCountsToCompare()) {
            // Made anew for each thread count, since the filter is given the parameters to work on
            // and might change them.
            CUserParams p = ParamsWithMeans(mean);
            c.set(p);
            WithThreads(threads, [&] {
                RunResult r = c.run(p, *image);
                EXPECT_TRUE(r.applied);
                EXPECT_EQ(PlaneDifference(*r.out, *expected), "") << c.name << ", " << threads << " threads";
            });
        }
    }

    // The middle filter's tables against the law per pixel, touch mode.
    CUserParams p = ParamsWithMeans(mean);
    p.m_OriginalLumaG = 80;
    p.Final_Touch_Mode_Enabled = true;
    p.mMiddle_Touch_G_Enabled = true;
    p.mMiddle_Touch_Value_RGB = 620, p.mMiddle_Touch_Value_R = 500;
    p.mMiddle_Touch_Value_G = 380, p.mMiddle_Touch_Value_B = 500;
    // The common gain is taken from the overall mean, while the green gain uses green's own mean
    // of 80. The different means would expose a filter that mixes them up.
    const float all = CLevel_Middle::GainOfMean(mean, CLevel_Middle::GammaOfSlider(620));
    const float green = CLevel_Middle::GainOfMean(80, CLevel_Middle::GammaOfSlider(380));
    auto expected = MakePlaneFrom(image->mWidth, image->mHeight, [&](int x, int y) {
        const RGB q = PixelAt(*image, x, y);
        // Follows the filter's two stages, each cut to a whole number: first the common gain, then
        // the channel's. The factor 1 is the neutral gain of slider 500, kept so that all channels
        // take the same steps.
        int r = static_cast<int>(static_cast<float>(static_cast<int>(q.r * all)) * 1.0f);
        int g = static_cast<int>(static_cast<float>(static_cast<int>(q.g * all)) * green);
        int b = static_cast<int>(static_cast<float>(static_cast<int>(q.b * all)) * 1.0f);
        const int m = std::max(r, std::max(g, b));
        // The largest channel decides, and all three are scaled by the same factor to keep their
        // proportions. The limit is 255 but the target is 254: a maximum of exactly 255 stays,
        // while 430 is scaled by 254 / 430.
        if (m > 255) {
            const float k = 254.0f / m;
            r = static_cast<int>(static_cast<double>(r) * k);
            g = static_cast<int>(static_cast<double>(g) * k);
            b = static_cast<int>(static_cast<double>(b) * k);
        }
        return RGB{r, g, b};
    });
    for (int threads : ThreadCountsToCompare())
        WithThreads(threads, [&] {
            EXPECT_EQ(PlaneDifference(*RunFilter<CLevel_Middle>(p, *image).out, *expected), "") << threads << " threads";
        });
}
