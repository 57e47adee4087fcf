/*
 * Checks the auto colour filter in two ways: the static limit functions by direct value, and whole
 * runs through Apply on synthetic planes and photos. AutoColorParams builds the parameter record
 * with histograms taken from an image, and RunAutoColor gives a filter that record and copies of
 * the image. Both must get the same image, or the limits would be searched in the wrong
 * histograms. Apply also writes Shift_Level back into the record, and a callback reads the found
 * limits while the filter still exists.
 */
#include "SemaroCore/Filters/CAuto_Color.h"
#include "SemaroCore/Histograms/HistogramRefresh.h"

#include "LogCapture.h"
#include "PlaneFixture.h"
#include "params/CUserParams.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Auto colour on at the given slider, with the image's exact histograms as
// the histogram step before it publishes them for a small image.
CUserParams AutoColorParams(float slider, const CARGBPlane& image)
{
    CUserParams p;
    p.mAuto_Color_Enabled = true;
    p.mAuto_Color_Value = slider;
    RefreshHistograms(image, p, 1, 1);
    return p;
}

std::unique_ptr<CARGBPlane> RunAutoColor(CUserParams& p, const CARGBPlane& image, bool* ran = nullptr,
                                         const std::function<void(const CAuto_Color&)>& inspect = {})
{
    CARGBPlane input(image, "input");
    // The output starts with the image's pixels, as the input does, so a difference in the result
    // can come only from what the filter wrote.
    auto output = std::make_unique<CARGBPlane>(image, "output");
    CAuto_Color filter(&p, &input, output.get());
    const bool ok = filter.Apply();
    if (ran)
        *ran = ok;
    // The filter is local, so mLeft and mRight can be read only here, after Apply and before the
    // return. An empty callback is skipped because calling one would throw.
    if (inspect)
        inspect(filter);
    return output;
}

TEST(CAuto_Color, LimitsFollowTheStrengthBands)
{
    struct Case { float s; int index; float left, right; };
    // At 0.4, 0.5, 0.9 and 1, apart from the cap, the left limit is i x S and the right one 255 -
    // (255 - i) x S: 200 at 0.4 gives 80 and 255 - 22 = 233. The rows at 0.6 and 0.75 lie off that
    // line: 140 x 0.6 would be 84, not 97.2.
    const std::vector<Case> cases = {
        {0.4f, 200, 80.0f, 233.0f},
        {0.4f, 255, 102.0f, 255.0f},
        {0.5f, 250, 120.0f, 252.5f}, // the left limit is capped at 120
        {0.6f, 140, 97.218277f, 198.14212f},
        {0.75f, 100, 79.617706f, 150.96754f},
        {0.9f, 200, 180.0f, 205.5f},
        {1.0f, 0, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(CAuto_Color::LeftLimitAt(c.index, c.s), c.left) << "S " << c.s << ", i " << c.index;
        EXPECT_FLOAT_EQ(CAuto_Color::RightLimitAt(c.index, c.s), c.right) << "S " << c.s << ", i " << c.index;
    }
}

TEST(CAuto_Color, AtHalfStrengthEveryBinPassesAndTheImageIsUnchanged)
{
    auto photo = LoadSamplePlane("chelsea.png", 256);
    CUserParams p = AutoColorParams(500, *photo);
    bool ran = false;
    auto out = RunAutoColor(p, *photo, &ran, [](const CAuto_Color& f) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(f.mLeft[k], 0.0f);
            EXPECT_EQ(f.mRight[k], 255.0f);
        }
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(p.Shift_Level, 0.5f);
    EXPECT_EQ(PlaneDifference(*out, *photo), "");
}

TEST(CAuto_Color, FullStrengthStretchesBetweenTheFoundLimits)
{
    // Six levels of 100 pixels each; threshold sqrt(600) x 3 = 73.5: the
    // left limit is 50, the right one needs three bins in a row: 200.
    auto image = MakePlaneFrom(60, 10, [](int x, int) {
        const int levels[6] = {50, 51, 52, 198, 199, 200};
        const int v = levels[x / 10];
        return RGB{v, v, v};
    });
    CUserParams p = AutoColorParams(1000, *image);
    LogCapture log;
    bool ran = false;
    auto out = RunAutoColor(p, *image, &ran);
    ASSERT_TRUE(ran);
    EXPECT_TRUE(log.hasLine("i= C_Red_Left_limit:50 50.000000"));
    EXPECT_TRUE(log.hasLine("i= C_Blue_Right_limit:200 200.000000"));
    EXPECT_TRUE(log.hasLine("CAuto_Color_I filter complete."));
    // The found limits 50 and 200 land on 10 and 229, so the stretch does not reach 0 and 255.
    const int expected[6] = {10, 13, 14, 226, 228, 229};
    for (int k = 0; k < 6; ++k) {
        const int v = expected[k];
        EXPECT_EQ(PixelAt(*out, 10 * k, 0), (RGB{v, v, v})) << "level " << k;
    }
}

TEST(CAuto_Color, DeclinesWhenSwitchedOff)
{
    auto image = MakePlaneFrom(8, 8, [](int x, int y) { return RGB{30 * x, 30 * y, 100}; });
    CUserParams p = AutoColorParams(900, *image);
    p.mAuto_Color_Enabled = false;
    p.Shift_Level = 0.25f;
    LogCapture log;
    CARGBPlane input(*image, "input");
    // Unlike in RunAutoColor, the output differs from the input here, so a declined run that still
    // handed its output over would show in input.
    auto output = MakeFlatPlane(8, 8, {1, 2, 3});
    CAuto_Color filter(&p, &input, output.get());
    EXPECT_FALSE(filter.Apply());
    EXPECT_EQ(PlaneDifference(input, *image), "");
    EXPECT_EQ(PlaneDifference(*output, *MakeFlatPlane(8, 8, {1, 2, 3})), "");
    EXPECT_EQ(p.Shift_Level, 0.25f);
    EXPECT_FALSE(log.contains("Applying CAuto_Color filter"));
}

TEST(CAuto_Color, PhotoMatchesTheLawForEveryThreadCount)
{
    auto photo = LoadSamplePlane("coffee.png", 256);
    for (float slider : {700.0f, 1000.0f})
        for (int threads : ThreadCountsToCompare()) {
            CUserParams p = AutoColorParams(slider, *photo);
            // Declared outside the run so that it outlives the filter: the callback fills it from
            // that run's own limits. The comparison therefore tests the per-pixel work, not how
            // the limits were found.
            std::unique_ptr<CARGBPlane> out;
            std::unique_ptr<CARGBPlane> expected;
            WithThreads(threads, [&] {
                out = RunAutoColor(p, *photo, nullptr, [&](const CAuto_Color& f) {
                    expected = MakePlaneFrom(photo->mWidth, photo->mHeight, [&](int x, int y) {
                        const RGB v = PixelAt(*photo, x, y);
                        return RGB{CAuto_Color::ChannelValue(v.r, f.mLeft[0], f.mRight[0]),
                                   CAuto_Color::ChannelValue(v.g, f.mLeft[1], f.mRight[1]),
                                   CAuto_Color::ChannelValue(v.b, f.mLeft[2], f.mRight[2])};
                    });
                });
            });
            EXPECT_EQ(PlaneDifference(*out, *expected), "") << "slider " << slider << ", " << threads << " threads";
            // The photo has limits to find at these strengths.
            EXPECT_NE(PlaneDifference(*out, *photo), "") << "slider " << slider;
        }
}

} // namespace
