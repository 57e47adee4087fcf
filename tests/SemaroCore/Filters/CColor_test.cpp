// The tint blend with its mean restore and overflow rule, in normal and in
// final-touch mode.
#include "SemaroCore/Filters/CColor.h"
#include "params/CUserParams.h"

#include "LogCapture.h"
#include "PlaneFixture.h"

#include <gtest/gtest.h>

namespace {

bool ApplyColor(CUserParams& params, CARGBPlane& image)
{
    CARGBPlane output(image, "output");
    CColor filter(&params, &image, &output);
    return filter.Apply();
}

TEST(CColor, PixelsThroughBlendMeanRestoreAndOverflow)
{
    struct Case
    {
        const char* what;
        CColor::Tint tint;
        RGB in, out;
    };
    const std::vector<Case> cases = {
        // m = 20 but m1 = 20.333: the rescale truncates every channel down.
        {"amount 0 keeps the pixel but for truncation", {200, 0, 0, 0, 1}, {10, 20, 31}, {9, 19, 30}},
        {"amount 0 on grey is exact", {200, 0, 0, 0, 1}, {90, 90, 90}, {90, 90, 90}},
        // (270, 0, 0) before the overflow rule.
        {"full red tint on grey", {255, 0, 0, 1, 0}, {90, 90, 90}, {254, 0, 0}},
        {"blended black stays black", {0, 0, 0, 1, 0}, {90, 60, 30}, {0, 0, 0}},
        // m = 103; R1 = 145, G1 = 55, B1 = 105: m1 = 101.67, k = 103 / 101.67.
        {"half blend restores the mean", {200, 0, 100, 0.5f, 0.5f}, {90, 110, 110}, {146, 55, 106}},
    };
    for (const Case& c : cases) {
        int r = c.in.r, g = c.in.g, b = c.in.b;
        CColor::Law(r, g, b, c.tint);
        EXPECT_EQ((RGB{r, g, b}), c.out) << c.what;
    }
}

TEST(CColor, ModeChoosesTintAndIntensity)
{
    struct Case
    {
        const char* what;
        bool finalTouch, effect, touch;
        bool runs;
        RGB out; // of a grey 90 pixel
    };
    const std::vector<Case> cases = {
        {"normal mode: ordinary red tint", false, true, false, true, {254, 0, 0}},
        {"normal mode with only the touch flag still uses the ordinary tint", false, false, true, true, {254, 0, 0}},
        {"final touch: touch blue tint", true, false, true, true, {0, 0, 254}},
        {"final touch with only the ordinary flag still uses the touch tint", true, true, false, true, {0, 0, 254}},
        {"no flag declines", false, false, false, false, {90, 90, 90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CUserParams params;
        params.Final_Touch_Mode_Enabled = c.finalTouch;
        params.mColor_Effect_Intensity_Enabled = c.effect;
        params.mColor_Effect_Intensity_Value = 1000;
        params.mColor_Value_R = 255;
        params.mColor_Touch_Enabled = c.touch;
        params.mColor_Intensity_Touch_Value = 1000;
        params.mColor_Touch_Value_B = 255;
        auto image = MakeFlatPlane(3, 2, {90, 90, 90});
        LogCapture log;
        EXPECT_EQ(ApplyColor(params, *image), c.runs);
        EXPECT_EQ(PixelAt(*image, 2, 1), c.out);
        EXPECT_EQ(log.hasLine("CColor Condition matched."), c.runs);
        EXPECT_EQ(log.hasLine("Color_Intensity_Touch_Value  1000."), c.runs && c.finalTouch);
    }
}

TEST(CColor, SameResultForEveryThreadCount)
{
    const auto photo = LoadSamplePlane("coffee.png", 256);
    CUserParams params;
    params.mColor_Effect_Intensity_Enabled = true;
    params.mColor_Effect_Intensity_Value = 350;
    params.mColor_Value_R = 240;
    params.mColor_Value_G = 180;
    params.mColor_Value_B = 40;
    auto run = [&](int threads) {
        auto image = std::make_unique<CARGBPlane>(*photo, "image");
        WithThreads(threads, [&] {
            CUserParams p = params;
            EXPECT_TRUE(ApplyColor(p, *image));
        });
        return image;
    };
    const auto reference = run(1);
    EXPECT_NE(PlaneDifference(*reference, *photo), "");
    for (int threads : ThreadCountsToCompare())
        EXPECT_EQ(PlaneDifference(*run(threads), *reference), "") << threads << " threads";
}

} // namespace
