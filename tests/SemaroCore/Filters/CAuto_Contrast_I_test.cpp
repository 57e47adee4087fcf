/*
 * Exercises a filter that restores an image's colour balance: it multiplies each channel by the
 * ratio of its original mean to its current one, scales overflowing pixels down and fades the
 * result towards the host's original image. Running builds a record that lets it run; the
 * fixture's Run installs the original, makes fresh planes and calls Apply. Tests then read ratios
 * and weights from the kept filter and pixels from mIn and mOut. Reference recomputes pixels from
 * those same ratios and weights, so it checks the pixel arithmetic, while separate tests pin how
 * the ratios and weights are derived.
 */
#include "LogCapture.h"
#include "PlaneFixture.h"

#include "Library/Utility/CARGBPlaneProxyDirect.h"
#include "SemaroCore/Filters/CAuto_Contrast_I.h"
#include "SemaroCore/Filters/PixelMath.h"
#include "Utility/CGenericEx.h"
#include "params/CUserParams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Means { float r0, g0, b0, r, g, b; };

// A record under which the filter runs, with the original and current
// channel means given.
CUserParams Running(const Means& m)
{
    CUserParams p;
    p.SemaroLevelEnabled = true;
    p.m_OriginalLumaR0 = m.r0;
    p.m_OriginalLumaG0 = m.g0;
    p.m_OriginalLumaB0 = m.b0;
    p.m_OriginalLumaR = m.r;
    p.m_OriginalLumaG = m.g;
    p.m_OriginalLumaB = m.b;
    p.m_OriginalLuma = (m.r + m.g + m.b) / 3;
    return p;
}

// Ratios 1.5, 1, 1 on a plain (not bright) image.
const Means kRedUp{150, 100, 100, 100, 100, 100};
// Ratios of 1, so the gain leaves the input as it is and only the fade can change pixels.
const Means kSame{100, 100, 100, 100, 100, 100};

class AutoContrastI : public ::testing::Test
{
protected:
    // The exception stack is static and outlives a test, so it is emptied on both sides: the
    // cancel test reads the root cause, and an earlier test's exception could be taken for it.
    void SetUp() override { CGenericEx::clearExceptionStack(); }
    void TearDown() override { CGenericEx::clearExceptionStack(); }

    // Runs the filter on a copy of in (mIn), with original as the host's
    // image; the output (mOut) starts as a copy of in too.
    bool Run(CUserParams& p, const CARGBPlane& original, const CARGBPlane& in,
             std::unique_ptr<CAuto_Contrast_I>* keep = nullptr)
    {
        // The proxy must exist before Apply and live through it, since this is how the filter
        // reaches the original.
        CARGBPlaneProxyDirect proxy(original);
        mIn = std::make_unique<CARGBPlane>(in, "in");
        mOut = std::make_unique<CARGBPlane>(in, "out");
        auto f = std::make_unique<CAuto_Contrast_I>(&p, mIn.get(), mOut.get());
        const bool ok = f->Apply();
        // The filter is handed out even when Apply returned false. It was built on raw pointers to
        // p, mIn and mOut, and the next Run replaces both planes, so read only its stored ratios
        // and weights from then on.
        if (keep)
            *keep = std::move(f);
        return ok;
    }

    std::unique_ptr<CARGBPlane> mIn;
    std::unique_ptr<CARGBPlane> mOut;
};

// The law without tables: gain, overflow rescale, fade.
std::unique_ptr<CARGBPlane> Reference(const CAuto_Contrast_I& f, const CARGBPlane& in, const CARGBPlane& original)
{
    auto out = std::make_unique<CARGBPlane>(in, "reference");
    for (int i = 0; i < in.ImageSize; ++i) {
        // Each gained value is cut to an integer before the overflow test, so 170 x 1.5 = 255
        // stays and 171 x 1.5 = 256.5 counts as 256. The blend below truncates again; rounding at
        // either step could give other pixels.
        int r = static_cast<int>(in.mRed[i] * f.RatioR);
        int g = static_cast<int>(in.mGreen[i] * f.RatioG);
        int b = static_cast<int>(in.mBlue[i] * f.RatioB);
        PixelMath::RescaleOverflow(r, g, b);
        out->mRed[i] = static_cast<uint8_t>(original.mRed[i] * f.Fade_Value_factor + r * f.Fade_Inverse);
        out->mGreen[i] = static_cast<uint8_t>(original.mGreen[i] * f.Fade_Value_factor + g * f.Fade_Inverse);
        out->mBlue[i] = static_cast<uint8_t>(original.mBlue[i] * f.Fade_Value_factor + b * f.Fade_Inverse);
    }
    return out;
}

} // namespace

TEST_F(AutoContrastI, GainKeepsTheHueOfOverflowingPixels)
{
    struct Case { RGB in, out; };
    const std::vector<Case> cases = {
        {{200, 150, 100}, {254, 127, 84}},   // 300 > 255: scaled by 254 / 300
        {{100, 100, 100}, {150, 100, 100}},
        {{170, 255, 0}, {255, 255, 0}},      // 255 does not overflow
        {{171, 255, 0}, {254, 253, 0}},      // 256 does
    };
    for (const Case& c : cases) {
        auto in = MakeFlatPlane(1, 1, c.in);
        CUserParams p = Running(kRedUp);
        p.mFade_Value = 0;   // the fade leaves the gained image as it is
        ASSERT_TRUE(Run(p, *in, *in));
        EXPECT_EQ(PixelAt(*mOut, 0, 0), c.out) << c.in;
    }
}

TEST_F(AutoContrastI, RatiosOfTheMeans)
{
    struct Case { const char* what; Means m; float r, g, b; };
    // In the bright case 200 / 160 would give 1.25, but 127.5 / 160 = 0.796875 is used instead.
    // The last case keeps 1.25 for red and green because its blue ratio, 150 / 160 = 0.9375, is
    // below 1.
    const std::vector<Case> cases = {
        {"plain", {120, 90, 110, 100, 100, 100}, 1.2f, 0.9f, 1.1f},
        {"a zero current mean divides by 1", {50, 100, 100, 0, 100, 100}, 50, 1, 1},
        {"nothing measured restores nothing", {0, 0, 0, 0, 0, 0}, 1, 1, 1},
        // Bright and brightening on every channel: the ratios keep their
        // balance and aim the mean at 127.5: 127.5 / 160.
        {"bright", {200, 200, 200, 160, 160, 160}, 0.796875f, 0.796875f, 0.796875f},
        {"brightening, not bright", {120, 120, 120, 100, 100, 100}, 1.2f, 1.2f, 1.2f},
        {"bright but one channel darkens", {200, 200, 150, 160, 160, 160}, 1.25f, 1.25f, 0.9375f},
    };
    // The pixels are 160 in each case, also in those that are not bright, so brightness is judged
    // from the record's means and not from the image.
    auto in = MakeFlatPlane(2, 2, {160, 160, 160});
    for (const Case& c : cases) {
        CUserParams p = Running(c.m);
        std::unique_ptr<CAuto_Contrast_I> f;
        ASSERT_TRUE(Run(p, *in, *in, &f)) << c.what;
        EXPECT_EQ(f->RatioR, c.r) << c.what;
        EXPECT_EQ(f->RatioG, c.g) << c.what;
        EXPECT_EQ(f->RatioB, c.b) << c.what;
    }
}

TEST_F(AutoContrastI, FadeWeightsFromSliderSizeAndLevels)
{
    struct Case { const char* what; int w, h; float fade, level1, level2; float inverse, factor; };
    // The two weights add up to 1. The factor is capped there: 1.2 x 0.896 is about 1.075, which
    // becomes 1, while 1.1 x 0.896 stays at about 0.985.
    const std::vector<Case> cases = {
        {"no fade", 4, 4, 0, 0, 0, 1, 0},
        {"full fade on half a million pixels", 800, 625, 1000, 0, 0, 0, 1},
        // 1000 x 1000: size factor 0.896, so m = 1.1 stays below 1 ...
        {"full fade, level at 268", 1000, 1000, 1000, 268, 0, 1 - 0.98526531f, 0.98526531f},
        // ... and a level term of 1 (m = 1.2) passes it.
        {"full fade, level 1000", 1000, 1000, 1000, 1000, 0, 0, 1},
        {"full fade, second level 1000", 1000, 1000, 1000, 0, 1000, 0, 1},
    };
    for (const Case& c : cases) {
        auto original = MakePlaneFrom(c.w, c.h, [](int x, int y) { return RGB{x % 256, y % 256, 77}; });
        auto in = MakePlaneFrom(c.w, c.h, [](int x, int y) { return RGB{y % 256, 33, x % 256}; });
        CUserParams p = Running(kSame);
        p.mFade_Value = c.fade;
        p.SemaroLevelValue = c.level1;
        p.SemaroLevel2Enabled = c.level2 > 0;
        p.SemaroLevel2Value = c.level2;
        std::unique_ptr<CAuto_Contrast_I> f;
        ASSERT_TRUE(Run(p, *original, *in, &f)) << c.what;
        EXPECT_EQ(f->Fade_Inverse, c.inverse) << c.what;
        EXPECT_EQ(f->Fade_Value_factor, c.factor) << c.what;
        if (c.factor == 1) {
            EXPECT_EQ(PlaneDifference(*mOut, *original), "") << c.what;
        }
        if (c.factor == 0) {
            EXPECT_EQ(PlaneDifference(*mOut, *in), "") << c.what;
        }
    }
}

TEST_F(AutoContrastI, RunsOnlyWhenAnIterationLevelIsOnAndTheImageNotTooSharp)
{
    struct Case { bool semI, semII, level1, level2, normal, under; bool tooSharp, runs; };
    // Each declining row breaks one condition: too sharp, no level on, not a normal picture, under
    // exposed. Level 1 or level 2 alone is enough to run.
    const std::vector<Case> cases = {
        {true, false, true, false, true, false, false, true},    // both switches are needed for too sharp
        {true, true, true, false, true, false, true, false},
        {false, false, false, false, true, false, false, false},
        {false, false, false, true, true, false, false, true},
        {false, false, true, false, false, false, false, false},
        {false, false, true, false, true, true, false, false},
    };
    auto in = MakePlaneFrom(5, 3, [](int x, int y) { return RGB{40 * x, 50 * y, 100}; });
    for (const Case& c : cases) {
        CUserParams p = Running(kRedUp);
        p.Switch_TOO_SHARP_SEM_I = c.semI;
        p.Switch_TOO_SHARP_SEM_II = c.semII;
        p.SemaroLevelEnabled = c.level1;
        p.SemaroLevel2Enabled = c.level2;
        p.Normal_Picture = c.normal;
        p.Under_Exposed_Picture = c.under;
        LogCapture log(4);
        EXPECT_EQ(Run(p, *in, *in), c.runs);
        EXPECT_EQ(p.Switch_TOO_SHARP, c.tooSharp);   // written also when declining
        EXPECT_TRUE(log.hasLine(std::string("Switch_TOO_SHARP auto contratst ") + (c.semII ? "1" : "0") + "  " +
                                (c.semI ? "1" : "0")));
        if (!c.runs) {
            EXPECT_EQ(PlaneDifference(*mIn, *in), "");
            EXPECT_EQ(PlaneDifference(*mOut, *in), "");
        } else {
            EXPECT_NE(PlaneDifference(*mIn, *in), "");   // the red gain of 1.5 was handed over
            EXPECT_TRUE(log.hasLine("CAuto_Contrast_I Condition matched and Soft_Semaro is 1."));
            EXPECT_TRUE(log.hasLine("CAuto_Contrast_I Filter complete."));
        }
    }

    // Without the host's original at this size there is nothing to fade to.
    auto other = MakeFlatPlane(3, 5, {1, 2, 3});
    // 3 x 5 and 5 x 3 both hold 15 pixels, so comparing pixel counts would not be enough to
    // decline here; width and height have to match.
    CUserParams p = Running(kRedUp);
    EXPECT_FALSE(Run(p, *other, *in));
    EXPECT_EQ(PlaneDifference(*mIn, *in), "");
    EXPECT_EQ(PlaneDifference(*mOut, *in), "");
}

TEST_F(AutoContrastI, TablesMatchTheDirectLawForEveryThreadCount)
{
    auto photo = LoadSamplePlane("coffee.png");
    // A processed version to restore, and a ramp through every value.
    auto processed = MakePlaneFrom(photo->mWidth, photo->mHeight, [&](int x, int y) {
        const RGB o = PixelAt(*photo, x, y);
        return RGB{o.r * 3 / 4, std::min(255, o.g + 20), o.b};
    });
    // An odd width leaves a tail for the plain row; past the first 50 rows
    // (those may log) the rows take the table and the wide fade.
    auto ramp = MakePlaneFrom(253, 64, [](int x, int y) { return RGB{x, 255 - x, (x + 85 * y) % 256}; });
    auto rampOriginal = MakePlaneFrom(253, 64, [](int x, int y) { return RGB{255 - x, 128 + y, x}; });
    struct Input { const CARGBPlane* in; const CARGBPlane* original; };
    for (const Input& input : {Input{processed.get(), photo.get()}, Input{ramp.get(), rampOriginal.get()}}) {
        for (int threads : ThreadCountsToCompare())
            for (const RowPath& path : RowPathsToCompare()) {
                // Gains of 1.5 on red and 1.1 on blue push the ramp's high values past 255, so the
                // overflow rescale is compared too.
                CUserParams p = Running({150, 90, 110, 100, 100, 100});
                p.mFade_Value = 300;
                p.SemaroLevelValue = 600;
                std::unique_ptr<CAuto_Contrast_I> f;
                WithThreads(threads, [&] {
                    // A failed ASSERT_TRUE leaves only the lambda, not the test. The comparison
                    // after it can still use f, because Run fills it whatever Apply returns.
                    WithRowPath(path, [&] { ASSERT_TRUE(Run(p, *input.original, *input.in, &f)); });
                });
                EXPECT_EQ(PlaneDifference(*mOut, *Reference(*f, *input.in, *input.original)), "")
                    << threads << " threads, " << path;
            }
    }
}

TEST_F(AutoContrastI, CancelRaisesFromItsOwnSourceAndLeavesTheInput)
{
    auto in = MakeFlatPlane(3, 3, {10, 20, 30});
    CUserParams p = Running(kRedUp);
    p.mUserCanceled = true;
    EXPECT_FALSE(Run(p, *in, *in));
    EXPECT_EQ(PlaneDifference(*mIn, *in), "");
    // The root cause is dereferenced next, so a missing one must end the test here. Source name
    // and line number are compared exactly, which makes both part of the behaviour to keep when
    // the filter is edited.
    ASSERT_NE(CGenericEx::rootCause(), nullptr);
    EXPECT_EQ(CGenericEx::rootCause()->message(), "User canceled.");
    EXPECT_EQ(CGenericEx::rootCause()->file(), "SemaroCore/Filters/CAuto_Contrast_I");
    EXPECT_EQ(CGenericEx::rootCause()->line(), 171);
}
