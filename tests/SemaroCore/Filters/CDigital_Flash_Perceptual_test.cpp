// The digital flash: channels pushed away from the mean brightness by the
// flash strengths, then blended with the original image by the fade slider.
#include "SemaroCore/Filters/CDigital_Flash_Perceptual.h"
#include "Library/Utility/CARGBPlaneProxyDirect.h"
#include "params/CUserParams.h"

#include "LogCapture.h"
#include "PlaneFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

CUserParams FlashParams(float mean, float low, float high, float flash, float fade)
{
    CUserParams params;
    params.DigitalFlashEnabled = true;
    params.m_OriginalLuma = mean;
    params.m_P_C_H_C_F_L = low;
    params.m_P_C_H_C_F_H = high;
    params.mDigital_Flash_Value = flash;
    params.mFade_Value = fade;
    return params;
}

// Runs the filter on input with `original` as the host image; returns
// whether it ran, the result in input.
bool ApplyFlash(CUserParams& params, CARGBPlane& input, const CARGBPlane& original)
{
    CARGBPlaneProxyDirect proxy(original);
    CARGBPlane output(input, "output");
    CDigital_Flash_Perceptual filter(&params, &input, &output);
    return filter.Apply();
}

TEST(CDigital_Flash_Perceptual, FlashValuesAroundTheMean)
{
    // Fade 0 writes the flash values unchanged. Mean 100, both strengths 50.
    struct Case { RGB in, out; };
    const std::vector<Case> cases = {
        {{100, 100, 100}, {100, 100, 100}}, // the mean stays
        {{120, 120, 120}, {129, 129, 129}}, // near the mean: pushed up most
        {{150, 150, 150}, {154, 154, 154}},
        {{200, 200, 200}, {200, 200, 200}}, // far above: weight ~0
        {{90, 90, 90}, {89, 89, 89}},       // just below: pushed down
        {{50, 50, 50}, {57, 57, 57}},       // deep shadow: negative weight lifts
        {{0, 0, 0}, {27, 27, 27}},
        {{150, 100, 50}, {199, 100, 0}},    // one weight from the pixel's mean, per-channel sides
    };
    std::vector<RGB> pixels;
    for (const Case& c : cases)
        pixels.push_back(c.in);
    auto image = MakePlane(static_cast<int>(pixels.size()), 1, pixels);
    const auto original = MakeFlatPlane(image->mWidth, 1, {255, 255, 255});
    CUserParams params = FlashParams(100, 50, 50, 1000, 0);
    ASSERT_TRUE(ApplyFlash(params, *image, *original));
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(PixelAt(*image, static_cast<int>(i), 0), cases[i].out) << "input " << cases[i].in;
}

TEST(CDigital_Flash_Perceptual, HighStrengthAboveTheMeanLowBelow)
{
    // Strengths 60 x 700 / 1000 = 42 above the mean 128, 20 x 700 / 1000 = 14 below.
    auto image = MakePlane(1, 1, {{200, 128, 60}});
    const auto original = MakePlane(1, 1, {{0, 0, 0}});
    CUserParams params = FlashParams(128, 20, 60, 700, 0);
    CARGBPlaneProxyDirect proxy(*original);
    CARGBPlane output(*image, "output");
    CDigital_Flash_Perceptual filter(&params, image.get(), &output);
    ASSERT_TRUE(filter.Apply());
    EXPECT_EQ(filter.flashHigh(), 42.0f);
    EXPECT_EQ(filter.flashLow(), 14.0f);
    EXPECT_EQ(PixelAt(*image, 0, 0), (RGB{251, 128, 49}));
}

TEST(CDigital_Flash_Perceptual, BlendWithTheOriginal)
{
    struct Case
    {
        const char* what;
        float lightException, mean, flash, fade;
        bool flashes;
        RGB out;
    };
    // Input 154, original 40, mean 100, strengths 50.
    const std::vector<Case> cases = {
        // A highlight cast: no flash, the input is only blended (0.6 / 0.4).
        {"light exception, fade 500, flash 850", 1, 100, 850, 500, false, {85, 85, 85}},
        {"light exception, fade 0: input kept", 1, 100, 850, 0, false, {154, 154, 154}},
        {"no mean brightness: no flash either", 0, std::nanf(""), 850, 500, false, {85, 85, 85}},
        // alpha = 1 x 1.3 is limited to 1: the original comes back.
        {"fade 1000, flash 1000", 0, 100, 1000, 1000, true, {40, 40, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto image = MakeFlatPlane(2, 2, {154, 154, 154});
        const auto original = MakeFlatPlane(2, 2, {40, 40, 40});
        CUserParams params = FlashParams(c.mean, 50, 50, c.flash, c.fade);
        params.m_Histo_Light_Exception = c.lightException;
        LogCapture log;
        ASSERT_TRUE(ApplyFlash(params, *image, *original));
        EXPECT_EQ(PixelAt(*image, 1, 1), c.out);
        EXPECT_EQ(log.hasLine("CDigital_Flash_Perceptual 2nd Condition matched."), c.flashes);
    }
}

TEST(CDigital_Flash_Perceptual, DeclinesWhenOffOrWithoutAMatchingOriginal)
{
    auto image = MakeFlatPlane(3, 2, {154, 154, 154});
    CUserParams params = FlashParams(100, 50, 50, 1000, 0);
    params.DigitalFlashEnabled = false;
    EXPECT_FALSE(ApplyFlash(params, *image, *MakeFlatPlane(3, 2, {40, 40, 40})));
    EXPECT_EQ(PixelAt(*image, 2, 1), (RGB{154, 154, 154}));

    // An original of another size would be read past its end.
    params.DigitalFlashEnabled = true;
    EXPECT_FALSE(ApplyFlash(params, *image, *MakeFlatPlane(2, 2, {40, 40, 40})));
    EXPECT_EQ(PixelAt(*image, 2, 1), (RGB{154, 154, 154}));
}

TEST(CDigital_Flash_Perceptual, SameResultForEveryThreadCountAndEqualToThePixelLaw)
{
    const auto original = LoadSamplePlane("chelsea.png", 256);
    // Input differs from the original so that the blend reads the right one.
    const auto input = MakePlaneFrom(original->mWidth, original->mHeight, [&](int x, int y) {
        const RGB p = PixelAt(*original, x, y);
        return RGB{255 - p.r, p.g, p.b / 2};
    });
    const CUserParams params = FlashParams(110, 30, 45, 900, 400);
    auto run = [&](int threads) {
        auto image = std::make_unique<CARGBPlane>(*input, "image");
        WithThreads(threads, [&] {
            CUserParams p = params;
            EXPECT_TRUE(ApplyFlash(p, *image, *original));
        });
        return image;
    };
    const auto reference = run(1);

    // The flash and blend of one pixel written out from the law directly.
    const float high = 45 * 900.0f / 1000, low = 30 * 900.0f / 1000, mL = 110;
    const double a = (900.0f / 1000 - 0.7) / 0.3 / 5 + 1.1;
    const float alpha = static_cast<float>(400.0f / 1000 * a), beta = 1 - alpha;
    for (int y = 0; y < input->mHeight; ++y)
        for (int x = 0; x < input->mWidth; ++x) {
            const RGB in = PixelAt(*input, x, y), host = PixelAt(*original, x, y);
            const float w = CDigital_Flash_Perceptual::Weight(static_cast<float>(in.r + in.g + in.b) / 3, mL);
            auto channel = [&](int c, int c0) {
                const int flash = CDigital_Flash_Perceptual::FlashValue(c, w * (c >= mL ? high : low), mL);
                return static_cast<int>(c0 * alpha + flash * beta);
            };
            ASSERT_EQ(PixelAt(*reference, x, y),
                      (RGB{channel(in.r, host.r), channel(in.g, host.g), channel(in.b, host.b)}))
                << x << ", " << y;
        }
    for (int threads : ThreadCountsToCompare())
        EXPECT_EQ(PlaneDifference(*run(threads), *reference), "") << threads << " threads";
}

} // namespace
