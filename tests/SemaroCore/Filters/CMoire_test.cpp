/*
 * Checks the moire filter, which puts the pixel of the unprocessed image back wherever the
 * smoothed processed image departs from it in all three channels. The processed plane is the
 * filter's input, while the unprocessed one reaches it through a proxy that must exist before the
 * filter runs. Expected results come from worked values and from a plain version of the rule that
 * computes each weight anew. That version is compared over many sizes, row paths and thread
 * counts.
 */
#include "SemaroCore/Filters/CMoire.h"

#include "Library/Utility/CARGBPlaneProxyDirect.h"
#include "LogCapture.h"
#include "PlaneFixture.h"
#include "params/CUserParams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace {

// Slider 0 gives sigma 0.5, where a direct neighbour weighs only 0.0003 and the average is nearly
// the pixel itself; slider 1000 gives sigma 2 and a wide average.
CUserParams MoireParams(float slider)
{
    CUserParams p;
    p.Moire_Enabled = true;
    p.mMoire_Value = slider;
    return p;
}

// The filter's law written out plainly, every weight from its exponential.
void ReferenceMoire(float slider, const CARGBPlane& processed, const CARGBPlane& original, CARGBPlane& out)
{
    const float sigma = static_cast<float>(slider * 1.5 / 1000 + 0.5);
    const float sigma2 = sigma * sigma;
    // The variance is squared once more: slider 500 gives sigma 1.25, variance 1.5625 and spread
    // 4.8828, so a neighbour at squared distance 1 weighs exp(-1 / 4.8828) = 0.8148.
    const float spread = static_cast<float>(2.0 * sigma2 * sigma2);
    const int w = processed.mWidth, h = processed.mHeight;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const RGB c = PixelAt(processed, x, y);
            float sr = 0, sg = 0, sb = 0, sw = 0;
            // The window reaches two pixels each way but never includes the last row or column. A
            // pixel in the last column is therefore averaged without itself, and an image one
            // pixel wide or high has no window at all.
            for (int yy = std::max(y - 2, 0); yy <= std::min(y + 2, h - 2); ++yy)
                for (int xx = std::max(x - 2, 0); xx <= std::min(x + 2, w - 2); ++xx) {
                    const int q = (xx - x) * (xx - x) + (yy - y) * (yy - y);
                    const float e = static_cast<float>(std::exp(static_cast<double>(static_cast<float>(q) / spread)));
                    // Dividing 1 by the rounded exponential instead of using a negative exponent
                    // fixes the rounding of the weight, and the planes are compared for exact
                    // equality.
                    const float wt = 1 / e;
                    const RGB n = PixelAt(processed, xx, yy);
                    // Each neighbour is capped at the centre's value, so brighter surroundings
                    // cannot raise the average above the pixel; only darker neighbours pull it
                    // down.
                    sr += static_cast<float>(std::min(c.r, n.r)) * wt;
                    sg += static_cast<float>(std::min(c.g, n.g)) * wt;
                    sb += static_cast<float>(std::min(c.b, n.b)) * wt;
                    sw += wt;
                }
            RGB v = c;
            const RGB o = PixelAt(original, x, y);
            // The test on sw comes first and keeps an empty window from dividing 0 by 0. The
            // difference is cut to an integer before the comparison, so a channel has to depart by
            // at least 16: 15.9 counts as 15.
            if (sw > 0 && std::abs(static_cast<int>(sr / sw - o.r)) > 15 &&
                std::abs(static_cast<int>(sg / sw - o.g)) > 15 && std::abs(static_cast<int>(sb / sw - o.b)) > 15)
                v = o;
            const size_t i = static_cast<size_t>(w) * y + x;
            out.mRed[i] = static_cast<uint8_t>(v.r);
            out.mGreen[i] = static_cast<uint8_t>(v.g);
            out.mBlue[i] = static_cast<uint8_t>(v.b);
        }
}

// Runs the filter over processed with original as the image from the host.
std::unique_ptr<CARGBPlane> RunMoire(CUserParams p, const CARGBPlane& processed, const CARGBPlane& original,
                                     bool* ran = nullptr)
{
    // The proxy is not passed to the filter, yet the unprocessed pixels have to come from it. It
    // is declared first so that it outlives the filter, and each run gets its own.
    CARGBPlaneProxyDirect proxy(original);
    CARGBPlane input(processed, "input");
    // Starts as a copy of the processed image, so a run that declines returns exactly that image.
    auto output = std::make_unique<CARGBPlane>(processed, "output");
    CMoire filter(&p, &input, output.get());
    const bool ok = filter.Apply();
    if (ran)
        *ran = ok;
    return output;
}

// The argument of Weight is the squared distance, which reaches 2 x 2 + 2 x 2 = 8 at the window's
// corner. PreApply has to run first, because the weights depend on the slider.
TEST(CMoire, WeightsMatchTheWorkedValues)
{
    struct Case { float slider; int q; float w; };
    const std::vector<Case> cases = {
        {500, 0, 1.0f}, {500, 1, 0.8148103f}, {500, 2, 0.66391575f}, {500, 4, 0.44078416f},
        {500, 5, 0.35915542f}, {500, 8, 0.19429065f}, {0, 0, 1.0f}, {0, 1, 0.00033546262f},
    };
    auto image = MakeFlatPlane(4, 4, {0, 0, 0});
    CARGBPlaneProxyDirect proxy(*image);
    for (const Case& c : cases) {
        CUserParams p = MoireParams(c.slider);
        CMoire filter(&p, image.get(), image.get());
        ASSERT_TRUE(filter.PreApply());
        EXPECT_FLOAT_EQ(filter.Weight(c.q), c.w) << "slider " << c.slider << ", q " << c.q;
    }
}

// On a flat plane the weighted average is the flat value at any window width, so the differences
// can be read straight from the table: 60, 40 and 20 all pass the limit of 15, but 30, 30 and 10
// do not.
TEST(CMoire, PutsBackTheUnprocessedPixelWhereAllChannelsDepart)
{
    struct Case { const char* what; float slider; RGB processed, original; bool restored; };
    const std::vector<Case> cases = {
        {"30 brighter in every channel", 0, {130, 130, 130}, {100, 100, 100}, true},
        {"30 darker in every channel", 0, {70, 80, 90}, {100, 110, 120}, true},
        {"one channel only 10 off", 0, {130, 130, 110}, {100, 100, 100}, false},
        {"a wide window on a flat area", 1000, {160, 140, 120}, {100, 100, 100}, true},
    };
    for (const Case& c : cases) {
        auto processed = MakeFlatPlane(7, 6, c.processed);
        auto original = MakeFlatPlane(7, 6, c.original);
        bool ran = false;
        auto out = RunMoire(MoireParams(c.slider), *processed, *original, &ran);
        ASSERT_TRUE(ran) << c.what;
        EXPECT_EQ(PlaneDifference(*out, c.restored ? *original : *processed), "") << c.what;
    }
}

// The planes and the slider are those of a case that is restored when nothing blocks it, so
// getting the processed plane back means that the filter declined. The opening log line is written
// even then; the line for the matched condition is not.
TEST(CMoire, DeclinesByItsSwitches)
{
    struct Case { const char* what; std::function<void(CUserParams&)> set; };
    const std::vector<Case> cases = {
        {"its switch clear", [](CUserParams& p) { p.Moire_Enabled = false; }},
        {"level", [](CUserParams& p) { p.SemaroLevelEnabled = true; }},
        {"level 2", [](CUserParams& p) { p.SemaroLevel2Enabled = true; }},
        {"too sharp", [](CUserParams& p) { p.Switch_TOO_SHARP = true; }},
        {"contrast", [](CUserParams& p) { p.ContrastEnabled = true; }},
        {"brightness", [](CUserParams& p) { p.BrightnessEnabled = true; }},
        {"under-exposed", [](CUserParams& p) { p.Under_Exposed_Picture = true; }},
    };
    auto processed = MakeFlatPlane(5, 5, {130, 130, 130});
    auto original = MakeFlatPlane(5, 5, {100, 100, 100});
    for (const Case& c : cases) {
        CUserParams p = MoireParams(0);
        c.set(p);
        LogCapture log;
        // Starts as the opposite of the expected result, so the check depends on the value that
        // Apply really returned.
        bool ran = true;
        auto out = RunMoire(p, *processed, *original, &ran);
        EXPECT_FALSE(ran) << c.what;
        EXPECT_EQ(PlaneDifference(*out, *processed), "") << c.what;
        EXPECT_TRUE(log.contains("Applying CMoire filter from plane at 0x")) << c.what;
        EXPECT_FALSE(log.hasLine("CMoire Condition matched.")) << c.what;
    }

    // The rows would read the unprocessed image beyond its end.
    auto small = MakeFlatPlane(3, 3, {100, 100, 100});
    bool ran = true;
    auto out = RunMoire(MoireParams(0), *processed, *small, &ran);
    EXPECT_FALSE(ran);
    EXPECT_EQ(PlaneDifference(*out, *processed), "");
}

// Sizes that break row loops: narrower or lower than the window (one pixel
// wide or high leaves the window empty, and such pixels stay), widths just
// short of, at and past a whole wide block with leftover columns. The lift
// varies by channel and place, so that some blocks depart in every channel,
// some in red only and some in red and green only.
TEST(CMoire, OddSizesMatchPlainArithmeticOnEveryPath)
{
    struct Size { int w, h; };
    const std::vector<Size> sizes = {{1, 1}, {1, 6}, {6, 1}, {2, 2}, {3, 5}, {5, 5}, {1, 40}, {40, 1},
                                     {36, 6}, {37, 6}, {38, 7}, {69, 9}, {101, 8}};
    for (const Size s : sizes) {
        auto original = MakePlaneFrom(s.w, s.h, [](int x, int y) {
            // Values stay below 200, so the largest lift of 50 ends at 249 at most and no channel
            // wraps when it is stored.
            return RGB{(20 * x + 7 * y) % 200, (30 * y + 3 * x) % 200, (x * y) % 200};
        });
        auto processed = MakePlaneFrom(s.w, s.h, [&](int x, int y) {
            const RGB o = PixelAt(*original, x, y);
            // Zones are 11 columns wide and shift with each row. Zone 0 is lifted by small amounts
            // only, zone 1 strongly in red, zone 2 also in green and zone 3 in all channels, so
            // neighbouring pixels in one block can need different decisions.
            const int zone = (x / 11 + y) % 4;
            return RGB{o.r + (zone > 0 ? 40 : 5), o.g + (zone > 1 ? 35 : 9), o.b + (zone > 2 ? 50 : 2)};
        });
        for (float slider : {0.0f, 500.0f}) {
            // The initial colour does not matter, because the reference writes every pixel, border
            // included.
            auto expected = MakeFlatPlane(s.w, s.h, {0, 0, 0});
            ReferenceMoire(slider, *processed, *original, *expected);
            for (const RowPath& path : RowPathsToCompare()) {
                bool ran = false;
                std::unique_ptr<CARGBPlane> out;
                WithRowPath(path, [&] { out = RunMoire(MoireParams(slider), *processed, *original, &ran); });
                EXPECT_TRUE(ran);
                EXPECT_EQ(PlaneDifference(*out, *expected), "")
                    << s.w << " x " << s.h << ", slider " << slider << ", " << path;
            }
        }
    }
}

TEST(CMoire, PhotoMatchesPlainArithmeticForEveryThreadCount)
{
    auto original = LoadSamplePlane("rocket.jpg", 200);
    // Processing that brightened the top strongly and the rest a little.
    auto processed = MakePlaneFrom(original->mWidth, original->mHeight, [&](int x, int y) {
        // In flat areas 40 is beyond the limit of 15 and 8 is within it, so both outcomes occur.
        // Bright pixels are lifted less because of the cap: 250 only reaches 255.
        const int lift = y < original->mHeight / 2 ? 40 : 8;
        const RGB o = PixelAt(*original, x, y);
        return RGB{std::min(o.r + lift, 255), std::min(o.g + lift, 255), std::min(o.b + lift, 255)};
    });
    CARGBPlane expected(*processed, "expected");
    ReferenceMoire(500, *processed, *original, expected);
    // Without at least one restored pixel the test could not tell a working filter from one that
    // copies its input.
    ASSERT_NE(PlaneDifference(expected, *processed), "");
    for (const RowPath& path : RowPathsToCompare())
        for (int threads : ThreadCountsToCompare()) {
            std::unique_ptr<CARGBPlane> out;
            WithRowPath(path, [&] {
                WithThreads(threads, [&] { out = RunMoire(MoireParams(500), *processed, *original); });
            });
            EXPECT_EQ(PlaneDifference(*out, expected), "") << threads << " threads, " << path;
        }
}

} // namespace
