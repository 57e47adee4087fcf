/*
 * Tests a clarity filter that lifts channel values towards 255, by an amount set by a slider and
 * by the distance of the value from its channel mean. ClarityParams builds the settings,
 * RunClarity sends copied planes through Apply, and ReferencePixel works out the expected pixel
 * independently. The table and slope test calls only PreApply and then reads the prepared values;
 * the others run the whole filter and compare pixels, planes or log lines.
 */
#include "SemaroCore/Filters/CClarity.h"

#include "LogCapture.h"
#include "PlaneFixture.h"
#include "params/CUserParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// The switch is set here because the filter declines without it. The five companion switches keep
// their defaults; if all were set, these runs would decline too.
CUserParams ClarityParams(float slider, float meanR, float meanG, float meanB)
{
    CUserParams p;
    p.ClarityFilterEnabled = true;
    p.ClarityFilterValue = slider;
    p.m_OriginalLumaR = meanR;
    p.m_OriginalLumaG = meanG;
    p.m_OriginalLumaB = meanB;
    return p;
}

// The filter's law written out plainly, one exponential per channel value.
RGB ReferencePixel(const CUserParams& p, RGB in)
{
    const float value = p.ClarityFilterValue;
    // The slider widens the falloff: 0 gives sigma 2 and spread 8, while 600 gives sigma 32 and
    // spread 2048.
    const float sigma = value * 50 / 1000 + 2;
    const float spread = static_cast<float>(2.0 * sigma * sigma);
    // Only the divisor above the mean follows the slider, and only past 600: 601 gives 1120 -
    // 613.02 = 506.98. A smaller divisor means a stronger lift.
    const float slope = value <= 600 ? 511.0f : static_cast<float>(1120 - static_cast<double>(value * 102) / 100);
    auto raise = [&](int c, float mean) {
        // The mean loses its fraction before the distance is taken. It must be a real number,
        // because converting NaN to int is undefined.
        const int d = c - static_cast<int>(mean);
        const float t = static_cast<float>(std::exp(-static_cast<double>(static_cast<float>(std::abs(d)) / spread))) *
                        static_cast<float>(d);
        const float room = static_cast<float>(255 - c);
        // t has the sign of d, so subtracting it below the mean also raises the value: 50 with
        // mean 100 and slider 600 has t = -48.79, and 50 + 205 * 48.79 / 511 = 69.57 truncates to
        // 69. At the mean t is 0 and at 255 room is 0, so both stay put.
        return static_cast<int>(d >= 0 ? c + room * t / slope : c - room * t / 511);
    };
    int r = raise(in.r, p.m_OriginalLumaR);
    int g = raise(in.g, p.m_OriginalLumaG);
    int b = raise(in.b, p.m_OriginalLumaB);
    const int largest = std::max(r, std::max(g, b));
    // Below the mean the lift cannot pass 255, since |t| stays under 511; above it a small slope
    // can. One shared factor keeps the ratio between the channels, apart from truncation.
    if (largest > 255) {
        const float k = 254.0f / static_cast<float>(largest);
        r = static_cast<int>(static_cast<double>(r) * k);
        g = static_cast<int>(static_cast<double>(g) * k);
        b = static_cast<int>(static_cast<double>(b) * k);
    }
    return RGB{r, g, b};
}

// Runs the filter on a copy of image; returns the output plane.
std::unique_ptr<CARGBPlane> RunClarity(CUserParams params, const CARGBPlane& image, bool* ran = nullptr)
{
    // The copies keep the caller's image as a baseline whatever the filter writes. They and params
    // outlive the filter, which is given their addresses.
    CARGBPlane input(image, "input");
    auto output = std::make_unique<CARGBPlane>(image, "output");
    CClarity filter(&params, &input, output.get());
    const bool ok = filter.Apply();
    if (ran)
        *ran = ok;
    return output;
}

TEST(CClarity, IlluminationTableAndSlopeMatchTheWorkedValues)
{
    struct Case { float slider; int d; float t; };
    const std::vector<Case> cases = {
        {600, 1, 0.99951184f}, {600, 10, 9.951291f}, {600, 100, 95.23447f}, {600, 254, 224.37321f},
        {600, -100, -95.23447f}, {0, 1, 0.8824969f}, {0, 10, 2.865048f}, {0, 100, 0.00037266532f},
    };
    for (const Case& c : cases) {
        CUserParams p = ClarityParams(c.slider, 0, 0, 0);
        // One pixel is enough, and one plane can be both input and output, because Apply is not
        // called here.
        auto image = MakeFlatPlane(1, 1, {0, 0, 0});
        CClarity filter(&p, image.get(), image.get());
        ASSERT_TRUE(filter.PreApply());
        // The worked values carry 7 or 8 digits: equal to within a few units in the last place.
        EXPECT_FLOAT_EQ(filter.Illumination(c.d), c.t) << "slider " << c.slider << ", d " << c.d;
    }

    struct Slope { float slider; float sloper; };
    for (const Slope& s : std::vector<Slope>{{0, 511}, {600, 511}, {601, 506.98f}, {1000, 100}}) {
        CUserParams p = ClarityParams(s.slider, 0, 0, 0);
        auto image = MakeFlatPlane(1, 1, {0, 0, 0});
        CClarity filter(&p, image.get(), image.get());
        ASSERT_TRUE(filter.PreApply());
        EXPECT_EQ(filter.Sloper(), s.sloper) << "slider " << s.slider;
    }
}

TEST(CClarity, RaisesChannelsAwayFromTheirMeans)
{
    struct Case { const char* what; float slider; float mean; RGB in; RGB out; };
    // 200 lies 100 above the mean: 200 + 55 * 95.23 / 511 = 210.25, cut to 210. In the last case
    // 295 times the rounded factor lands just under 254, so truncation gives 253.
    const std::vector<Case> cases = {
        {"above, below and at the mean", 600, 100, {200, 50, 100}, {210, 69, 100}},
        {"white stays, black rises", 600, 100, {255, 255, 0}, {255, 255, 47}},
        // 295 in every channel before the rescale, g = 0.86101693.
        {"overflow keeps the hue", 1000, 20, {200, 200, 200}, {253, 253, 253}},
    };
    for (const Case& c : cases) {
        auto image = MakePlane(1, 1, {c.in});
        auto out = RunClarity(ClarityParams(c.slider, c.mean, c.mean, c.mean), *image);
        EXPECT_EQ(PixelAt(*out, 0, 0), c.out) << c.what;
    }
}

TEST(CClarity, OutOfRangeInputsBehaveLikeTheNearestValidOnes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto image = MakePlaneFrom(16, 16, [](int x, int y) { return RGB{x * 16, y * 16, (x * y) % 256}; });
    // A row pairs odd settings with the valid ones they must equal: NaN and -5 act as 0, 300 as
    // 255, a slider above 1000 as 1000. Both go through the filter, since ReferencePixel cannot
    // take a NaN mean.
    struct Case { const char* what; CUserParams odd; CUserParams same; };
    const std::vector<Case> cases = {
        // An empty sample can leave a mean that is not a number.
        {"mean not a number", ClarityParams(600, nan, 300, -5), ClarityParams(600, 0, 255, 0)},
        // Near 1098 the slope above the mean would reach 0.
        {"slider above the range", ClarityParams(1098.04f, 90, 90, 90), ClarityParams(1000, 90, 90, 90)},
        {"slider not a number", ClarityParams(nan, 90, 90, 90), ClarityParams(0, 90, 90, 90)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaneDifference(*RunClarity(c.odd, *image), *RunClarity(c.same, *image)), "") << c.what;
}

TEST(CClarity, DeclinesByItsSwitches)
{
    struct Case { const char* what; std::function<void(CUserParams&)> set; bool runs; };
    // The filter steps aside only when all five are set, so the third case clears one to show that
    // four are not enough.
    auto allFive = [](CUserParams& p) {
        p.BilinearFilteringEnabled = p.SemaroLevelEnabled = p.SemaroLevel2Enabled = true;
        p.mFade_Enabled = p.SaturationEnabled = true;
    };
    const std::vector<Case> cases = {
        {"its switch clear", [](CUserParams& p) { p.ClarityFilterEnabled = false; }, false},
        {"all five companions set", allFive, false},
        {"four of the five set", [&](CUserParams& p) { allFive(p); p.SaturationEnabled = false; }, true},
    };
    auto image = MakePlaneFrom(8, 8, [](int x, int y) { return RGB{30 * x, 30 * y, 200}; });
    for (const Case& c : cases) {
        CUserParams p = ClarityParams(600, 100, 100, 100);
        c.set(p);
        LogCapture log;
        CARGBPlane input(*image, "input");
        CARGBPlane output(*image, "output");
        CClarity filter(&p, &input, &output);
        EXPECT_EQ(filter.Apply(), c.runs) << c.what;
        EXPECT_EQ(log.hasLine("CClarity Condition matched."), c.runs) << c.what;
        EXPECT_EQ(log.contains("Applying CClarity filter from plane at 0x"), c.runs) << c.what;
        // A declined run must leave both planes as they were, not just return false.
        if (!c.runs) {
            EXPECT_EQ(PlaneDifference(input, *image), "") << c.what;
            EXPECT_EQ(PlaneDifference(output, *image), "") << c.what;
        } else {
            EXPECT_TRUE(log.hasLine("sloper= 511.000000"));
            EXPECT_TRUE(log.hasLine("CClarity Filter complete."));
        }
    }
}

TEST(CClarity, PhotoMatchesPlainArithmeticForEveryThreadCount)
{
    auto photo = LoadSamplePlane("chelsea.png", 256);
    // 300 stays on the flat divisor 511, while 1000 divides by 100 and so can reach the overflow
    // rescale.
    for (float slider : {300.0f, 1000.0f}) {
        const CUserParams p = ClarityParams(slider, 118, 96, 81);
        CARGBPlane expected(*photo, "expected");
        for (int y = 0; y < photo->mHeight; ++y)
            for (int x = 0; x < photo->mWidth; ++x) {
                const RGB v = ReferencePixel(p, PixelAt(*photo, x, y));
                const size_t i = static_cast<size_t>(photo->mWidth) * y + x;
                expected.mRed[i] = static_cast<uint8_t>(v.r);
                expected.mGreen[i] = static_cast<uint8_t>(v.g);
                expected.mBlue[i] = static_cast<uint8_t>(v.b);
            }
        for (int threads : ThreadCountsToCompare()) {
            std::unique_ptr<CARGBPlane> out;
            WithThreads(threads, [&] { out = RunClarity(p, *photo); });
            EXPECT_EQ(PlaneDifference(*out, expected), "") << "slider " << slider << ", " << threads << " threads";
        }
    }
}

} // namespace
