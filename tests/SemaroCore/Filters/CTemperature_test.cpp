/*
 * Checks CTemperature from the bottom up: first the static steps from slider to kelvin to table
 * index to channel weights, then single pixels with known results, then whole images.
 * TemperatureParams and RunTemperature build the record and planes for a run that is switched on;
 * the test for the switched-off filter builds its own, so that it can look at the input and at the
 * log afterwards. The last test takes MapPixel as the reference and compares Apply with it under
 * several thread counts and row paths.
 */
#include "SemaroCore/Filters/CTemperature.h"

#include "LogCapture.h"
#include "PlaneFixture.h"
#include "params/CUserParams.h"

#include <gtest/gtest.h>

namespace {

CUserParams TemperatureParams(float slider)
{
    CUserParams p;
    p.Temperature_Enabled = true;
    p.Temperature_Value = slider;
    return p;
}

std::unique_ptr<CARGBPlane> RunTemperature(CUserParams& p, const CARGBPlane& image, bool* ran = nullptr)
{
    // The filter works on a copy, so one source image can serve many runs. The output starts with
    // the same pixels, which means a pixel the filter never writes reads as unchanged.
    CARGBPlane input(image, "input");
    auto output = std::make_unique<CARGBPlane>(image, "output");
    CTemperature filter(&p, &input, output.get());
    const bool ok = filter.Apply();
    if (ran)
        *ran = ok;
    return output;
}

TEST(CTemperature, SliderPicksTheTableInterval)
{
    struct Case { float slider; int kelvin, index; };
    // The kelvin values follow 2000 + 8 x slider: 125 gives 3000 and 1000 gives 10000. The index
    // does not grow evenly with kelvin, as 3000 is already at 6 while 10000 is at 15.
    const std::vector<Case> cases = {
        {0, 2000, 0}, {125, 3000, 6}, {375, 5000, 11}, {500, 6000, 13}, {1000, 10000, 15},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CTemperature::KelvinOf(c.slider), c.kelvin) << c.slider;
        EXPECT_EQ(CTemperature::IndexOf(c.kelvin), c.index) << c.slider;
    }
    EXPECT_EQ(CTemperature::IndexOf(1500), 0) << "outside the table";
}

TEST(CTemperature, TargetColourStaysInsideThePrimariesOverTheTable)
{
    // Every weight strictly between 0 and 1: a coefficient that pushed a
    // chromaticity outside the triangle would make one negative.
    for (int t = 0; t < CTemperature::kTableSize - 1; ++t)
        for (int sum : {91, 300, 765}) {
            // The sums are r + g + b: 91 is the lowest one above the dark limit of 3 x 30, and 765
            // is white, 3 x 255.
            const CTemperature::Weights w = CTemperature::WeightsFor(t, sum);
            for (float v : {w.r, w.g, w.b}) {
                EXPECT_GT(v, 0.0f) << "T " << t << ", sum " << sum;
                EXPECT_LT(v, 1.0f) << "T " << t << ", sum " << sum;
            }
        }
    // Warm at the low end, cool at the high end.
    EXPECT_GT(CTemperature::WeightsFor(0, 300).r, CTemperature::WeightsFor(0, 300).b);
    EXPECT_LT(CTemperature::WeightsFor(15, 300).r, CTemperature::WeightsFor(15, 300).b);
}

TEST(CTemperature, ShiftsTheBalanceAndPassesDarkPixels)
{
    struct Case { const char* what; float slider; RGB in, out; };
    // Y is the mean of the three channels here: {60, 20, 10} adds up to 90, so it sits exactly on
    // 30 and passes unchanged, while {31, 30, 30} with 91 is shifted. In the overflow rows the
    // largest channel ends at 254, not 255.
    const std::vector<Case> cases = {
        {"Y exactly 30", 0, {30, 30, 30}, {30, 30, 30}},
        {"Y exactly 30, coloured", 1000, {60, 20, 10}, {60, 20, 10}},
        {"black", 375, {0, 0, 0}, {0, 0, 0}},
        {"just above 30, warm", 0, {31, 30, 30}, {39, 28, 23}},
        {"grey at 5000 K", 375, {100, 100, 100}, {105, 100, 94}},
        {"grey at 2000 K", 0, {100, 100, 100}, {127, 93, 78}},
        {"grey at 10000 K", 1000, {100, 100, 100}, {91, 99, 108}},
        {"colour at 5000 K", 375, {200, 150, 100}, {208, 148, 93}},
        // Red would pass 255: all three are rescaled, the hue kept.
        {"overflow at 2000 K", 0, {255, 255, 0}, {254, 185, 0}},
        {"white at 10000 K", 1000, {255, 255, 255}, {214, 233, 254}},
    };
    for (const Case& c : cases) {
        CUserParams p = TemperatureParams(c.slider);
        auto out = RunTemperature(p, *MakePlane(1, 1, {c.in}));
        EXPECT_EQ(PixelAt(*out, 0, 0), c.out) << c.what;
    }
}

TEST(CTemperature, DeclinesWhenSwitchedOff)
{
    auto image = MakePlaneFrom(8, 8, [](int x, int y) { return RGB{30 * x, 30 * y, 100}; });
    CUserParams p = TemperatureParams(700);
    p.Temperature_Enabled = false;
    LogCapture log;
    CARGBPlane input(*image, "input");
    // The output gets a colour the image does not have, so any write by a declining filter would
    // show.
    auto output = MakeFlatPlane(8, 8, {1, 2, 3});
    CTemperature filter(&p, &input, output.get());
    EXPECT_FALSE(filter.Apply());
    EXPECT_EQ(PlaneDifference(input, *image), "");
    EXPECT_EQ(PlaneDifference(*output, *MakeFlatPlane(8, 8, {1, 2, 3})), "");
    EXPECT_FALSE(log.hasLine("CTemperature Condition matched."));
}

TEST(CTemperature, PhotoMatchesThePlainArithmeticForEveryThreadCount)
{
    auto rocket = LoadSamplePlane("rocket.jpg", 256);
    // An odd width leaves a tail for the plain row; the ramp holds dark
    // pixels next to bright ones and pixels that need the overflow rescale.
    auto photo = MakePlaneFrom(251, rocket->mHeight, [&](int x, int y) { return PixelAt(*rocket, x, y); });
    // With x at most 250, 255 - x + 7 * y stays positive, so the remainder is a valid channel
    // value.
    auto ramp = MakePlaneFrom(251, 64, [](int x, int y) { return RGB{x, (x * y) % 256, (255 - x + 7 * y) % 256}; });
    for (const CARGBPlane* image : {photo.get(), ramp.get()})
        for (float slider : {0.0f, 100.0f, 900.0f, 1000.0f}) {
            const int t = CTemperature::IndexOf(CTemperature::KelvinOf(slider));
            auto expected = MakePlaneFrom(image->mWidth, image->mHeight, [&](int x, int y) {
                RGB v = PixelAt(*image, x, y);
                CTemperature::MapPixel(t, v.r, v.g, v.b);
                return v;
            });
            for (int threads : ThreadCountsToCompare())
                for (const RowPath& path : RowPathsToCompare()) {
                    CUserParams p = TemperatureParams(slider);
                    std::unique_ptr<CARGBPlane> out;
                    // Both settings have to surround the whole run, because Apply is called inside
                    // RunTemperature. The expected plane is built once per image and slider,
                    // outside them.
                    WithThreads(threads, [&] { WithRowPath(path, [&] { out = RunTemperature(p, *image); }); });
                    EXPECT_EQ(PlaneDifference(*out, *expected), "")
                        << "slider " << slider << ", " << threads << " threads, " << path;
                }
        }
}

} // namespace
