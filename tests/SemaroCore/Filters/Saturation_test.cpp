#include "SemaroCore/Filters/Saturation.h"

#include "LogCapture.h"
#include "PlaneFixture.h"
#include "params/CUserParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

CUserParams SaturationParams(float slider)
{
    CUserParams p;
    p.SaturationEnabled = true;
    p.SaturationValue = slider;
    return p;
}

std::unique_ptr<CARGBPlane> RunSaturation(CUserParams& p, const CARGBPlane& image, bool* ran = nullptr,
                                          const std::function<void(const Saturation&)>& inspect = {})
{
    CARGBPlane input(image, "input");
    auto output = std::make_unique<CARGBPlane>(image, "output");
    Saturation filter(&p, &input, output.get());
    const bool ok = filter.Apply();
    if (ran)
        *ran = ok;
    if (inspect)
        inspect(filter);
    return output;
}

TEST(Saturation, HsvModeRaisesOrLowersSaturationKeepingValueAndHue)
{
    struct Case { float slider; RGB in, out; };
    const std::vector<Case> cases = {
        {700, {150, 120, 100}, {150, 111, 85}},
        {1000, {150, 120, 100}, {150, 102, 70}},
        {900, {255, 0, 0}, {255, 0, 0}}, // already fully saturated
        {800, {120, 60, 200}, {85, 0, 200}},
        {250, {200, 100, 50}, {200, 150, 125}},
        {100, {100, 150, 200}, {180, 190, 200}},
        {0, {200, 100, 50}, {200, 200, 200}},
    };
    for (const Case& c : cases) {
        // The row law alone: a 1 x 1 image has no samples for the restore.
        auto image = MakePlane(1, 1, {c.in});
        CUserParams p = SaturationParams(c.slider);
        auto out = RunSaturation(p, *image, nullptr, [](const Saturation& f) { EXPECT_EQ(f.mRatio, 1.0); });
        EXPECT_EQ(PixelAt(*out, 0, 0), c.out) << "slider " << c.slider << ", " << c.in;
    }
}

TEST(Saturation, BandLawDampsAroundTheChannelsOwnMean)
{
    struct Case { const char* what; int c; float mc, max, spread; int out; };
    const std::vector<Case> cases = {
        {"at its mean: the full damping", 100, 100, 150, 50, 87},
        {"at the largest mean", 150, 100, 150, 50, 149},
        {"above the largest mean", 255, 100, 150, 50, 255},
        {"below its mean", 80, 100, 150, 50, 76},
        {"above its mean", 120, 100, 150, 50, 116},
        {"never below 0", 0, 100, 150, 50, 0},
        // A channel mean of 0: the distance ratio is infinite or, on the
        // largest mean itself, 0 / 0, which counts as no distance.
        {"mean 0, below the largest", 10, 0, 20, 20, 6},
        {"mean 0, on the largest", 20, 0, 20, 20, 19},
        {"mean 0, above the largest", 30, 0, 20, 20, 30},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Saturation::BandValue(c.c, c.mc, c.max, c.spread, 0.25f, 11.0f), c.out) << c.what;
}

TEST(Saturation, BandModeKeepsTheDominantChannelAndDampsTheOthers)
{
    auto photo = LoadSamplePlane("chelsea.png", 256);
    CUserParams p = SaturationParams(550);
    CARGBPlane input(*photo, "input");
    CARGBPlane output(*photo, "output");
    Saturation f(&p, &input, &output);
    ASSERT_TRUE(f.PreApply());
    ASSERT_TRUE(f.DoApplyParallel());
    EXPECT_TRUE(f.mBand);
    EXPECT_EQ(f.beta, 0.25f);
    const float means[3] = {f.mR, f.mG, f.mB};
    const int dominant = means[0] >= means[1] && means[0] >= means[2] ? 0 : means[1] >= means[2] ? 1 : 2;
    ASSERT_LT(means[(dominant + 1) % 3], f.mMax) << "the photo needs one dominant channel";
    ASSERT_LT(means[(dominant + 2) % 3], f.mMax) << "the photo needs one dominant channel";
    for (int y = 0; y < photo->mHeight; ++y)
        for (int x = 0; x < photo->mWidth; ++x) {
            const RGB in = PixelAt(*photo, x, y);
            const RGB out = PixelAt(output, x, y);
            const int ins[3] = {in.r, in.g, in.b};
            const int outs[3] = {out.r, out.g, out.b};
            for (int k = 0; k < 3; ++k) {
                if (k == dominant) {
                    ASSERT_EQ(outs[k], ins[k]) << "(" << x << ", " << y << ")";
                    continue;
                }
                const float spread = means[k] == f.mMiddle ? f.mSpreadMaxMiddle : f.mSpreadMaxMin;
                ASSERT_EQ(outs[k], Saturation::BandValue(ins[k], means[k], f.mMax, spread, f.beta, 11.0f))
                    << "(" << x << ", " << y << ") channel " << k;
                ASSERT_LE(outs[k], ins[k]);
                ASSERT_LE(ins[k] - outs[k], std::ceil(spread * f.beta)) << "(" << x << ", " << y << ")";
            }
        }
}

TEST(Saturation, RestoresTheMeanBrightnessWhenItCan)
{
    struct Case { const char* what; std::unique_ptr<CARGBPlane> image; float slider; RGB out; double ratio; };
    std::vector<Case> cases;
    // Grey at V = 200, then scaled by mean_in / mean_out = 116.67 / 200.
    cases.push_back({"grey, back to the mean", MakeFlatPlane(12, 12, {200, 100, 50}), 0, {116, 116, 116},
                     static_cast<double>(350 / 3.0f) / 200});
    cases.push_back({"black result", MakeFlatPlane(12, 12, {0, 0, 0}), 1000, {0, 0, 0}, 1.0});
    // 6 x 6 with step 5: mean_in has one sample, mean_out none.
    cases.push_back({"nothing sampled", MakeFlatPlane(6, 6, {200, 100, 50}), 0, {200, 200, 200}, 1.0});
    for (const Case& c : cases) {
        CUserParams p = SaturationParams(c.slider);
        double ratio = -1;
        auto out = RunSaturation(p, *c.image, nullptr, [&](const Saturation& f) { ratio = f.mRatio; });
        EXPECT_EQ(ratio, c.ratio) << c.what;
        EXPECT_EQ(PlaneDifference(*out, *MakeFlatPlane(c.image->mWidth, c.image->mHeight, c.out)), "") << c.what;
    }

    // At 0 every pixel of a photo turns grey and stays grey through the
    // restore.
    auto photo = LoadSamplePlane("astronaut.png", 256);
    CUserParams p = SaturationParams(0);
    auto out = RunSaturation(p, *photo);
    for (int y = 0; y < photo->mHeight; ++y)
        for (int x = 0; x < photo->mWidth; ++x) {
            const RGB v = PixelAt(*out, x, y);
            ASSERT_TRUE(v.r == v.g && v.g == v.b) << "(" << x << ", " << y << ") " << v;
        }
}

TEST(Saturation, TakesTheEarlierBrightnessAfterTheLocalContrastSteps)
{
    struct Case { const char* what; std::function<void(CUserParams&)> set; bool earlier; };
    auto automatic = [](CUserParams& p) {
        p.BilinearFilteringEnabled = p.SemaroLevelEnabled = p.SemaroLevel2Enabled = p.mFade_Enabled = true;
    };
    const std::vector<Case> cases = {
        {"no local contrast", [](CUserParams&) {}, false},
        {"first level", [](CUserParams& p) { p.SemaroLevelEnabled = true; }, true},
        {"second level", [](CUserParams& p) { p.SemaroLevel2Enabled = true; }, true},
        {"too sharp", [](CUserParams& p) { p.SemaroLevelEnabled = p.Switch_TOO_SHARP = true; }, false},
        {"under-exposed", [](CUserParams& p) { p.SemaroLevelEnabled = p.Under_Exposed_Picture = true; }, false},
        {"all four automatic switches", automatic, false},
        {"three of them", [&](CUserParams& p) { automatic(p); p.mFade_Enabled = false; }, true},
    };
    auto image = MakeFlatPlane(12, 12, {90, 60, 30});
    for (const Case& c : cases) {
        CUserParams p = SaturationParams(300);
        p.m_OriginalLuma0 = 77;
        c.set(p);
        float meanIn = -1;
        RunSaturation(p, *image, nullptr, [&](const Saturation& f) { meanIn = f.mean_in; });
        EXPECT_EQ(meanIn, c.earlier ? 77.0f : 60.0f) << c.what;
    }
}

TEST(Saturation, DeclinesWhenSwitchedOff)
{
    auto image = MakePlaneFrom(8, 8, [](int x, int y) { return RGB{30 * x, 30 * y, 100}; });
    CUserParams p = SaturationParams(800);
    p.SaturationEnabled = false;
    LogCapture log;
    CARGBPlane input(*image, "input");
    auto output = MakeFlatPlane(8, 8, {1, 2, 3});
    Saturation filter(&p, &input, output.get());
    EXPECT_FALSE(filter.Apply());
    EXPECT_EQ(PlaneDifference(input, *image), "");
    EXPECT_EQ(PlaneDifference(*output, *MakeFlatPlane(8, 8, {1, 2, 3})), "");
    EXPECT_FALSE(log.hasLine("CSaturation Condition matched."));
}

TEST(Saturation, PhotoGivesTheSameResultForEveryThreadCount)
{
    auto photo = LoadSamplePlane("coffee.png", 256);
    for (float slider : {250.0f, 550.0f, 900.0f}) {
        std::unique_ptr<CARGBPlane> reference;
        for (int threads : ThreadCountsToCompare()) {
            CUserParams p = SaturationParams(slider);
            LogCapture log;
            std::unique_ptr<CARGBPlane> out;
            WithThreads(threads, [&] { out = RunSaturation(p, *photo); });
            EXPECT_TRUE(log.hasLine("Saturation Filter complete."));
            if (!reference) {
                reference = std::move(out);
                EXPECT_NE(PlaneDifference(*reference, *photo), "") << "slider " << slider;
                continue;
            }
            EXPECT_EQ(PlaneDifference(*out, *reference), "") << "slider " << slider << ", " << threads << " threads";
        }
    }
}

} // namespace
