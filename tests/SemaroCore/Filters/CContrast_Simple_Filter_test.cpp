// Brightness offset, then contrast around the pivot 127, from the ordinary
// sliders or, in final-touch mode, from the touch sliders.
#include "SemaroCore/Filters/CContrast_Simple_Filter.h"
#include "params/CUserParams.h"

#include "LogCapture.h"
#include "PlaneFixture.h"

#include <gtest/gtest.h>

namespace {

// Tells a run with something to apply from a neutral one: Apply returns true for both, but only
// the first logs this line.
const char kMatched[] = "CContrast_Simple_Filter Condition matched.";

// The result is read from image after the call; output lasts only as long as the filter needs it.
bool ApplyContrast(CUserParams& params, CARGBPlane& image)
{
    CARGBPlane output(image, "output");
    CContrast_Simple_Filter filter(&params, &image, &output);
    return filter.Apply();
}

TEST(CContrast_Simple_Filter, ChannelValuesThroughBrightnessAndContrast)
{
    struct Case
    {
        float contrastSlider, brightnessSlider;
        int in, out;
    };
    // The expected values follow v + (v - 127) * k with k = contrast / (101 - contrast), clamped
    // to 0..255 and truncated. Contrast 50 turns 128 into 128.98, so 128; contrast -100 turns 255
    // into 255 - 128 * 0.4975 = 191.3, so 191.
    const std::vector<Case> cases = {
        // Contrast 50 (k = 50 / 51): each side clamps only its own end.
        {750, 500, 200, 255}, {750, 500, 60, 0}, {750, 500, 127, 127}, {750, 500, 128, 128},
        // Contrast 100 (k = 100): the formula, not "everything from 128 up is white".
        {1000, 500, 128, 228}, {1000, 500, 126, 26}, {1000, 500, 129, 255}, {1000, 500, 127, 127},
        // Contrast -100 (k = -0.4975): halfway toward the pivot.
        {0, 500, 255, 191}, {0, 500, 0, 63},
        // Brightness +102 and -102 clamp before the contrast.
        {500, 700, 200, 255}, {500, 300, 50, 0}, {500, 700, 100, 202},
        // Brightness first: 100 + 102 = 202, then contrast 50 gives 275 -> 255;
        // 20 + 102 = 122 -> 117.
        {750, 700, 100, 255}, {750, 700, 20, 117},
    };
    for (const Case& c : cases) {
        // Law takes converted values, not slider positions: 0, 500, 750 and 1000 stand for
        // contrast -100, 0, 50 and 100.
        const float contrast = CContrast_Simple_Filter::ContrastOfSlider(c.contrastSlider);
        const float brightness = CContrast_Simple_Filter::BrightnessOfSlider(c.brightnessSlider);
        EXPECT_EQ(CContrast_Simple_Filter::Law(c.in, contrast, brightness), c.out)
            << "sliders " << c.contrastSlider << "/" << c.brightnessSlider << " in " << c.in;
    }
    // The conversions are also checked exactly, because clamping and truncation in the cases above
    // could hide a small error in them.
    EXPECT_EQ(CContrast_Simple_Filter::ContrastOfSlider(750), 50.0f);
    EXPECT_EQ(CContrast_Simple_Filter::BrightnessOfSlider(700), 102.0f);
}

TEST(CContrast_Simple_Filter, NeutralSlidersRunButChangeAndLogNothing)
{
    CUserParams params;
    params.ContrastEnabled = params.BrightnessEnabled = true;
    // 500 is the neutral position of both sliders. The filter still accepts the call, so a true
    // result does not mean that pixels changed.
    params.ContrastValue = params.BrightnessValue = 500;
    const auto photo = LoadSamplePlane("astronaut.png", 64);
    CARGBPlane image(*photo, "image");
    LogCapture log;
    ASSERT_TRUE(ApplyContrast(params, image));
    EXPECT_EQ(PlaneDifference(image, *photo), "");
    EXPECT_FALSE(log.hasLine(kMatched));
}

TEST(CContrast_Simple_Filter, ModeChoosesTheSliders)
{
    struct Case
    {
        const char* what;
        bool finalTouch, normalFlags, touchFlags;
        // These differ when only the other mode's flags are set: the filter accepts the call but
        // has nothing to apply.
        bool runs, matched;
        int out; // of input 100: contrast 50 gives 73, brightness 102 on top gives 255
    };
    const std::vector<Case> cases = {
        {"normal mode, ordinary sliders", false, true, false, true, true, 73},
        {"normal mode ignores the touch sliders", false, false, true, true, false, 100},
        {"final touch, touch sliders", true, false, true, true, true, 255},
        {"final touch ignores the ordinary sliders", true, true, false, true, false, 100},
        {"no flag at all declines", false, false, false, false, false, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CUserParams params;
        params.Final_Touch_Mode_Enabled = c.finalTouch;
        // The ordinary set switches on contrast alone, while the touch set adds brightness, so the
        // output tells which set was used. Contrast 50 alone takes 100 to 100 - 27 * 50 / 51 =
        // 73.5, cut to 73.
        params.ContrastEnabled = c.normalFlags;
        params.ContrastValue = 750;
        params.mContrast_Touch_Enabled = params.mBrightness_Touch_Enabled = c.touchFlags;
        params.mContrast_Touch_Value = 750;
        params.mBrightness_Touch_Value = 700;
        auto image = MakeFlatPlane(2, 3, {100, 100, 100});
        LogCapture log;
        EXPECT_EQ(ApplyContrast(params, *image), c.runs);
        EXPECT_EQ(log.hasLine(kMatched), c.matched);
        EXPECT_EQ(PixelAt(*image, 1, 2), (RGB{c.out, c.out, c.out}));
    }
}

TEST(CContrast_Simple_Filter, SameResultForEveryThreadCountAndEqualToTheLaw)
{
    const auto photo = LoadSamplePlane("rocket.jpg", 256);
    CUserParams params;
    params.ContrastEnabled = params.BrightnessEnabled = true;
    // The sliders sit on opposite sides of neutral, so contrast and brightness both take part.
    params.ContrastValue = 640;
    params.BrightnessValue = 430;
    auto run = [&](int threads) {
        auto image = std::make_unique<CARGBPlane>(*photo, "image");
        WithThreads(threads, [&] {
            CUserParams p = params;
            EXPECT_TRUE(ApplyContrast(p, *image));
        });
        return image;
    };
    const auto reference = run(1);
    const float contrast = CContrast_Simple_Filter::ContrastOfSlider(640);
    const float brightness = CContrast_Simple_Filter::BrightnessOfSlider(430);
    // Law works on one channel without regard to the others, so the same call serves red, green
    // and blue.
    auto law = [&](int v) { return CContrast_Simple_Filter::Law(v, contrast, brightness); };
    for (int y = 0; y < photo->mHeight; ++y)
        for (int x = 0; x < photo->mWidth; ++x) {
            const RGB in = PixelAt(*photo, x, y);
            // ASSERT_EQ ends the test at the first wrong pixel, which keeps one fault from
            // printing a message for much of the photo.
            ASSERT_EQ(PixelAt(*reference, x, y), (RGB{law(in.r), law(in.g), law(in.b)})) << x << ", " << y;
        }
    // The reference has just been matched to Law pixel by pixel, so equality with it ties the
    // other thread counts to Law as well.
    for (int threads : ThreadCountsToCompare())
        EXPECT_EQ(PlaneDifference(*run(threads), *reference), "") << threads << " threads";
}

} // namespace
