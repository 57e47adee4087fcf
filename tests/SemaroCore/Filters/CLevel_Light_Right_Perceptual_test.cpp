/*
 * Checks the light-side level filter on hand-worked pixels and against a reference law that must
 * match exactly. NormalParams leads to the slider path and TouchParams to a path with two lifting
 * stages; RunLight applies either to a copy of a plane and hands back the flag and both planes.
 * Apply may return true and still leave the picture unchanged, so flag and pixels are checked
 * separately. The cancel test reads the shared exception stack and clears it around each run.
 */
#include "LogCapture.h"
#include "PlaneFixture.h"

#include "SemaroCore/Filters/CLevel_Light_Right_Perceptual.h"
#include "Utility/CARGBPlane.h"
#include "Utility/CGenericEx.h"
#include "params/CUserParams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace {

// Keeps both planes alive after the filter, which only borrows them, has been destroyed.
struct Result
{
    bool applied;
    std::unique_ptr<CARGBPlane> input, output;
};

// Runs the filter on a copy of image; the output starts as the input, as
// after a hand-over.
Result RunLight(CUserParams& params, const CARGBPlane& image)
{
    Result r{false, std::make_unique<CARGBPlane>(image, "in"), std::make_unique<CARGBPlane>(image, "out")};
    CLevel_Light_Right_Perceptual filter(&params, r.input.get(), r.output.get());
    r.applied = filter.Apply();
    return r;
}

// Record for the slider path, with the level strength x slider / 1000: 80 at slider 500 gives 40.
// Pixels at or above the mean get the sech weight, as long as the slider is below 900.
CUserParams NormalParams(float slider, float strength, float mean)
{
    CUserParams p;
    p.PerceptualLightEnabled = true;
    p.PerceptualLight = slider;
    p.m_R_L_L_F = strength;
    p.m_OriginalLuma = mean;
    return p;
}

// Touch levels RGB = rgb, R = red (strength x 500 / 1000), G and B 0.
CUserParams TouchParams(float mean, float rgb, float red)
{
    // No slider is set here. The strengths are doubled because the value 500 halves them again, so
    // the arguments are the levels themselves: red 40 is stored as 80, and 80 x 500 / 1000 = 40.
    CUserParams p;
    p.m_OriginalLuma = mean;
    p.mPerceptual_Touch_Light_R_Enabled = true;
    p.m_R_L_L_F = 2 * rgb;
    p.m_R_L_L_F_R = 2 * red;
    p.mPerceptual_Touch_Light_Value_RGB = p.mPerceptual_Touch_Light_Value_R = 500;
    return p;
}

// Sech bell around the mean, 1.0027 at its peak and below 0 far out. The width sets the reach:
// with 70 the sign changes about 126 levels from the mean, with 120 about 217. The quotient is
// taken in float, and exact comparison makes that rounding matter.
double ReferenceWeight(float mean, float lum, int width)
{
    return (1.0 / std::cosh(static_cast<double>((mean - lum) / static_cast<float>(width))) - 0.32) / 0.6782;
}

// The factor reduces to v / 255, so black stays black and bright values gain most: 200 with a = 40
// gives 200 + 40 x 0.784 = 231.4. The result keeps its fraction, because the touch path feeds it
// into a second stage; the callers cut it to int. A negative a darkens, and down to -255 it cannot
// push the value below 0.
double Lift(double v, double a)
{
    return std::min(255.0, v + a * (1.0 - (255.0 - v) / 255.0));
}

// The laws written out pixel by pixel, without tables.
RGB ReferenceNormal(const CUserParams& p, RGB in)
{
    const float lum = static_cast<float>((in.b + in.g + in.r) / 3.0);
    // Stays 1 for pixels below the mean under slider 900 and for every pixel at exactly 900.
    // Beyond that the slider alone sets it, 950 giving 1 + 50 / 200 = 1.25.
    double w = 1.0;
    if (lum >= p.m_OriginalLuma && p.PerceptualLight < 900)
        w = ReferenceWeight(p.m_OriginalLuma, lum, 70);
    else if (p.PerceptualLight > 900)
        w = 1 + (p.PerceptualLight - 900) / 200;
    const double a = w * (p.m_R_L_L_F * p.PerceptualLight / 1000);
    return {static_cast<int>(Lift(in.r, a)), static_cast<int>(Lift(in.g, a)), static_cast<int>(Lift(in.b, a))};
}

// Lifts by the common RGB level and then by the channel's own, both times with the weight of the
// input pixel. Stage 1 is rounded to float but not cut to int, and that shows: 100 -> 107.84 ->
// 124.8 gives 124, whereas starting stage 2 from 107 would give 123.
RGB ReferenceTouch(const CUserParams& p, RGB in)
{
    const float lum = static_cast<float>((in.b + in.g + in.r) / 3.0);
    const double w = lum >= p.m_OriginalLuma ? ReferenceWeight(p.m_OriginalLuma, lum, 120) : 1.0;
    const float a = static_cast<float>(w * (p.m_R_L_L_F * p.mPerceptual_Touch_Light_Value_RGB / 1000));
    auto channel = [&](int v, float strength, float value) {
        const float stage1 = static_cast<float>(Lift(v, a));
        return static_cast<int>(Lift(stage1, w * (strength * value / 1000)));
    };
    return {channel(in.r, p.m_R_L_L_F_R, p.mPerceptual_Touch_Light_Value_R),
            channel(in.g, p.m_R_L_L_F_G, p.mPerceptual_Touch_Light_Value_G),
            channel(in.b, p.m_R_L_L_F_B, p.mPerceptual_Touch_Light_Value_B)};
}

// Every channel sum 0 ... 765 in each column's sum, split over the three
// channels differently in each of eight rows.
std::unique_ptr<CARGBPlane> EverySumPlane()
{
    // Blue takes at most half of the sum first, so rest cannot be negative, and finally gets what
    // red and green cannot hold. Sum 700 in row 1: blue 50, red 255, green 255, then blue 50 + 140
    // = 190.
    return MakePlaneFrom(766, 8, [](int sum, int y) {
        int b = std::min(255, sum * y / 14);
        const int rest = sum - b;
        const int r = std::min(255, rest);
        const int g = std::min(255, rest - r);
        b += rest - r - g;
        return y % 2 ? RGB{g, b, r} : RGB{r, g, b};
    });
}

// Counts lines whatever value follows the prefix. Searching with rfind from position 0 can match
// only at the very start of a line.
int LinesStartingWith(const LogCapture& log, const std::string& prefix)
{
    const auto lines = log.trimmedLines();
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

} // namespace

// Pixels below the mean, (10, 60, 30) and (100, 100, 100), and one far
// above it, (200, 200, 200), which the sech weight would darken.
TEST(CLevel_Light_Right_Perceptual, NormalModeLiftsByWeightTimesLevel)
{
    struct Case
    {
        const char* name;
        float slider, strength, mean;
        std::vector<RGB> expected;
    };
    // In the last case the level is 40. Grey 100 is 40 above the mean: 100 + 0.79 x 40 x 100 / 255
    // = 112.4. Grey 200 is 140 above, where w = -0.08 gives 200 - 3.2 x 0.784 = 197.5. Pixel (10,
    // 60, 30) averages 33, below the mean of 60, and keeps w = 1.
    const std::vector<Case> cases = {
        {"w = 1 below the mean, level 40: 200 -> 231", 500, 80, 250, {{11, 69, 34}, {115, 115, 115}, {231, 231, 231}}},
        {"slider 900: w = 1 everywhere", 900, 40, 60, {{11, 68, 34}, {114, 114, 114}, {228, 228, 228}}},
        {"slider 950: w = 1.25 everywhere", 950, 40, 60, {{11, 71, 35}, {118, 118, 118}, {237, 237, 237}}},
        // 40 above the mean w = 0.79; 140 above it w < 0 darkens.
        {"sech weight above the mean", 800, 50, 60, {{11, 69, 34}, {112, 112, 112}, {197, 197, 197}}},
    };
    // A single row is enough here, since this filter processes the last row too.
    const auto image = MakePlane(3, 1, {{10, 60, 30}, {100, 100, 100}, {200, 200, 200}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUserParams p = NormalParams(c.slider, c.strength, c.mean);
        const Result r = RunLight(p, *image);
        ASSERT_TRUE(r.applied);
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(PixelAt(*r.output, x, 0), c.expected[x]) << "x = " << x;
    }
}

// In touch mode with w = 1 (below the mean): red 100 -> 107.84 (RGB 20)
// -> 124 (R 40); a level of 0 leaves its stage as it is.
TEST(CLevel_Light_Right_Perceptual, TouchModeLiftsInTwoStages)
{
    struct Case
    {
        float rgb, red;
        int value;
        RGB expected;
    };
    // Green and blue have no level of their own and show stage 1 alone: 107.84 is cut to 107. In
    // the last case stage 2 multiplies by 1 + 51 / 255 = 1.2, which puts the exact result on 104,
    // so the float rounding of stage 1 decides between 103 and 104.
    const std::vector<Case> cases = {
        {20, 40, 100, {124, 107, 107}},
        {0, 40, 100, {115, 100, 100}},
        {0, 0, 100, {100, 100, 100}},
        // Stage 1 is kept in single precision: 86.666664 -> 103 (104 in double).
        {5, 51, 85, {103, 86, 86}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "RGB " << c.rgb << ", R " << c.red);
        const auto image = MakeFlatPlane(2, 2, {c.value, c.value, c.value});
        CUserParams p = TouchParams(200, c.rgb, c.red);
        const Result r = RunLight(p, *image);
        ASSERT_TRUE(r.applied);
        EXPECT_EQ(PixelAt(*r.output, 1, 1), c.expected);
    }
}

TEST(CLevel_Light_Right_Perceptual, BothModesMatchThePlainLawForEveryChannelSum)
{
    const auto image = EverySumPlane();
    for (bool touch : {false, true}) {
        SCOPED_TRACE(touch);
        // The normal level is 90 x 700 / 1000 = 63. In touch mode the levels are RGB 30, red 45,
        // blue 60 x 800 / 1000 = 48 and green 0, so the three channels need different second
        // stages.
        CUserParams p = NormalParams(700, 90, 128);
        if (touch) {
            p = TouchParams(128, 30, 45);
            p.m_R_L_L_F_B = 60;
            p.mPerceptual_Touch_Light_Value_B = 800;
        }
        for (int threads : ThreadCountsToCompare()) {
            Result r;
            WithThreads(threads, [&] { r = RunLight(p, *image); });
            ASSERT_TRUE(r.applied);
            // All eight rows count, the last one included.
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 766; ++x) {
                    const RGB in = PixelAt(*image, x, y);
                    ASSERT_EQ(PixelAt(*r.output, x, y), touch ? ReferenceTouch(p, in) : ReferenceNormal(p, in))
                        << "x = " << x << ", y = " << y << ", " << threads << " threads";
                }
        }
    }
}

TEST(CLevel_Light_Right_Perceptual, SwitchesThatDeclineOrChangeNothing)
{
    struct Case
    {
        const char* name;
        bool applied;
        std::function<void(CUserParams&)> set;
    };
    // Only the first case is a refusal with false. The others return true although the picture
    // stays as it is, so a caller cannot take true as a sign that pixels changed.
    const std::vector<Case> cases = {
        {"no slider, no touch", false, [](CUserParams& p) { p.mPerceptual_Touch_Light_R_Enabled = false; }},
        {"slider and touch", true, [](CUserParams& p) { p.PerceptualLightEnabled = true; }},
        {"absolute light touch", true, [](CUserParams& p) { p.mLight_Touch_G_Enabled = true; }},
        {"not a normal picture", true, [](CUserParams& p) { p.Normal_Picture = false; }},
        {"slider with an absolute level", true, [](CUserParams& p) {
             p.mPerceptual_Touch_Light_R_Enabled = false;
             p.PerceptualLightEnabled = true;
             p.PerceptualLight = 800;
             // The slider path has a real level to apply, 80 x 800 / 1000 = 64, since the strength
             // comes from TouchParams. The unchanged picture is therefore due to the absolute
             // switch.
             p.mAbsolute_Middle_Enabled = true;
         }},
    };
    const auto image = MakeFlatPlane(3, 3, {90, 100, 110});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a further change this record would lift the picture: the pixel average of 100 is
        // below the mean, so w = 1 with levels of 40.
        CUserParams p = TouchParams(128, 40, 40);
        c.set(p);
        const Result r = RunLight(p, *image);
        EXPECT_EQ(r.applied, c.applied);
        EXPECT_EQ(PlaneDifference(*r.output, *image), "");
        EXPECT_EQ(PlaneDifference(*r.input, *image), "");
    }
}

TEST(CLevel_Light_Right_Perceptual, NonNumbersInTheRecordLiftNothing)
{
    const float nan = std::nanf(""), inf = HUGE_VALF;
    const auto image = MakePlaneFrom(8, 3, [](int x, int y) { return RGB{30 * x, 255 - 30 * x, 100 + y}; });
    for (float bad : {nan, inf, -inf}) {
        for (bool touch : {false, true}) {
            SCOPED_TRACE(testing::Message() << bad << (touch ? " touch" : " normal"));
            CUserParams p = NormalParams(800, bad, 128);
            if (touch) {
                // Starts from zero levels so that the bad strengths set next are the only ones
                // that could move a pixel. This path needs no original plane, unlike a blend.
                p = TouchParams(128, 0, 0);
                p.m_R_L_L_F = p.m_R_L_L_F_R = bad;
            }
            const Result r = RunLight(p, *image);
            ASSERT_TRUE(r.applied);
            EXPECT_EQ(PlaneDifference(*r.output, *image), "");
        }
    }
}

// The touch flags alone choose the touch path, whatever the mode flag says.
TEST(CLevel_Light_Right_Perceptual, TouchPathLogsItsFirstPixelOnceInAnyMode)
{
    const auto image = MakeFlatPlane(16, 64, {100, 100, 100});
    for (bool finalTouch : {false, true}) {
        SCOPED_TRACE(finalTouch);
        // A fresh capture in each pass keeps the counts below to one run. It has to exist before
        // the filter starts logging.
        LogCapture log(4);
        CUserParams p = TouchParams(200, 20, 40);
        p.Final_Touch_Mode_Enabled = finalTouch;
        const Result r = RunLight(p, *image);
        ASSERT_TRUE(r.applied);
        EXPECT_EQ(PixelAt(*r.output, 3, 3), (RGB{124, 107, 107}));
        EXPECT_TRUE(log.hasLine(finalTouch ? "!Final_Touch_Mode_Enabled  0." : "!Final_Touch_Mode_Enabled  1."));
        EXPECT_TRUE(log.hasLine("Perceptual_Touch_Tone_Light_Enabled 1st Condition matched."));
        EXPECT_TRUE(log.hasLine(" Perceptual_Touch_Light_Value_R : 500.000000"));
        // The prefix count rules out a second line with another value, and the exact counts after
        // it fix the values: average 100 is below the mean of 200, so the factor is 1. One line
        // for 16 x 64 pixels shows that the values are not logged per pixel.
        EXPECT_EQ(LinesStartingWith(log, "Correction_factor: "), 1);
        EXPECT_EQ(log.count("Correction_factor: 1.000000"), 1);
        EXPECT_EQ(log.count("ave: 100.000000"), 1);
        EXPECT_EQ(log.count("Mean_H: 200.000000"), 1);
    }
}

TEST(CLevel_Light_Right_Perceptual, CancelNamesTheRowSourceOfEachMode)
{
    const auto image = MakeFlatPlane(4, 4, {90, 100, 110});
    for (bool touch : {false, true}) {
        SCOPED_TRACE(touch);
        CUserParams p = touch ? TouchParams(128, 20, 40) : NormalParams(800, 60, 128);
        p.mUserCanceled = true;
        // An error left by an earlier run could otherwise be taken for the root cause of this one.
        CGenericEx::clearExceptionStack();
        const Result r = RunLight(p, *image);
        EXPECT_FALSE(r.applied);
        ASSERT_NE(CGenericEx::rootCause(), nullptr);
        EXPECT_EQ(CGenericEx::rootCause()->message(), "User canceled.");
        EXPECT_EQ(CGenericEx::rootCause()->file(), "SemaroCore/Filters/CLevel_Light_Right_Perceptual");
        // The two paths report different row sources, so the number also proves which path was
        // running when the cancel was noticed.
        EXPECT_EQ(CGenericEx::rootCause()->line(), touch ? 164 : 136);
        EXPECT_EQ(PlaneDifference(*r.input, *image), "");
        CGenericEx::clearExceptionStack();
    }
}

TEST(CLevel_Light_Right_Perceptual, SameResultForEveryThreadCount)
{
    const auto photo = LoadSamplePlane("astronaut.png", 256);
    for (bool touch : {false, true}) {
        SCOPED_TRACE(touch);
        CUserParams p = touch ? TouchParams(110, 40, 60) : NormalParams(800, 90, 110);
        // Filled by the first thread count and compared with the rest; a new one for each mode,
        // since the modes give different pictures.
        std::unique_ptr<CARGBPlane> reference;
        for (int threads : ThreadCountsToCompare()) {
            WithThreads(threads, [&] {
                Result r = RunLight(p, *photo);
                ASSERT_TRUE(r.applied);
                if (!reference)
                    reference = std::move(r.output);
                else
                    EXPECT_EQ(PlaneDifference(*r.output, *reference), "") << threads << " threads";
            });
        }
        // Equality between thread counts would also hold for a filter that does nothing, so the
        // result must differ from the photo.
        EXPECT_NE(PlaneDifference(*reference, *photo), "");
    }
}
