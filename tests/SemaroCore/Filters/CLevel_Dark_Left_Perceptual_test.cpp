/*
 * Pins down what the dark-side level filter does to a picture, partly with pixels worked out by
 * hand and partly against a reference law in plain arithmetic. Each test fills a parameter record
 * with NormalParams or TouchParams, lets RunDark filter a copy of a plane and then looks at the
 * returned flag, the planes, the log or the recorded error. Final touch also blends with an
 * original plane, which the tests provide by keeping a CARGBPlaneProxyDirect in scope during the
 * run. The exception stack is shared between tests, so those that provoke an error clear it before
 * and after.
 */
#include "LogCapture.h"
#include "PlaneFixture.h"

#include "Library/Utility/CARGBPlaneProxyDirect.h"
#include "SemaroCore/Filters/CLevel_Dark_Left_Perceptual.h"
#include "Utility/CARGBPlane.h"
#include "Utility/CGenericEx.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// What one run leaves behind. The planes are owned here because the filter gets only raw pointers,
// and the tests still compare both planes after the filter is gone.
struct Result
{
    bool applied;
    std::unique_ptr<CARGBPlane> input, output;
};

// Runs the filter on a copy of image; the output starts as the input, as
// after a hand-over.
Result RunDark(CUserParams& params, const CARGBPlane& image)
{
    // Input and output are separate copies, so a test can tell a changed input from a changed
    // output, and an output equal to the image means that the run altered nothing.
    Result r{false, std::make_unique<CARGBPlane>(image, "in"), std::make_unique<CARGBPlane>(image, "out")};
    CLevel_Dark_Left_Perceptual filter(&params, r.input.get(), r.output.get());
    r.applied = filter.Apply();
    return r;
}

// Record for the slider mode. The level that enters the law is strength x slider / 1000, so
// strength 40 at slider 900 gives 36. The mean decides which pixels get the sech weight.
CUserParams NormalParams(float slider, float strength, float mean)
{
    CUserParams p;
    p.PerceptualDarkEnabled = true;
    p.PerceptualDark = slider;
    p.m_L_H_L_F = strength;
    p.m_OriginalLuma = mean;
    return p;
}

// Leaves switches, strengths and values of the channels at their defaults. The caller sets both
// strength and value of a step, since its level is their product / 1000.
CUserParams TouchParams(float mean)
{
    CUserParams p;
    p.Final_Touch_Mode_Enabled = true;
    p.m_OriginalLuma = mean;
    return p;
}

double ReferenceWeight(float mean, float lum)
{
    return (1.0 / std::cosh(static_cast<double>((mean - lum) / 70.0f)) - 0.32) / 0.6782;
}

// Shifts dark values most and leaves 255 alone: 100 with a = 40 gives 100 - 40 x 0.608 = 75.7, cut
// to 75. Only the lower end needs a clamp, because a negative a down to -255 raises v towards 255
// but not past it.
int Darken(int v, double a)
{
    return static_cast<int>(std::max(0.0, v - a * (1.0 - v / 255.0)));
}

// The laws written out pixel by pixel, without tables.
RGB ReferenceNormal(const CUserParams& p, RGB in)
{
    const float lum = static_cast<float>((in.r + in.g + in.b) / 3.0);
    // The weight stays 1 for pixels brighter than the mean while the slider is below 900, and for
    // every pixel at exactly 900, where neither branch is taken. Above 900 it depends on the
    // slider alone: 950 gives 1.25 and 1000 gives 1.5.
    double w = 1.0;
    if (lum <= p.m_OriginalLuma && p.PerceptualDark < 900)
        w = ReferenceWeight(p.m_OriginalLuma, lum);
    else if (p.PerceptualDark > 900)
        w = 1 + (p.PerceptualDark - 900) / 200;
    const double a = w * (p.m_L_H_L_F * p.PerceptualDark / 1000);
    return {Darken(in.r, a), Darken(in.g, a), Darken(in.b, a)};
}

// Darkens by the common RGB level, then by the channel's own level, then averages with the
// original. The fraction is dropped after each of the three steps: 100 with RGB 20 and red 40 goes
// to 87, 60 and (60 + 100) / 2 = 80. The weight comes once from the input pixel, not from the
// darkened values.
RGB ReferenceTouch(const CUserParams& p, RGB in, RGB original)
{
    const float lum = static_cast<float>((in.r + in.g + in.b) / 3.0);
    const double w = lum <= p.m_OriginalLuma ? ReferenceWeight(p.m_OriginalLuma, lum) : 1.0;
    const float rgb = p.m_L_H_L_F_RGB * p.mPerceptual_Touch_Dark_Value_RGB / 1000;
    // The channels' own levels carry a fixed factor: strength 150 and value 700 for green give 105
    // x 0.6 = 63. The switches are not read here, so a channel that should stay out needs a level
    // of 0.
    const float levels[3] = {static_cast<float>(p.m_L_H_L_F_R * p.mPerceptual_Touch_Dark_Value_R / 1000 * 0.8),
                             static_cast<float>(p.m_L_H_L_F_G * p.mPerceptual_Touch_Dark_Value_G / 1000 * 0.6),
                             static_cast<float>(p.m_L_H_L_F_B * p.mPerceptual_Touch_Dark_Value_B / 1000 * 0.6)};
    int v[3] = {in.r, in.g, in.b};
    const int o[3] = {original.r, original.g, original.b};
    for (int c = 0; c < 3; ++c) {
        if (rgb != 0)
            v[c] = Darken(v[c], w * rgb);
        if (levels[c] != 0)
            v[c] = Darken(v[c], w * levels[c]);
        v[c] = static_cast<int>((v[c] + o[c]) * 0.5);
    }
    return {v[0], v[1], v[2]};
}

// Every channel sum 0 ... 765 in each column's sum, split over the three
// channels differently in each of eight rows.
std::unique_ptr<CARGBPlane> EverySumPlane()
{
    // The column number is the sum. Blue first takes y / 14 of it, at most half, then red and
    // green fill up to 255 and blue gets the remainder. Sum 300 in row 7 splits into 150, 0 and
    // 150 and, as an odd row, is stored as (0, 150, 150).
    return MakePlaneFrom(766, 8, [](int sum, int y) {
        int b = std::min(255, sum * y / 14);
        const int rest = sum - b;
        const int r = std::min(255, rest);
        const int g = std::min(255, rest - r);
        b += rest - r - g;
        return y % 2 ? RGB{g, b, r} : RGB{r, g, b};
    });
}

} // namespace

// Pixels far below the mean (10, 60, 30), below it and above it: from
// slider 900 on no pixel is spared, at 950 every weight is 1.25.
TEST(CLevel_Dark_Left_Perceptual, SliderFromNineHundredSetsOneWeightForAllPixels)
{
    struct Case
    {
        float slider;
        std::vector<RGB> expected;
    };
    // Green 60 at slider 900 gives 60 - 36 x 0.765 = 32.5, cut to 32. The channels 10 and 30 fall
    // below zero and end at the clamp.
    const std::vector<Case> cases = {
        {900, {{0, 32, 0}, {78, 78, 78}, {192, 192, 192}}},  // level 36, w = 1
        {950, {{0, 23, 0}, {71, 71, 71}, {189, 189, 189}}},  // level 38, w = 1.25
    };
    // The second row is filler: the filter leaves the last row alone, so the pixels under test
    // have to sit in the first.
    const auto image = MakePlane(3, 2, {{10, 60, 30}, {100, 100, 100}, {200, 200, 200}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slider);
        CUserParams p = NormalParams(c.slider, 40, 128);
        const Result r = RunDark(p, *image);
        ASSERT_TRUE(r.applied);
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(PixelAt(*r.output, x, 0), c.expected[x]) << "x = " << x;
    }
}

// A pixel 140 levels below the mean gets a negative sech weight and is
// lightened slightly, 60 -> 62, while the bottom row stays as it was.
TEST(CLevel_Dark_Left_Perceptual, FarBelowTheMeanTheShiftLightensAndTheLastRowIsKept)
{
    // The level is 50 x 800 / 1000 = 40, and the weight -0.08 turns it into a = -3.2: 60 + 3.2 x
    // 0.765 = 62.4, cut to 62.
    CUserParams p = NormalParams(800, 50, 200);
    const auto image = MakeFlatPlane(4, 3, {60, 60, 60});
    const Result r = RunDark(p, *image);
    ASSERT_TRUE(r.applied);
    EXPECT_EQ(PixelAt(*r.output, 3, 1), (RGB{62, 62, 62}));
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(PixelAt(*r.output, x, 2), (RGB{60, 60, 60}));
}

TEST(CLevel_Dark_Left_Perceptual, BothModesMatchThePlainLawForEveryChannelSum)
{
    const auto image = EverySumPlane();
    // The original is the image mirrored left to right. Column x meets the sum 765 - x, which
    // never equals x, so a blend that used the input in place of the original would show.
    const auto original = MakePlaneFrom(766, 8, [&](int x, int y) { return PixelAt(*image, 765 - x, y); });
    // The proxy is not handed to RunDark, yet the final-touch case relies on it for the original,
    // so it has to exist before the runs and outlive them.
    CARGBPlaneProxyDirect proxy(*original);
    struct Case
    {
        const char* name;
        CUserParams params;
    };
    std::vector<Case> cases = {{"slider 800", NormalParams(800, 70, 128)},
                               {"slider 900", NormalParams(900, 70, 128)},
                               {"slider 1000", NormalParams(1000, 70, 128)},
                               {"final touch", TouchParams(128)}};
    // Both levels come to 63: 90 x 700 / 1000 for RGB, and 150 x 700 / 1000 x 0.6 for green. The
    // reference points into the vector and holds only while no case is added.
    CUserParams& t = cases.back().params;
    t.mPerceptual_Touch_Dark_RGB_Enabled = t.mPerceptual_Touch_Dark_G_Enabled = true;
    t.m_L_H_L_F_RGB = 90;
    t.m_L_H_L_F_G = 150;
    t.mPerceptual_Touch_Dark_Value_RGB = t.mPerceptual_Touch_Dark_Value_G = 700;
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool touch = c.params.Final_Touch_Mode_Enabled;
        // The law is checked anew at each thread count, so an error that needs several threads is
        // reported with its coordinates.
        for (int threads : ThreadCountsToCompare()) {
            Result r;
            WithThreads(threads, [&] { r = RunDark(c.params, *image); });
            ASSERT_TRUE(r.applied);
            for (int y = 0; y < 7; ++y)  // the last row is not processed
                for (int x = 0; x < 766; ++x) {
                    const RGB in = PixelAt(*image, x, y);
                    const RGB want = touch ? ReferenceTouch(c.params, in, PixelAt(*original, x, y))
                                           : ReferenceNormal(c.params, in);
                    ASSERT_EQ(PixelAt(*r.output, x, y), want) << "x = " << x << ", y = " << y << ", " << threads
                                                               << " threads";
                }
        }
    }
}

// Grey 100 against an original of (100, 120, 100): the RGB step, then the
// channel's own step, then half-and-half with the original.
TEST(CLevel_Dark_Left_Perceptual, FinalTouchShiftsPerChannelAndBlendsWithTheOriginal)
{
    struct Case
    {
        const char* name;
        float mean, rgbStrength, redStrength;
        RGB expected;
    };
    // In the first two cases 100 lies above the mean of 50, so w = 1. In the third it equals the
    // mean and takes the peak of the bell: 100 - 115.3 x 0.608 = 29.9. Green has no level of its
    // own, so in the first case the blend alone moves it, to (100 + 120) / 2 = 110.
    const std::vector<Case> cases = {
        // w = 1 above the mean; level R = 50 x 1000 / 1000 x 0.8 = 40.
        {"red 100 -> 75, (75 + 100) / 2", 50, 0, 50, {87, 110, 100}},
        {"100 -> 87 by RGB 20, red -> 60", 50, 20, 50, {80, 103, 93}},
        // At the mean w = 1.0027: 100 -> 29 (w = 1 would give 30).
        {"at the mean, RGB 115", 100, 115, 0, {64, 74, 64}},
    };
    const auto original = MakeFlatPlane(2, 2, {100, 120, 100});
    const auto image = MakeFlatPlane(2, 2, {100, 100, 100});
    CARGBPlaneProxyDirect proxy(*original);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUserParams p = TouchParams(c.mean);
        // Only the red switch is set, yet the second and third cases expect the RGB step as well:
        // here it follows from its level, not from a switch of its own.
        p.mPerceptual_Touch_Dark_R_Enabled = true;
        p.m_L_H_L_F_R = c.redStrength;
        p.mPerceptual_Touch_Dark_Value_R = 1000;
        p.m_L_H_L_F_RGB = c.rgbStrength;
        p.mPerceptual_Touch_Dark_Value_RGB = 1000;
        const Result r = RunDark(p, *image);
        ASSERT_TRUE(r.applied);
        EXPECT_EQ(PixelAt(*r.output, 0, 0), c.expected);
        EXPECT_EQ(PixelAt(*r.output, 1, 1), (RGB{100, 100, 100}));  // bottom row
    }
}

// The blend reads the original at each pixel: one of another size must
// fail the step, not read past its end.
TEST(CLevel_Dark_Left_Perceptual, FinalTouchWithoutAMatchingOriginalFailsUntouched)
{
    // One column wider than the image and equally high, so the width alone is the mismatch.
    const auto original = MakeFlatPlane(3, 2, {100, 100, 100});
    const auto image = MakeFlatPlane(2, 2, {100, 100, 100});
    CARGBPlaneProxyDirect proxy(*original);
    CUserParams p = TouchParams(50);
    p.mPerceptual_Touch_Dark_R_Enabled = true;
    p.m_L_H_L_F_R = 50;
    p.mPerceptual_Touch_Dark_Value_R = 1000;
    CGenericEx::clearExceptionStack();
    const Result r = RunDark(p, *image);
    EXPECT_FALSE(r.applied);
    EXPECT_EQ(PlaneDifference(*r.output, *image), "");
    EXPECT_EQ(PlaneDifference(*r.input, *image), "");
    CGenericEx::clearExceptionStack();
}

// The starting record would be applied as it stands, so the change made by each case is what
// causes the refusal. A refusal has to return false and leave both planes as they were.
TEST(CLevel_Dark_Left_Perceptual, DeclinesWhenTheSwitchesSaySo)
{
    struct Case
    {
        const char* name;
        std::function<void(CUserParams&)> set;
    };
    const std::vector<Case> cases = {
        {"no slider", [](CUserParams& p) { p.PerceptualDarkEnabled = false; }},
        {"absolute dark slider", [](CUserParams& p) { p.mAbsolute_Dark_Enabled = true; }},
        {"absolute dark touch", [](CUserParams& p) {
             p.Final_Touch_Mode_Enabled = true;
             // With a perceptual channel switched on as well, an empty touch mode cannot be the
             // reason for declining; the absolute blue switch is.
             p.mPerceptual_Touch_Dark_G_Enabled = true;
             p.mDark_Touch_B_Enabled = true;
         }},
    };
    const auto image = MakeFlatPlane(3, 3, {90, 100, 110});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUserParams p = NormalParams(800, 60, 128);
        c.set(p);
        const Result r = RunDark(p, *image);
        EXPECT_FALSE(r.applied);
        EXPECT_EQ(PlaneDifference(*r.output, *image), "");
        EXPECT_EQ(PlaneDifference(*r.input, *image), "");
    }
}

// A strength that is not a finite number shifts nothing; in final touch
// the blend with an identical original then gives the input back.
TEST(CLevel_Dark_Left_Perceptual, NonNumbersInTheRecordShiftNothing)
{
    // Let through, such a level would reach the conversion to int, which C++ leaves undefined for
    // NaN and infinity, or would drive channels to the clamp.
    const float nan = std::nanf(""), inf = HUGE_VALF;
    const auto image = MakePlaneFrom(8, 3, [](int x, int y) { return RGB{30 * x, 255 - 30 * x, 100 + y}; });
    CARGBPlaneProxyDirect proxy(*image);
    for (float bad : {nan, inf, -inf}) {
        for (bool touch : {false, true}) {
            SCOPED_TRACE(testing::Message() << bad << (touch ? " final touch" : " normal"));
            CUserParams p = NormalParams(800, bad, 128);
            if (touch) {
                // Replaces the whole record, so nothing set for normal mode is carried into the
                // touch pass.
                p = TouchParams(128);
                p.mPerceptual_Touch_Dark_RGB_Enabled = true;
                p.m_L_H_L_F_RGB = p.m_L_H_L_F_R = bad;
                p.mPerceptual_Touch_Dark_Value_RGB = p.mPerceptual_Touch_Dark_Value_R = 500;
            }
            const Result r = RunDark(p, *image);
            ASSERT_TRUE(r.applied);
            EXPECT_EQ(PlaneDifference(*r.output, *image), "");
        }
    }
}

TEST(CLevel_Dark_Left_Perceptual, LogsTheConditionLinesOfNormalMode)
{
    LogCapture log(4);
    CUserParams p = NormalParams(800, 60, 128);
    const auto image = MakeFlatPlane(2, 2, {90, 100, 110});
    const Result r = RunDark(p, *image);
    ASSERT_TRUE(r.applied);
    // The expected line can be built only after the run, when the plane addresses are known. They
    // are still valid because Result moves the owning pointers, not the planes.
    char start[160];
    std::snprintf(start, sizeof start,
                  "Applying CLevel_Dark_Left_Perceptual filter from plane at 0x" SEMARO_PTR_FMT
                  " to plane at 0x" SEMARO_PTR_FMT "...",
                  SemaroPtr(r.input.get()), SemaroPtr(r.output.get()));
    for (const std::string& line : std::vector<std::string>{start, "!Final_Touch_Mode_Enabled 000 1.", "CLevel_Dark_Left_Perceptual 1st Condition matched.",
                             "Final_Touch_Mode_Enabled 0", "Perceptual_Touch_Tone_Dark_Enabled  0", " Normal_Picture1",
                             " !Touch_Tone_Dark_Enabled 1", "CLevel_Dark_Left_Perceptual Filter complete."})
        EXPECT_TRUE(log.hasLine(line)) << line;
}

TEST(CLevel_Dark_Left_Perceptual, CancelNamesTheRowSourceInBothModes)
{
    const auto image = MakeFlatPlane(4, 4, {90, 100, 110});
    CARGBPlaneProxyDirect proxy(*image);
    for (bool touch : {false, true}) {
        SCOPED_TRACE(touch);
        CUserParams p = NormalParams(800, 60, 128);
        if (touch) {
            p = TouchParams(128);
            p.mPerceptual_Touch_Dark_RGB_Enabled = true;
            p.m_L_H_L_F_RGB = 60;
            p.mPerceptual_Touch_Dark_Value_RGB = 500;
        }
        // Cancelling before the run starts makes the outcome independent of timing.
        p.mUserCanceled = true;
        CGenericEx::clearExceptionStack();
        const Result r = RunDark(p, *image);
        EXPECT_FALSE(r.applied);
        ASSERT_NE(CGenericEx::rootCause(), nullptr);
        EXPECT_EQ(CGenericEx::rootCause()->message(), "User canceled.");
        EXPECT_EQ(CGenericEx::rootCause()->file(), "SemaroCore/Filters/CLevel_Dark_Left_Perceptual");
        EXPECT_EQ(CGenericEx::rootCause()->line(), 94);
        // Only the input is promised to be intact after a cancel; the test makes no demand on the
        // output.
        EXPECT_EQ(PlaneDifference(*r.input, *image), "");
        CGenericEx::clearExceptionStack();
    }
}

TEST(CLevel_Dark_Left_Perceptual, SameResultForEveryThreadCount)
{
    const auto photo = LoadSamplePlane("coffee.png", 256);
    // An original unlike the input shows where the blend reads it.
    const auto original = MakePlaneFrom(photo->mWidth, photo->mHeight, [&](int x, int y) {
        const RGB q = PixelAt(*photo, photo->mWidth - 1 - x, y);
        return RGB{255 - q.r, q.b, q.g};
    });
    CARGBPlaneProxyDirect proxy(*original);
    for (bool touch : {false, true}) {
        SCOPED_TRACE(touch);
        CUserParams p = NormalParams(800, 80, 110);
        if (touch) {
            p = TouchParams(110);
            p.mPerceptual_Touch_Dark_RGB_Enabled = p.mPerceptual_Touch_Dark_B_Enabled = true;
            p.m_L_H_L_F_RGB = 120;
            p.m_L_H_L_F_B = 90;
            p.mPerceptual_Touch_Dark_Value_RGB = p.mPerceptual_Touch_Dark_Value_B = 700;
        }
        // The first thread count supplies the reference and the later ones are compared with it,
        // so this test finds differences between thread counts, not errors common to all of them.
        std::unique_ptr<CARGBPlane> reference;
        for (int threads : ThreadCountsToCompare()) {
            WithThreads(threads, [&] {
                Result r = RunDark(p, *photo);
                ASSERT_TRUE(r.applied);
                if (!reference)
                    reference = std::move(r.output);
                else
                    EXPECT_EQ(PlaneDifference(*r.output, *reference), "") << threads << " threads";
            });
        }
        // Guards against an empty success: a filter that did nothing would also agree with itself
        // at every thread count.
        EXPECT_NE(PlaneDifference(*reference, *photo), "");
    }
}
