// The perceptual contrast and brightness filter and the final-touch tint
// toward a channel without highlights: the slider laws on single pixels, the
// mode conditions, non-numbers in the record, and the whole photo against a
// direct per-pixel evaluation at several thread counts.

#include "LogCapture.h"
#include "PlaneFixture.h"

#include "SemaroCore/Filters/CContrast_Brightness_Perceptual.h"
#include "SemaroCore/Filters/CSpecial_Contrast_Perceptual.h"
#include "SemaroCore/Filters/PixelMath.h"
#include "Utility/CGenericEx.h"
#include "params/CUserParams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

struct RunResult
{
    bool applied;
    std::unique_ptr<CARGBPlane> out;
};

template <class Filter>
RunResult RunFilter(CUserParams& params, const CARGBPlane& image)
{
    // Both planes start as copies, so image stays available for comparison and an output the
    // filter never touched equals it. This is how the tests below recognise a run without effect.
    auto in = std::make_unique<CARGBPlane>(image, "in");
    auto out = std::make_unique<CARGBPlane>(image, "out");
    Filter filter(&params, in.get(), out.get());
    const bool applied = filter.Apply();
    return {applied, std::move(out)};
}

// The return value of Apply is dropped, so a declined run and a neutral one look the same here:
// the pixel comes back unchanged.
template <class Filter>
RGB RunPixel(CUserParams& params, RGB pixel)
{
    auto image = MakePlane(1, 1, {pixel});
    return PixelAt(*RunFilter<Filter>(params, *image).out, 0, 0);
}

// Contrast at slider 500 with both strengths at their limit 60: gain 30.
CUserParams ContrastAtGain30(float mean)
{
    CUserParams p;
    p.m_OriginalLuma = mean;
    p.m_P_C_H_C_High = p.m_P_C_H_C_Low = 60;
    p.Contrast2Enabled = true;
    p.Contrast2Value = 500;
    p.mPerceptual_Contrast_Touch_Value = 500;
    return p;
}

// The filter's law written out per pixel, without tables.
RGB DirectPerceptual(RGB q, float mean, float high, float low, float offset)
{
    const float lum = static_cast<float>((q.r + q.g + q.b) / 3.0);
    // The weight comes from the pixel's brightness before the offset. At the mean it is 1, and 100
    // levels away it has fallen to 1 / cosh(1) = 0.648, so very dark or bright pixels are
    // stretched less.
    const float w = static_cast<float>(1 / std::cosh(static_cast<double>((mean - lum) / 100)));
    auto channel = [&](int v) {
        // The offset goes first and the stretch then compares the shifted value with the mean, so
        // a channel can change sides through the offset. The step comes from PixelMath, so this
        // check does not depend on the filter's tables but does depend on that helper.
        const int u = PixelMath::BrightnessStep(v, offset);
        const float g = w * (u > mean ? high : low);
        // A value less than one level above the mean takes the second branch with the high gain;
        // mean - u is negative there, so it still moves up. For mean 104.5 that is 105. The
        // divisor needs g below 101, and the gains passed in here stay under 37.
        const float t = u >= mean + 1 ? std::min(255.0f, u + (u - mean) * g / (101 - g))
                                      : std::max(0.0f, u - (mean - u) * g / (101 - g));
        return static_cast<int>(t);
    };
    return RGB{channel(q.r), channel(q.g), channel(q.b)};
}

} // namespace

// A histogram that already has white takes away only the high gain, and one with black only the
// low gain, each leaving its side of the mean unmoved. The thresholds differ: one count at 255 is
// still allowed, while half a count at 0 is enough.
TEST(CContrast_Brightness_Perceptual, StretchesAroundTheMean)
{
    struct Case
    {
        const char* name;
        bool touch;
        double white, black; // pHisto_Luma[255], pHisto_Luma[0]
        RGB expected;
    };
    // (200, 50, 50) has lum 100 = mean, so w = 1 and g = 30: 200 -> 200 + 100 * 30 / 71,
    // 50 -> 50 - 50 * 30 / 71.
    const std::vector<Case> cases = {
        {"both sides", false, 0, 0, {242, 28, 28}},
        {"one pixel at 255 is not yet white", false, 1, 0, {242, 28, 28}},
        {"pure white: no high gain", false, 2, 0, {200, 28, 28}},
        {"pure black: no low gain", false, 0, 0.5, {242, 50, 50}},
        {"touch ignores white and black", true, 9, 9, {242, 28, 28}},
    };
    for (const Case& c : cases) {
        CUserParams p = ContrastAtGain30(100);
        p.Final_Touch_Mode_Enabled = c.touch;
        p.mPerceptual_Contrast_Touch_Enabled = c.touch;
        p.pHisto_Luma[255] = c.white;
        p.pHisto_Luma[0] = c.black;
        EXPECT_EQ(RunPixel<CContrast_Brightness_Perceptual>(p, {200, 50, 50}), c.expected) << c.name;
    }
}

TEST(CContrast_Brightness_Perceptual, BrightnessOffsetIsAFractionOfTheMeasuredStrength)
{
    struct Case
    {
        bool touch;
        float slider;
        // The distance from 500 over 500, times the strength of that side: 250 gives -0.5 * 40 =
        // -20 and 750 gives 0.5 * 20 = 10, so equal distances need not move the pixel equally.
        float offset;
    };
    // Strengths: 20 levels up, 40 down.
    const std::vector<Case> cases = {
        {false, 250, -20}, {false, 750, 10}, {false, 500, 0}, {false, 1000, 20},
        {true, 250, -20},  {true, 750, 10},  {true, 0, -40},
    };
    for (const Case& c : cases) {
        CUserParams p;
        p.m_OriginalLuma = 120;
        p.m_B_H_C_F_High = 20;
        p.m_B_H_C_F_Low = 40;
        p.Final_Touch_Mode_Enabled = c.touch;
        p.Brightness2Enabled = !c.touch;
        p.mPerceptual_Brightness_Touch_Enabled = c.touch;
        p.Brightness2Value = p.mPerceptual_Brightness_Touch_Value = c.slider;
        auto image = MakePlane(1, 1, {{120, 120, 120}});
        CARGBPlane out(*image, "out");
        CContrast_Brightness_Perceptual filter(&p, image.get(), &out);
        // PreApply sets mOffset, so it can be read before any pixel is checked. Apply then runs on
        // the same filter and must shift by the offset once, not twice: 120 becomes 100 for an
        // offset of -20.
        ASSERT_TRUE(filter.PreApply());
        EXPECT_FLOAT_EQ(filter.mOffset, c.offset) << c.touch << " " << c.slider;
        // With no contrast the pixel only moves by the offset.
        ASSERT_TRUE(filter.Apply());
        const int v = 120 + static_cast<int>(c.offset);
        EXPECT_EQ(PixelAt(out, 0, 0), (RGB{v, v, v})) << c.touch << " " << c.slider;
    }
}

TEST(CContrast_Brightness_Perceptual, SwitchesThatKeepTheImage)
{
    struct Case
    {
        const char* name;
        std::function<void(CUserParams&)> set;
        bool applied;
    };
    const std::vector<Case> cases = {
        {"auto contrast declines", [](CUserParams& p) { p.AutoContrast_Enabled = true; }, false},
        {"no perceptual slider declines",
         [](CUserParams& p) { p.Contrast2Enabled = false; }, false},
        {"touch brightness alone with simple contrast on declines",
         [](CUserParams& p) {
             p.Contrast2Enabled = false, p.ContrastEnabled = true;
             p.mPerceptual_Brightness_Touch_Enabled = true;
         },
         false},
        {"simple contrast wins in normal mode", [](CUserParams& p) { p.ContrastEnabled = true; }, true},
        {"simple brightness wins in normal mode", [](CUserParams& p) { p.BrightnessEnabled = true; }, true},
        {"under-exposed picture", [](CUserParams& p) { p.Under_Exposed_Picture = true; }, true},
        {"touch mode without touch sliders", [](CUserParams& p) { p.Final_Touch_Mode_Enabled = true; }, true},
        {"simple touch contrast wins in touch mode",
         [](CUserParams& p) {
             p.Final_Touch_Mode_Enabled = true;
             p.mPerceptual_Contrast_Touch_Enabled = p.mContrast_Touch_Enabled = true;
         },
         true},
        {"contrast slider at 0: no gain, no offset", [](CUserParams& p) { p.Contrast2Value = 0; }, true},
    };
    auto image = LoadSamplePlane("astronaut.png", 64);
    for (const Case& c : cases) {
        // Each case starts from a state that would stretch the photo with gain 30, so an unchanged
        // result is due to the switch set on top.
        CUserParams p = ContrastAtGain30(110);
        c.set(p);
        LogCapture log;
        RunResult r = RunFilter<CContrast_Brightness_Perceptual>(p, *image);
        EXPECT_EQ(r.applied, c.applied) << c.name;
        EXPECT_EQ(PlaneDifference(*r.out, *image), "") << c.name;
        EXPECT_FALSE(log.hasLine("Contrast_Value_High30.000000")) << c.name;
    }
}

TEST(CContrast_Brightness_Perceptual, NonNumbersInTheRecordChangeNothing)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        std::function<void(CUserParams&)> set;
    };
    // An infinite strength times a neutral slider is 0 x inf: not a number.
    const std::vector<Case> cases = {
        {"infinite shadow strength at 500",
         [inf](CUserParams& p) { p.Brightness2Enabled = true, p.Brightness2Value = 500, p.m_B_H_C_F_Low = inf; }},
        {"infinite highlight strength above 500",
         [inf](CUserParams& p) { p.Brightness2Enabled = true, p.Brightness2Value = 900, p.m_B_H_C_F_High = inf; }},
        {"contrast strength not a number",
         [nan](CUserParams& p) { p.Contrast2Enabled = true, p.Contrast2Value = 800, p.m_P_C_H_C_High = nan; }},
    };
    for (const Case& c : cases) {
        CUserParams p;
        p.m_OriginalLuma = 100;
        c.set(p);
        EXPECT_EQ(RunPixel<CContrast_Brightness_Perceptual>(p, {200, 150, 120}), (RGB{200, 150, 120})) << c.name;
    }
}

TEST(CContrast_Brightness_Perceptual, PhotoMatchesDirectLawAtEveryThreadCount)
{
    auto image = LoadSamplePlane("coffee.png", 256);
    struct Case
    {
        const char* name;
        bool touch;
        // Normal and touch mode report a cancel from different places, so this value also shows
        // which mode ran.
        int cancelLine;
    };
    for (const Case& c : {Case{"normal", false, 160}, Case{"touch", true, 206}}) {
        CUserParams p;
        // A mean between two integers puts 105 less than one level above it, which is the case
        // where the choice of gain and the choice of branch differ.
        p.m_OriginalLuma = 104.5f;
        p.m_P_C_H_C_High = 37.5f, p.m_P_C_H_C_Low = 52.25f;
        p.m_B_H_C_F_High = 31.0f, p.m_B_H_C_F_Low = 44.0f;
        p.Final_Touch_Mode_Enabled = c.touch;
        p.Contrast2Enabled = p.Brightness2Enabled = !c.touch;
        p.mPerceptual_Contrast_Touch_Enabled = p.mPerceptual_Brightness_Touch_Enabled = c.touch;
        p.Contrast2Value = p.mPerceptual_Contrast_Touch_Value = 700;
        p.Brightness2Value = p.mPerceptual_Brightness_Touch_Value = 380;
        const float high = 37.5f * 700 / 1000, low = 52.25f * 700 / 1000;
        const float offset = (380.0f - 500) / 500 * 44.0f;
        auto expected = MakePlaneFrom(image->mWidth, image->mHeight, [&](int x, int y) {
            return DirectPerceptual(PixelAt(*image, x, y), 104.5f, high, low, offset);
        });
        for (int threads : ThreadCountsToCompare())
            WithThreads(threads, [&] {
                RunResult r = RunFilter<CContrast_Brightness_Perceptual>(p, *image);
                EXPECT_TRUE(r.applied);
                EXPECT_EQ(PlaneDifference(*r.out, *expected), "") << c.name << ", " << threads << " threads";
            });

        p.mUserCanceled = true;
        // Without this, rootCause could return an error left from before, and the file and line
        // checks would say nothing about this run.
        CGenericEx::clearExceptionStack();
        EXPECT_FALSE(RunFilter<CContrast_Brightness_Perceptual>(p, *image).applied);
        ASSERT_NE(CGenericEx::rootCause(), nullptr);
        EXPECT_EQ(CGenericEx::rootCause()->file(), "SemaroCore/Filters/CContrast_Brightness_Perceptual");
        EXPECT_EQ(CGenericEx::rootCause()->line(), c.cancelLine) << c.name;
        CGenericEx::clearExceptionStack();
    }
}

TEST(CSpecial_Contrast_Perceptual, TintWeight)
{
    // The weight is 0.0075 per unit of the ratio, so 20 gives 0.15. It does not rise steadily: it
    // still grows to 0.1575 at 21, is back at 0.15 by 21.5, and has the same value for a huge
    // ratio.
    const std::vector<std::pair<double, float>> cases = {
        {1, 0.0075f}, {2, 0.015f}, {20, 0.15f}, {21, 0.1575f}, {21.5, 0.15f}, {1e9, 0.15f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(CSpecial_Contrast_Perceptual::TintWeight(c.first), c.second) << c.first;
}

TEST(CSpecial_Contrast_Perceptual, TintsTowardTheChannelWithoutHighlights)
{
    struct Weights
    {
        // High and low weight per channel. The ratio is q = (low + 1) / (high + 1), so low 19 and
        // high 0 give 20, and the added 1 keeps a high weight of 0 from dividing by zero.
        double hr, lr, hg, lg, hb, lb;
    };
    struct Case
    {
        const char* name;
        Weights w;
        RGB tint;
        RGB pixel, expected;
    };
    // For blue, 100 * 0.85 = 85 and 85 + 255 * 0.15 = 123.25 become 85 and 123. Their mean is
    // 97.67, so the factor back to 100 is 1.0239, giving 87 and 125. In the first case the mean
    // 20.33 is itself cut to 20, so even an untinted pixel darkens.
    const std::vector<Case> cases = {
        // No channel lacks highlights: only the truncations of the mean rescaling.
        {"none", {0, 0, 0, 0, 0, 0}, {0, 0, 0}, {10, 20, 31}, {9, 19, 30}},
        // Blue: q = 20, f = 0.15; (85, 85, 123) rescaled to the mean 100.
        {"blue", {1, 10, 1, 10, 0, 19}, {0, 0, 255}, {100, 100, 100}, {87, 87, 125}},
        {"green", {1, 10, 0, 19, 1, 10}, {0, 255, 0}, {100, 100, 100}, {87, 125, 87}},
        // Every channel matches; red, tested last, wins.
        {"all three", {0, 19, 0, 10, 0, 10}, {255, 0, 0}, {100, 100, 100}, {125, 87, 87}},
    };
    for (const Case& c : cases) {
        CUserParams p;
        p.Final_Touch_Mode_Enabled = true;
        p.Contrast2Enabled = true;
        p.C_H_F_High_R = c.w.hr, p.C_H_F_Low_R = c.w.lr;
        p.C_H_F_High_G = c.w.hg, p.C_H_F_Low_G = c.w.lg;
        p.C_H_F_High_B = c.w.hb, p.C_H_F_Low_B = c.w.lb;
        auto image = MakePlane(1, 1, {c.pixel});
        CARGBPlane out(*image, "out");
        CSpecial_Contrast_Perceptual filter(&p, image.get(), &out);
        LogCapture log;
        ASSERT_TRUE(filter.Apply()) << c.name;
        EXPECT_EQ((RGB{filter.mTintR, filter.mTintG, filter.mTintB}), c.tint) << c.name;
        EXPECT_EQ(PixelAt(out, 0, 0), c.expected) << c.name;
        EXPECT_TRUE(log.hasLine("CSpecial_Contrast_Perceptual filter complete.")) << c.name;
    }
}

TEST(CSpecial_Contrast_Perceptual, DeclinesAndKeepsTheImage)
{
    auto image = LoadSamplePlane("rocket.jpg", 64);
    const std::vector<std::function<void(CUserParams&)>> cases = {
        [](CUserParams& p) { p.Contrast2Enabled = false; },
        [](CUserParams& p) { p.mAuto_Color_Enabled = true; },
        [](CUserParams& p) { p.Under_Exposed_Picture = true; },
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        CUserParams p;
        p.Contrast2Enabled = true;
        // Red gets a large ratio of low to high weight. A filter that ran would change the photo
        // even without a tint, through the cuts to integers, so an unchanged plane confirms the
        // decline.
        p.C_H_F_Low_R = 100;
        cases[i](p);
        RunResult r = RunFilter<CSpecial_Contrast_Perceptual>(p, *image);
        EXPECT_FALSE(r.applied) << i;
        EXPECT_EQ(PlaneDifference(*r.out, *image), "") << i;
    }
}

TEST(CSpecial_Contrast_Perceptual, PhotoIsTheSameAtEveryThreadCount)
{
    auto image = LoadSamplePlane("chelsea.png", 256);
    CUserParams p;
    p.Contrast2Enabled = true;
    p.C_H_F_High_R = 1, p.C_H_F_Low_R = 40; // red lacks highlights: q = 41 / 2, f = 0.15375
    p.C_H_F_High_G = 5, p.C_H_F_Low_G = 40;
    p.C_H_F_High_B = 5, p.C_H_F_Low_B = 40;
    std::unique_ptr<CARGBPlane> first;
    for (int threads : ThreadCountsToCompare())
        WithThreads(threads, [&] {
            RunResult r = RunFilter<CSpecial_Contrast_Perceptual>(p, *image);
            ASSERT_TRUE(r.applied);
            // The first thread count supplies the plane that the later ones must match. It has to
            // differ from the photo, or a filter that does nothing would pass.
            if (!first) {
                EXPECT_NE(PlaneDifference(*r.out, *image), "");
                first = std::move(r.out);
            } else {
                EXPECT_EQ(PlaneDifference(*r.out, *first), "") << threads << " threads";
            }
        });

    // The blend toward the tint, the mean restore and the overflow rule
    // written out per pixel.
    CARGBPlane in(*image, "in"), out(*image, "out");
    CUserParams q0 = p;
    CSpecial_Contrast_Perceptual filter(&q0, &in, &out);
    ASSERT_TRUE(filter.PreApply());
    EXPECT_EQ((RGB{filter.mTintR, filter.mTintG, filter.mTintB}), (RGB{255, 0, 0}));
    const float f = filter.mTintWeight, keep = filter.mPixelWeight;
    EXPECT_EQ(f, CSpecial_Contrast_Perceptual::TintWeight(41.0 / 2));
    auto expected = MakePlaneFrom(image->mWidth, image->mHeight, [&](int x, int y) {
        const RGB q = PixelAt(*image, x, y);
        // The original mean is cut to an integer while m1 below keeps its fraction; the reference
        // needs the same uneven treatment to match exactly.
        const int m = static_cast<int>(static_cast<float>(q.r + q.g + q.b) / 3.0f);
        const int c1[3] = {static_cast<int>(q.r * keep + 255 * f), static_cast<int>(q.g * keep + 0 * f),
                           static_cast<int>(q.b * keep + 0 * f)};
        const float m1 = static_cast<float>(c1[0] + c1[1] + c1[2]) / 3.0f;
        // A black blend would divide by zero, so the factor falls back to 1. With the red tint
        // c1[0] is at least 39, so this photo does not reach that case.
        const float k = m1 > 0 ? m / m1 : 1.0f;
        int c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = static_cast<int>(c1[i] * k);
        const int largest = std::max(c[0], std::max(c[1], c[2]));
        // Restoring the mean can push the tinted channel past 255. A white pixel gives about 284,
        // 240, 240; all three are scaled by 254 / 284, so red lands near 254 and the others at
        // 214. Scaling them together keeps their proportions, which clamping red alone would not.
        if (largest > 255)
            for (int& v : c)
                v = static_cast<int>(static_cast<double>(v) * static_cast<double>(254.0f / static_cast<float>(largest)));
        return RGB{c[0], c[1], c[2]};
    });
    EXPECT_EQ(PlaneDifference(*first, *expected), "");
}
