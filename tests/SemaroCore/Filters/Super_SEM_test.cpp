/*
 * Checks two filters against slow, plain reimplementations and hand-computed pixels. Super_SEM
 * replaces a pixel by a weighted 5 x 5 mean where its surroundings are similar enough;
 * Super_SEM_II puts the original pixel back where processing raised a channel too far. RunFilter
 * drives both in place: the plane goes in as input and holds the result afterwards. The second
 * filter also needs the unprocessed image, which reaches it through a live CARGBPlaneProxyDirect
 * and not through an argument, so that proxy must be constructed before the run and outlive it.
 * Comparisons with the references are exact, across row paths and, for the photos, thread counts.
 */
#include "SemaroCore/Filters/Super_SEM.h"
#include "SemaroCore/Filters/Super_SEM_II.h"

#include "Library/Utility/CARGBPlaneProxyDirect.h"
#include "PlaneFixture.h"
#include "Utility/CGenericEx.h"
#include "params/CUserParams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Turns on the level 3 switch that Super_SEM depends on. The slider runs up to 1000 in these tests
// and is divided by 1000 to give the level.
CUserParams SmoothingParams(float slider)
{
    CUserParams p;
    p.SemaroLevel3Enabled = true;
    p.SemaroLevel3Value = slider;
    return p;
}

// Runs the filter on the plane, which then holds the result.
template <class Filter>
bool RunFilter(CUserParams& params, CARGBPlane& plane)
{
    // The output begins as a copy of the plane, so pixels the filter leaves unwritten, such as the
    // borders, keep their values when the output becomes the result.
    CARGBPlane output(plane, "output");
    Filter filter(&params, &plane, &output);
    return filter.Apply();
}

// Smoothing as described: row-major single-precision sums over the 5 x 5
// window, the distance roots in double, for 3 <= x < W - 3, 3 <= y < H - 3.
std::unique_ptr<CARGBPlane> ReferenceSmoothing(const CARGBPlane& in, float slider)
{
    // Weights are indexed by squared distance from the centre, dx * dx + dy * dy, so a corner of
    // the window at (2, 2) uses w[8].
    const auto w = Super_SEM::MakeWeights();
    const float level = slider / 1000;
    auto out = std::make_unique<CARGBPlane>(in, "reference");
    // The margin is 3 although the window reaches only 2 pixels out, so the outermost ring that
    // could be computed is left as it was.
    for (int y = 3; y < in.mHeight - 3; ++y)
        for (int x = 3; x < in.mWidth - 3; ++x) {
            const RGB o = PixelAt(in, x, y);
            // Single-precision addition rounds at every step. Changing the loop order or the type
            // of these sums can shift a last bit, which the truncation below can turn into a whole
            // grey level.
            float g[3] = {0, 0, 0}, d = 0, sum = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    const RGB p = PixelAt(in, x + dx, y + dy);
                    const float wt = w[dx * dx + dy * dy];
                    g[0] += wt * p.r;
                    g[1] += wt * p.g;
                    g[2] += wt * p.b;
                    const float r = static_cast<float>(o.r) - p.r, gg = static_cast<float>(o.g) - p.g,
                                b = static_cast<float>(o.b) - p.b;
                    // The squared distance is a whole number of at most 3 * 255 * 255 = 195075,
                    // which a float holds exactly, so rounding enters only with the root and the
                    // running sum.
                    d += static_cast<float>(std::sqrt(static_cast<double>(r * r + gg * gg + b * b)));
                    sum += p.r + p.g + p.b;
                }
            const float m = sum / 3.0f;
            // The limit is evaluated in double because 0.3 is a double: 0.05 at slider 0 and 0.35
            // at slider 1000. In an all-black window d and m are both 0, the quotient is NaN, the
            // comparison is false and the pixel stays.
            if (d / m < level * 0.3 + 0.05f) {
                const size_t i = static_cast<size_t>(in.mWidth) * y + x;
                // The divisor is 20 while the 25 weights add up to about 19.62, so smoothing
                // darkens slightly and 255 becomes at most 250, which fits a byte.
                out->mRed[i] = static_cast<uint8_t>(static_cast<int>(g[0] / 20));
                out->mGreen[i] = static_cast<uint8_t>(static_cast<int>(g[1] / 20));
                out->mBlue[i] = static_cast<uint8_t>(static_cast<int>(g[2] / 20));
            }
        }
    return out;
}

// Walks the size of the first plane, so the second must be at least as large.
int ChangedPixels(const CARGBPlane& a, const CARGBPlane& b)
{
    int n = 0;
    for (int y = 0; y < a.mHeight; ++y)
        for (int x = 0; x < a.mWidth; ++x)
            n += !(PixelAt(a, x, y) == PixelAt(b, x, y));
    return n;
}

} // namespace

TEST(Super_SEM, Weights)
{
    const auto w = Super_SEM::MakeWeights();
    // These six indices are the only values dx * dx + dy * dy takes for offsets from -2 to 2; 3, 6
    // and 7 cannot occur.
    const std::vector<std::pair<int, float>> expected = {{0, 1.38888884f}, {1, 1.18353295f}, {2, 1.00854027f},
                                                         {4, 0.732350647f}, {5, 0.624068022f}, {8, 0.386162937f}};
    for (const auto& [i, value] : expected)
        EXPECT_EQ(w[i], value) << "w[" << i << "]";
}

// Every squared colour distance a window can produce has the root the
// direct arithmetic gives.
TEST(Super_SEM, SinglePrecisionRootEqualsTheRoundedDoubleRoot)
{
    // Mismatches are counted and checked once, so a wrong root formula gives one failure and not a
    // flood of them.
    int mismatches = 0;
    for (int n = 0; n <= Super_SEM::kMaxSquaredDistance; ++n)
        mismatches += Super_SEM::RowColourDistance(n) != Super_SEM::ColourDistance(n);
    EXPECT_EQ(mismatches, 0);
}

// Flat 200 at slider 100 is smoothed to trunc(200 x 19.62 / 20) = 196, but
// only for 3 <= x < W - 3 and 3 <= y < H - 3; small images decline or have
// nothing to smooth.
TEST(Super_SEM, FlatAreaAndUntouchedBorders)
{
    struct Case
    {
        int width, height;
        bool runs;
    };
    // A side of 5 is accepted and a side of 4 declined. Between 5 and 6 the filter runs but the
    // inner range is empty: for width 5 it would need 3 <= x < 2. A 7 x 7 plane has exactly one
    // inner pixel, a 9 x 8 plane has 3 x 2.
    const std::vector<Case> cases = {{9, 8, true}, {7, 7, true}, {5, 9, true}, {9, 5, true}, {9, 6, true},
                                     {4, 9, false}, {9, 4, false}};
    for (const Case& c : cases) {
        auto plane = MakeFlatPlane(c.width, c.height, {200, 200, 200});
        CUserParams p = SmoothingParams(100);
        EXPECT_EQ(RunFilter<Super_SEM>(p, *plane), c.runs) << c.width << "x" << c.height;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const bool inside = x >= 3 && x < c.width - 3 && y >= 3 && y < c.height - 3;
                const int v = inside ? 196 : 200;
                EXPECT_EQ(PixelAt(*plane, x, y), (RGB{v, v, v}))
                    << c.width << "x" << c.height << " at (" << x << ", " << y << ")";
            }
    }
}

// A 7 x 7 grey area of one value with a different centre: only the centre
// is processed, and smoothed only while the distance ratio stays below
// level x 0.3 + 0.05.
TEST(Super_SEM, SmoothingThreshold)
{
    struct Case
    {
        float slider;
        int around, centre;
        int expected;
    };
    // With one differing centre the ratio is 24 * |difference| * sqrt(3) over 24 * around +
    // centre. At slider 1000 the limit is 0.35: 100 around 120 gives 831.4 / 2520 = 0.330 and is
    // smoothed to 99, while 125 gives 1039.2 / 2525 = 0.412 and stays. At slider 100 the limit is
    // 0.08, and 110 gives 0.166.
    const std::vector<Case> cases = {
        {0, 34, 35, 33},    // ratio 0.04885 < 0.05
        {0, 33, 34, 34},    // ratio 0.05033: kept
        {1000, 100, 120, 99},
        {1000, 100, 125, 125},
        {100, 100, 110, 110},
    };
    for (const Case& c : cases) {
        auto plane = MakePlaneFrom(7, 7, [&](int x, int y) {
            const int v = x == 3 && y == 3 ? c.centre : c.around;
            return RGB{v, v, v};
        });
        CUserParams p = SmoothingParams(c.slider);
        ASSERT_TRUE(RunFilter<Super_SEM>(p, *plane));
        EXPECT_EQ(PixelAt(*plane, 3, 3), (RGB{c.expected, c.expected, c.expected}))
            << "slider " << c.slider << " " << c.around << "/" << c.centre;
    }
}

TEST(Super_SEM, SharpEdgeAndBlackAreaKept)
{
    for (int edgeValue : {255, 0}) {
        // Half the window black, half white; or all black (0 / 0).
        const auto original = MakePlaneFrom(10, 10, [&](int x, int) {
            // The edge survives even the widest limit of 0.35. The closest call is x = 6, whose
            // window holds one black column of five: 5 * 441.7 / (20 * 255) = 0.433.
            return x < 5 ? RGB{0, 0, 0} : RGB{edgeValue, edgeValue, edgeValue};
        });
        CARGBPlane plane(*original, "plane");
        CUserParams p = SmoothingParams(1000);
        ASSERT_TRUE(RunFilter<Super_SEM>(p, plane));
        EXPECT_EQ(PlaneDifference(plane, *original), "") << edgeValue;
    }
}

TEST(Super_SEM, DeclinesWhenOff)
{
    const auto photo = LoadSamplePlane("coffee.png", 64);
    CARGBPlane plane(*photo, "plane");
    CUserParams p = SmoothingParams(1000);
    // The slider stays at its maximum, so the switch alone has to stop the filter.
    p.SemaroLevel3Enabled = false;
    EXPECT_FALSE(RunFilter<Super_SEM>(p, plane));
    EXPECT_EQ(PlaneDifference(plane, *photo), "");
}

TEST(Super_SEM, CancelRaisesFromRow)
{
    CGenericEx::clearExceptionStack();
    auto plane = MakeFlatPlane(9, 9, {200, 200, 200});
    CUserParams p = SmoothingParams(100);
    p.mUserCanceled = true;
    EXPECT_FALSE(RunFilter<Super_SEM>(p, *plane));
    // An inner pixel is probed because a completed run would have turned it into 196; a border
    // pixel would read 200 either way.
    EXPECT_EQ(PixelAt(*plane, 4, 4), (RGB{200, 200, 200}));
    const CGenericEx* root = CGenericEx::rootCause();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->message(), "User canceled.");
    EXPECT_EQ(root->file(), "SemaroCore/Filters/Super_SEM");
    // The source name and line number are expected literally, so they have to stay as they are
    // even when code in the filter moves.
    EXPECT_EQ(root->line(), 74);
    CGenericEx::clearExceptionStack();
}

TEST(Super_SEM, PhotoMatchesReferenceForEveryThreadCount)
{
    for (float slider : {100.0f, 1000.0f}) {
        const auto original = LoadSamplePlane("astronaut.png", 203);
        const auto reference = ReferenceSmoothing(*original, slider);
        // Without a changed pixel in the reference, a filter that did nothing would pass the
        // comparisons below.
        ASSERT_GT(ChangedPixels(*reference, *original), 0);
        for (const RowPath& path : RowPathsToCompare())
            for (int threads : ThreadCountsToCompare()) {
                // The filter overwrites its plane, so every combination starts from a fresh copy
                // of the original.
                CARGBPlane plane(*original, "plane");
                CUserParams p = SmoothingParams(slider);
                // ASSERT_TRUE inside a lambda leaves only that lambda, so the comparison below
                // still runs after a failure and names the combination.
                WithRowPath(path, [&] { WithThreads(threads, [&] { ASSERT_TRUE(RunFilter<Super_SEM>(p, plane)); }); });
                EXPECT_EQ(PlaneDifference(plane, *reference), "")
                    << "slider " << slider << " threads " << threads << ", " << path;
            }
    }
}

// Widths that leave columns after the last block of eight and of four, on a
// slightly noisy area that is smoothed everywhere but in a textured band, so
// that a block writing past its columns shows.
TEST(Super_SEM, OddWidthsMatchReferenceOnEveryPath)
{
    // The processed columns number width - 6, here 1, 4, 7, 8, 9, 13, 16 and 24, which covers
    // whole blocks of eight, a block of four and leftovers of several sizes.
    for (int width : {7, 10, 13, 14, 15, 19, 22, 30}) {
        const auto original = MakePlaneFrom(width, 9, [](int x, int y) {
            // n runs from 0 to 6, so the smooth area varies by a few levels while the band at x =
            // 9 and x = 20 swings by up to 180 in red.
            const int n = (x * 37 + y * 11) % 7;
            return x % 11 == 9 ? RGB{40 + 30 * n, 200 - 20 * n, 90} : RGB{120 + n, 118 + n, 121};
        });
        const auto reference = ReferenceSmoothing(*original, 300);
        ASSERT_GT(ChangedPixels(*reference, *original), 0) << "width " << width;
        for (const RowPath& path : RowPathsToCompare()) {
            CARGBPlane plane(*original, "plane");
            CUserParams p = SmoothingParams(300);
            WithRowPath(path, [&] { ASSERT_TRUE(RunFilter<Super_SEM>(p, plane)); });
            EXPECT_EQ(PlaneDifference(plane, *reference), "") << "width " << width << ", " << path;
        }
    }
}

namespace {

// One pixel before and after processing, with both sliders and their switches; restored tells
// whether the original colour is expected back.
struct GuardCase
{
    const char* what;
    RGB original, processed;
    float slider1, slider2;
    bool enabled1, enabled2;
    bool restored;
};

} // namespace

TEST(Super_SEM_II, RestoresOvershoot)
{
    // A pixel is restored if original / processed falls below the threshold in at least one
    // channel. Equal sliders of 0, 500 and 1000 give about 0.629, 0.716 and 0.804. For instance 73
    // / 102 = 0.7157 is restored, but 43 / 60 = 0.7167 is not.
    const std::vector<GuardCase> cases = {
        {"red grew past 1/0.716", {60, 30, 10}, {100, 40, 0}, 500, 500, true, true, true},
        {"black is never restored", {60, 30, 10}, {0, 0, 0}, 500, 500, true, true, false},
        {"zero channel skipped", {60, 30, 10}, {80, 40, 0}, 500, 500, true, true, false},
        {"just below 0.716429", {73, 73, 73}, {102, 73, 73}, 500, 500, true, true, true},
        {"just above 0.716429", {43, 43, 43}, {60, 43, 43}, 500, 500, true, true, false},
        {"blue alone decides", {50, 50, 40}, {50, 50, 60}, 500, 500, true, true, true},
        {"0.8 against 0.804 at 1000", {4, 4, 4}, {5, 4, 4}, 1000, 1000, true, true, true},
        {"0.8 against 0.716 at 500", {4, 4, 4}, {5, 4, 4}, 500, 500, true, true, false},
        {"0.625 against 0.629 at 0", {5, 5, 5}, {8, 5, 5}, 0, 0, true, false, true},
        {"0.63 against 0.629 at 0", {63, 63, 63}, {100, 63, 63}, 0, 0, true, false, false},
        // Only phase II on: the threshold still averages both sliders
        // (0.716 from 1000 and 0, not 0.629 from 0 alone).
        {"mean of both sliders", {7, 7, 7}, {10, 7, 7}, 1000, 0, false, true, true},
    };
    for (const GuardCase& c : cases) {
        const auto original = MakePlane(2, 1, {c.original, {9, 9, 9}});
        // The proxy is not passed on; its existence is what makes this plane the original for the
        // run. Being local to the loop body, it is gone before the next case sets up its own.
        CARGBPlaneProxyDirect proxy(*original);
        auto plane = MakePlane(2, 1, {c.processed, {9, 9, 9}});
        CUserParams p;
        p.SemaroLevelValue = c.slider1;
        p.SemaroLevel2Value = c.slider2;
        p.SemaroLevelEnabled = c.enabled1;
        p.SemaroLevel2Enabled = c.enabled2;
        ASSERT_TRUE(RunFilter<Super_SEM_II>(p, *plane)) << c.what;
        EXPECT_EQ(PixelAt(*plane, 0, 0), c.restored ? c.original : c.processed) << c.what;
    }
}

TEST(Super_SEM_II, DeclinesWithoutSlidersOrOriginal)
{
    const auto photo = LoadSamplePlane("coffee.png", 64);
    const auto brighter = MakePlaneFrom(photo->mWidth, photo->mHeight, [&](int x, int y) {
        const RGB o = PixelAt(*photo, x, y);
        // Doubling gives a ratio of 0.5 in channels that do not clip at 255, below every threshold
        // of the slider range, so a filter that ran by mistake would visibly restore pixels.
        return RGB{std::min(255, o.r * 2), std::min(255, o.g * 2), std::min(255, o.b * 2)};
    });
    {
        CARGBPlaneProxyDirect proxy(*photo);
        CARGBPlane plane(*brighter, "plane");
        // The original fits here, so the untouched slider switches are the reason to decline. The
        // second half reverses this: a switch is on and the size is wrong.
        CUserParams p;
        EXPECT_FALSE(RunFilter<Super_SEM_II>(p, plane));
        EXPECT_EQ(PlaneDifference(plane, *brighter), "");
    }
    // An original of another size gives nothing to restore from.
    const auto smaller = MakeFlatPlane(8, 8, {1, 1, 1});
    CARGBPlaneProxyDirect proxy(*smaller);
    CARGBPlane plane(*brighter, "plane");
    CUserParams p;
    p.SemaroLevelEnabled = true;
    EXPECT_FALSE(RunFilter<Super_SEM_II>(p, plane));
    EXPECT_EQ(PlaneDifference(plane, *brighter), "");
}

namespace {

// The guard as described: the threshold from the mean of both sliders, the
// ratios in single precision, a processed 0 never restoring.
std::unique_ptr<CARGBPlane> ReferenceGuard(const CARGBPlane& original, const CARGBPlane& processed, float slider1,
                                           float slider2)
{
    // For sliders of 500 the mean contributes 20.5, so f = 50.5 / 100 / 0.7 * 0.3 = 0.216429 and
    // the threshold is 0.716429. Narrowing f to float before adding 0.5 in double is part of the
    // expected result, since ratios close to the limit can depend on it.
    const double f = ((static_cast<double>(slider1) + slider2) / 2 * 41 / 1000 + 30) / 100 / 0.7 * 0.3;
    const double threshold = static_cast<double>(static_cast<float>(f)) + 0.5;
    auto overshoots = [threshold](int o, int v) {
        // Testing v first also keeps the division away from zero.
        return v != 0 && static_cast<float>(o) / static_cast<float>(v) < threshold;
    };
    return MakePlaneFrom(processed.mWidth, processed.mHeight, [&](int x, int y) {
        const RGB o = PixelAt(original, x, y), v = PixelAt(processed, x, y);
        // One overshooting channel brings back the whole original pixel, not just that channel, so
        // no mixed colour arises.
        return overshoots(o.r, v.r) || overshoots(o.g, v.g) || overshoots(o.b, v.b) ? o : v;
    });
}

} // namespace

TEST(Super_SEM_II, PhotoMatchesReferenceForEveryThreadCount)
{
    const auto photo = LoadSamplePlane("chelsea.png", 255);
    // Raised unevenly, so that some pixels overshoot and some do not.
    const auto processed = MakePlaneFrom(photo->mWidth, photo->mHeight, [&](int x, int y) {
        const RGB o = PixelAt(*photo, x, y);
        // k runs from 10 to 16. Red ratios are near 10 / k, so from k = 14 (0.714) they tend to
        // fall below 0.716, while green stays at 0.833 or more and blue at 1. Red therefore
        // decides alone.
        const int k = 10 + (x * 7 + y * 3) % 7;
        return RGB{std::min(255, o.r * k / 10), std::min(255, o.g * 12 / 10), o.b};
    });
    const auto reference = ReferenceGuard(*photo, *processed, 500, 500);
    const int restored = ChangedPixels(*reference, *processed);
    EXPECT_GT(restored, 0);
    // Some processed pixels must stay as well, or a filter that restored everything would pass.
    EXPECT_LT(restored, ChangedPixels(*processed, *photo));
    CARGBPlaneProxyDirect proxy(*photo);
    for (const RowPath& path : RowPathsToCompare())
        for (int threads : ThreadCountsToCompare()) {
            CARGBPlane plane(*processed, "plane");
            CUserParams p;
            p.SemaroLevelEnabled = true;
            p.SemaroLevelValue = p.SemaroLevel2Value = 500;
            WithRowPath(path, [&] { WithThreads(threads, [&] { ASSERT_TRUE(RunFilter<Super_SEM_II>(p, plane)); }); });
            EXPECT_EQ(PlaneDifference(plane, *reference), "") << threads << " threads, " << path;
        }
}

// Every pair of original and processed values, zeros included, at both ends
// of the slider range, in rows whose widths leave columns past the last
// whole wide block.
TEST(Super_SEM_II, EveryValuePairMatchesReferenceOnEveryPath)
{
    for (int width : {256, 255, 7}) {
        // The extra row makes up for the rounded-down division: width 7 gives 9363 rows and 65541
        // pixels, enough for all 65536 pairs. The surplus starts again at pair 0.
        const int height = 256 * 256 / width + 1;
        auto pair = [width](int x, int y) { return (y * width + x) % (256 * 256); };
        const auto original = MakePlaneFrom(width, height, [&](int x, int y) {
            const int i = pair(x, y);
            // The high and low byte of the index act as two independent values. Red sees each pair
            // once per cycle, green sees it with the roles swapped, and the offsets 9 and 101 make
            // blue meet its pairs at other positions.
            return RGB{i / 256, i % 256, (i / 256 + 9) % 256};
        });
        const auto processed = MakePlaneFrom(width, height, [&](int x, int y) {
            const int i = pair(x, y);
            return RGB{i % 256, i / 256, (i + 101) % 256};
        });
        CARGBPlaneProxyDirect proxy(*original);
        for (float slider : {0.0f, 1000.0f}) {
            const auto reference = ReferenceGuard(*original, *processed, slider, slider);
            for (const RowPath& path : RowPathsToCompare()) {
                CARGBPlane plane(*processed, "plane");
                CUserParams p;
                p.SemaroLevel2Enabled = true;
                p.SemaroLevelValue = p.SemaroLevel2Value = slider;
                WithRowPath(path, [&] { ASSERT_TRUE(RunFilter<Super_SEM_II>(p, plane)); });
                EXPECT_EQ(PlaneDifference(plane, *reference), "")
                    << "width " << width << ", slider " << slider << ", " << path;
            }
        }
    }
}
