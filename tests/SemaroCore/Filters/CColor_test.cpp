// The tint blend with its mean restore and overflow rule, in normal and in
// final-touch mode.
#include "SemaroCore/Filters/CColor.h"
#include "params/CUserParams.h"

#include "LogCapture.h"
#include "PlaneFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Apply puts its result back into image, which is what the callers read; output is working space
// that ends with this call.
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
        // Red, green and blue come first, then amount, the weight of the tint, and rest, the
        // weight of the pixel.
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
        // Law changes its arguments in place, so it gets copies and the case stays intact for the
        // check.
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
    // Red in the ordinary sliders and blue in the touch sliders make the chosen source visible.
    // Full blue on grey 90 blends to (0, 0, 255) with mean 85; restoring 90 makes it 270, and the
    // overflow rule brings it to 254.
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
        // Either flag lets the filter run, but this mode alone picks which tint is used.
        params.Final_Touch_Mode_Enabled = c.finalTouch;
        params.mColor_Effect_Intensity_Enabled = c.effect;
        // 1000 is full strength: the tint replaces the pixel entirely before the mean is restored.
        params.mColor_Effect_Intensity_Value = 1000;
        params.mColor_Value_R = 255;
        params.mColor_Touch_Enabled = c.touch;
        params.mColor_Intensity_Touch_Value = 1000;
        params.mColor_Touch_Value_B = 255;
        auto image = MakeFlatPlane(3, 2, {90, 90, 90});
        LogCapture log;
        EXPECT_EQ(ApplyColor(params, *image), c.runs);
        // This is the last pixel of the 3 by 2 plane, so a run that stopped early would show.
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
            // ApplyColor takes a writable reference, so each run gets its own copy of the
            // settings.
            CUserParams p = params;
            EXPECT_TRUE(ApplyColor(p, *image));
        });
        return image;
    };
    const auto reference = run(1);
    // Guards the loop below: a filter that changed nothing would also agree with itself at every
    // thread count.
    EXPECT_NE(PlaneDifference(*reference, *photo), "");
    for (int threads : ThreadCountsToCompare())
        EXPECT_EQ(PlaneDifference(*run(threads), *reference), "") << threads << " threads";
}

// The blend, the mean restore and the overflow rule written out per pixel.
RGB PlainTint(RGB q, const CColor::Tint& t)
{
    // m drops its fraction but m1 keeps it. Treating them alike would return (10, 20, 31)
    // unchanged at amount 0 instead of (9, 19, 30).
    const int m = static_cast<int>(static_cast<float>(q.r + q.g + q.b) / 3.0f);
    const int r1 = static_cast<int>(t.r * t.amount + q.r * t.rest);
    const int g1 = static_cast<int>(t.g * t.amount + q.g * t.rest);
    const int b1 = static_cast<int>(t.b * t.amount + q.b * t.rest);
    const float m1 = static_cast<float>(r1 + g1 + b1) / 3;
    // A fully black blend has m1 = 0; taking k = 1 avoids the division and leaves the pixel black.
    const float k = m1 > 0 ? m / m1 : 1.0f;
    int c[3] = {static_cast<int>(r1 * k), static_cast<int>(g1 * k), static_cast<int>(b1 * k)};
    const int largest = std::max(c[0], std::max(c[1], c[2]));
    // The factor is rounded to float and then multiplied in double. That order matters, because
    // truncation can turn a tiny difference into a whole step.
    if (largest > 255)
        for (int& v : c)
            v = static_cast<int>(static_cast<double>(v) * static_cast<double>(254.0f / static_cast<float>(largest)));
    return RGB{c[0], c[1], c[2]};
}

TEST(CColor, PhotoMatchesThePlainLawForEveryThreadCountAndBothRows)
{
    const auto coffee = LoadSamplePlane("coffee.png", 256);
    // An odd width leaves a tail for the plain row; the ramp reaches the
    // overflow rescale under a strong tint.
    const auto photo = MakePlaneFrom(253, coffee->mHeight, [&](int x, int y) { return PixelAt(*coffee, x, y); });
    const auto ramp = MakePlaneFrom(253, 64, [](int x, int y) { return RGB{x, (x * y) % 256, 255 - x}; });
    struct Case { float intensity, r, g, b; };
    // The tints reach different branches: a partial blend, a strong red that can overflow, and
    // full black, where m1 is 0. For the ramp pixel (4, 252, 251) the red tint has m = 169 and
    // blends to (229, 25, 25) with m1 = 93, so red becomes 416 and needs the rescale.
    for (const CARGBPlane* image : {photo.get(), ramp.get()})
        for (const Case& c : {Case{350, 240, 180, 40}, Case{900, 255, 0, 0}, Case{1000, 0, 0, 0}}) {
            CUserParams params;
            params.mColor_Effect_Intensity_Enabled = true;
            params.mColor_Effect_Intensity_Value = c.intensity;
            params.mColor_Value_R = c.r;
            params.mColor_Value_G = c.g;
            params.mColor_Value_B = c.b;
            const float amount = c.intensity / 1000;
            const CColor::Tint tint = {c.r, c.g, c.b, amount, 1 - amount};
            // Worked out once per image and tint, so the thread counts and row paths are all held
            // against the same plane.
            const auto expected = MakePlaneFrom(image->mWidth, image->mHeight,
                                                [&](int x, int y) { return PlainTint(PixelAt(*image, x, y), tint); });
            for (int threads : ThreadCountsToCompare())
                for (const RowPath& path : RowPathsToCompare()) {
                    CUserParams p = params;
                    CARGBPlane input(*image, "input"), output(*image, "output");
                    CColor filter(&p, &input, &output);
                    WithThreads(threads, [&] {
                        WithRowPath(path, [&] {
                            // The two steps are called directly instead of through Apply, and the
                            // result is read from output, not input. A failed ASSERT_TRUE leaves
                            // only the innermost lambda, so the plane comparison still runs
                            // afterwards.
                            ASSERT_TRUE(filter.PreApply());
                            ASSERT_TRUE(filter.DoApplyParallel());
                        });
                    });
                    EXPECT_EQ(PlaneDifference(output, *expected), "")
                        << "intensity " << c.intensity << ", " << threads << " threads, " << path;
                }
        }
}

} // namespace
