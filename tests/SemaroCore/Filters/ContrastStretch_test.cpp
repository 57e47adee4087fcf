/*
 * Checks three contrast stretches, and the SearchLimit histogram search, against results worked
 * out by hand and against their laws written out plainly. RunningParams prepares a record under
 * which the chosen filter runs, and RunAs applies the filter to a copy and lets a callback read
 * its limits before it is destroyed. The record carries state both ways: the filter reads switches
 * and means from it and leaves m_Opaco, the low-contrast flag, in it, so each run gets a fresh
 * one. The final test feeds the limits a filter found into the plain law and compares every pixel.
 */
#include "SemaroCore/Filters/Auto_Contrast.h"
#include "SemaroCore/Filters/CAuto_Contrast_TEST.h"
#include "SemaroCore/Filters/CAuto_Contrast_TEST_II.h"
#include "SemaroCore/Filters/LowContrastStretch.h"
#include "SemaroCore/Filters/SearchLimit.h"
#include "SemaroCore/Histograms/HistogramRefresh.h"

#include "LogCapture.h"
#include "PlaneFixture.h"
#include "params/CUserParams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

// Names the filter class under test. A new value needs a branch in each switch below: NameOf and
// RunStretch would otherwise treat it as LateAutomatic, and RunningParams would return a record
// with no switch set.
enum class Stretch { Early, Late, LateAutomatic };

const char* NameOf(Stretch s)
{
    switch (s) {
    case Stretch::Early: return "Auto_Contrast";
    case Stretch::Late: return "CAuto_Contrast_TEST";
    default: return "CAuto_Contrast_TEST_II";
    }
}

// The order matters: the uniform-image test reads its expected levels by position in this array.
const Stretch kAllStretches[] = {Stretch::Early, Stretch::Late, Stretch::LateAutomatic};

// A record under which the filter runs. The early filter reads the
// histograms an earlier step publishes: here every pixel, weight 1.
CUserParams RunningParams(Stretch s, const CARGBPlane& image)
{
    CUserParams p;
    switch (s) {
    case Stretch::Early:
        p.AutoContrast_Enabled = true;
        RefreshHistograms(image, p, 1, 1);
        break;
    case Stretch::Late:
        p.AutoContrast_Enabled = true;
        break;
    case Stretch::LateAutomatic:
        p.mAuto_Color_Enabled = true;
        break;
    }
    return p;
}

// Owns the output plane, so it can be examined after the filter and its input copy are gone.
struct Outcome
{
    bool ran = false;
    std::unique_ptr<CARGBPlane> out;
};

// Runs filter type F on a copy of image; inspect sees the filter afterwards.
template <class F>
Outcome RunAs(CUserParams& p, const CARGBPlane& image, const std::function<void(const F&)>& inspect = {})
{
    CARGBPlane input(image, "input");
    Outcome o;
    o.out = std::make_unique<CARGBPlane>(image, "output");
    F filter(&p, &input, o.out.get());
    // inspect runs whether or not Apply succeeded, and while the filter still exists. A callback
    // must copy what it needs, since the filter ends with this function.
    o.ran = filter.Apply();
    if (inspect)
        inspect(filter);
    return o;
}

Outcome RunStretch(Stretch s, CUserParams& p, const CARGBPlane& image)
{
    switch (s) {
    case Stretch::Early: return RunAs<Auto_Contrast>(p, image);
    case Stretch::Late: return RunAs<CAuto_Contrast_TEST>(p, image);
    default: return RunAs<CAuto_Contrast_TEST_II>(p, image);
    }
}

// A 100 x 100 grey image holding each value the given number of times.
std::unique_ptr<CARGBPlane> GreyCounts(const std::vector<std::pair<int, int>>& counts)
{
    // The counts have to add up to 10000 to fill the plane, as in 150 + 250 + 9200 + 250 + 150.
    // Pixels of one value lie next to each other in the list.
    std::vector<RGB> pixels;
    for (const auto& c : counts)
        pixels.insert(pixels.end(), c.second, RGB{c.first, c.first, c.first});
    return MakePlane(100, 100, pixels);
}

// The overflow rescale written out: factor in single precision, products in
// double.
RGB Rescaled(int r, int g, int b)
{
    const int largest = std::max(r, std::max(g, b));
    if (largest > 255) {
        // Scaling all three channels by one factor keeps their ratios, where clipping would change
        // the hue. For 300 / 150 / 75 the factor is 254 / 300, and cutting off the fractions gives
        // 254 / 127 / 63. A largest value of exactly 255 is left alone.
        const float k = 254.0f / static_cast<float>(largest);
        r = static_cast<int>(static_cast<double>(r) * k);
        g = static_cast<int>(static_cast<double>(g) * k);
        b = static_cast<int>(static_cast<double>(b) * k);
    }
    return RGB{r, g, b};
}

TEST(SearchLimit, FindsTheFirstBinAboveTheThresholdWithinItsBounds)
{
    double h[256] = {};
    h[30] = 5;
    h[200] = 5;
    h[250] = 2;
    // The search runs downwards when from is greater than last. Both ends count as part of the
    // range.
    struct Case { const char* what; double threshold; int from, last, index; };
    const std::vector<Case> cases = {
        {"left", 0, 0, 255, 30},
        {"right", 0, 255, 2, 250},
        {"right above a threshold", 2, 255, 0, 200},
        {"the comparison is strict", 5, 0, 255, kNoLimit},
        {"the last index is searched", 0, 0, 30, 30},
        {"nothing beyond the last index", 0, 0, 29, kNoLimit},
        {"downwards to an inclusive end", 2, 255, 200, 200},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SearchLimit(h, c.threshold, c.from, c.last), c.index) << c.what;
}

TEST(ContrastStretch, LowContrastImageFillsTheRangeInEveryFilter)
{
    // Grey 50..200 along x; every third column holds 50, 53, ..., 200, so the
    // late filters' refresh sees the same limits.
    auto image = MakePlaneFrom(151, 4, [](int x, int) { return RGB{50 + x, 50 + x, 50 + x}; });
    // The expected results are (v - 50) x 255 / 150 with the fraction cut off: 52 gives 3.4 and so
    // 3, and 125 gives 127.5 and so 127. Rounding to nearest would fail on 125.
    const std::vector<std::pair<int, int>> values = {{50, 0}, {51, 1}, {52, 3}, {53, 5}, {125, 127}, {200, 255}};
    for (Stretch s : kAllStretches) {
        CUserParams p = RunningParams(s, *image);
        Outcome o = RunStretch(s, p, *image);
        ASSERT_TRUE(o.ran) << NameOf(s);
        EXPECT_TRUE(p.m_Opaco) << NameOf(s);
        for (const auto& v : values) {
            const int c = v.second;
            EXPECT_EQ(PixelAt(*o.out, v.first - 50, 2), (RGB{c, c, c})) << NameOf(s) << ", value " << v.first;
        }
    }
}

TEST(ContrastStretch, FullRangeImageIsLeftAsItIs)
{
    // Grey rows give the full luma range; the coloured rows add hue.
    auto image = MakePlaneFrom(256, 4, [](int x, int y) {
        // The second kind of row makes the channels differ within a pixel, so a stretch that
        // altered hue or mixed up channels would show even with full-range limits.
        return y % 2 == 0 ? RGB{x, x, x} : RGB{x, 255 - x, (x * 37) % 256};
    });
    for (Stretch s : kAllStretches) {
        CUserParams p = RunningParams(s, *image);
        Outcome o = RunStretch(s, p, *image);
        ASSERT_TRUE(o.ran) << NameOf(s);
        EXPECT_FALSE(p.m_Opaco) << NameOf(s);
        EXPECT_EQ(PlaneDifference(*o.out, *image), "") << NameOf(s);
    }
}

TEST(ContrastStretch, UniformImageHasAnEmptyRangeAndIsNotStretched)
{
    // Every limit lands on the one level; the stretches would divide by 0
    // (or, in the combined one, drop every pixel to 0).
    struct Case { int level; bool lowContrast; int out[3]; };
    const std::vector<Case> cases = {
        {60, true, {60, 60, 60}},
        {128, true, {128, 128, 128}},
        {200, true, {200, 200, 200}},
        // Not low-contrast: the early filter's law pulls its limits toward
        // the ends; the late ones have nothing to stretch.
        {20, false, {3, 20, 20}},
        {230, false, {227, 230, 230}},
    };
    for (const Case& c : cases) {
        auto image = MakeFlatPlane(9, 7, {c.level, c.level, c.level});
        for (int k = 0; k < 3; ++k) {
            const Stretch s = kAllStretches[k];
            // The record is built anew for each filter, so the m_Opaco checked below cannot come
            // from the run before.
            CUserParams p = RunningParams(s, *image);
            Outcome o = RunStretch(s, p, *image);
            ASSERT_TRUE(o.ran) << c.level << ", " << NameOf(s);
            EXPECT_EQ(p.m_Opaco, c.lowContrast) << c.level << ", " << NameOf(s);
            const int v = c.out[k];
            EXPECT_EQ(PlaneDifference(*o.out, *MakeFlatPlane(9, 7, {v, v, v})), "") << c.level << ", " << NameOf(s);
        }
    }
}

TEST(ContrastStretch, EachFilterDeclinesByItsSwitches)
{
    using Set = std::function<void(CUserParams&)>;
    // set is applied on top of a record that already lets the filter run, so each row shows the
    // effect of just the switches it changes.
    struct Case { Stretch s; const char* what; Set set; bool runs; };
    const std::vector<Case> cases = {
        {Stretch::Early, "its switch clear", [](CUserParams& p) { p.AutoContrast_Enabled = false; }, false},
        {Stretch::Early, "contrast slider on", [](CUserParams& p) { p.ContrastEnabled = true; }, false},
        {Stretch::Early, "under-exposed", [](CUserParams& p) { p.Under_Exposed_Picture = true; }, false},
        // 2 x 40 < 100 in red and green: recomputed as a two-colour image.
        {Stretch::Early, "blue mean short of both others",
         [](CUserParams& p) { p.m_OriginalLumaR = p.m_OriginalLumaG = 100; p.m_OriginalLumaB = 40; }, false},
        {Stretch::Early, "a stale two-colour flag is recomputed", [](CUserParams& p) { p.Bicromic = true; }, true},
        {Stretch::Late, "every companion switch clear", [](CUserParams& p) { p.AutoContrast_Enabled = false; },
         false},
        {Stretch::Late, "auto colour on", [](CUserParams& p) { p.mAuto_Color_Enabled = true; }, false},
        {Stretch::Late, "companions clear but under-exposed",
         [](CUserParams& p) { p.AutoContrast_Enabled = false; p.Under_Exposed_Picture = true; }, true},
        {Stretch::Late, "companions clear but gamma on",
         [](CUserParams& p) { p.AutoContrast_Enabled = false; p.GammaCorrectionEnabled = true; }, true},
        {Stretch::LateAutomatic, "neither automatic mode nor auto colour",
         [](CUserParams& p) { p.mAuto_Color_Enabled = false; }, false},
        {Stretch::LateAutomatic, "automatic mode on a normal picture",
         [](CUserParams& p) {
             p.mAuto_Color_Enabled = false;
             // Auto colour is cleared above, so these five switches, set together, are what lets
             // the filter run. Normal_Picture is left at its default here; the next row differs
             // only in setting it to false.
             p.BilinearFilteringEnabled = p.SemaroLevelEnabled = p.SemaroLevel2Enabled = true;
             p.mFade_Enabled = p.SaturationEnabled = true;
         }, true},
        {Stretch::LateAutomatic, "automatic mode on a picture that is not normal",
         [](CUserParams& p) {
             p.mAuto_Color_Enabled = false;
             p.BilinearFilteringEnabled = p.SemaroLevelEnabled = p.SemaroLevel2Enabled = true;
             p.mFade_Enabled = p.SaturationEnabled = true;
             p.Normal_Picture = false;
         }, false},
    };
    auto image = MakePlaneFrom(151, 4, [](int x, int) { return RGB{50 + x, 60 + x / 2, 70 + x / 3}; });
    for (const Case& c : cases) {
        CUserParams p = RunningParams(c.s, *image);
        c.set(p);
        const double luma100 = p.pHisto_Luma[100];
        LogCapture log;
        CARGBPlane input(*image, "input");
        auto output = MakeFlatPlane(151, 4, {1, 2, 3});
        // The filter is a temporary that lasts for one call. It is created after LogCapture, so
        // lines from its constructor are captured as well.
        auto apply = [&]() -> bool {
            switch (c.s) {
            case Stretch::Early: return Auto_Contrast(&p, &input, output.get()).Apply();
            case Stretch::Late: return CAuto_Contrast_TEST(&p, &input, output.get()).Apply();
            default: return CAuto_Contrast_TEST_II(&p, &input, output.get()).Apply();
            }
        };
        EXPECT_EQ(apply(), c.runs) << NameOf(c.s) << ": " << c.what;
        // A filter that runs is expected to write its output and its log line, so the checks below
        // hold for declining ones only.
        if (c.runs)
            continue;
        EXPECT_EQ(PlaneDifference(input, *image), "") << NameOf(c.s) << ": " << c.what;
        EXPECT_EQ(PlaneDifference(*output, *MakeFlatPlane(151, 4, {1, 2, 3})), "") << NameOf(c.s) << ": " << c.what;
        // A declining late filter does not refresh the histograms either.
        EXPECT_EQ(p.pHisto_Luma[100], luma100) << NameOf(c.s) << ": " << c.what;
        EXPECT_FALSE(log.contains("Condition matched")) << NameOf(c.s) << ": " << c.what;
    }
}

TEST(Auto_Contrast, SecondSearchRaisesTheThresholdByContrastAndMean)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> counts;
        float meanLuma;
        bool lowContrast;
        int left, right;
        const char* thresholdLine;
        std::vector<std::pair<int, int>> values;
    };
    // 100 x 100 pixels: the first search takes every occupied bin, the second
    // one needs more than sqrt(10000) = 100 or 2 x 100 pixels in a bin.
    const std::vector<Case> cases = {
        {"bright image: n = sqrt", {{10, 150}, {20, 250}, {128, 9200}, {240, 250}, {250, 150}}, 130, false, 10,
         250, "threshold: 100.000000", {{10, 0}, {20, 10}, {128, 125}, {240, 244}, {250, 254}}},
        {"dark image: n = 2 sqrt", {{10, 150}, {20, 250}, {128, 9200}, {240, 250}, {250, 150}}, 100, false, 20,
         240, "threshold: 200.000000", {{10, 0}, {20, 1}, {128, 124}, {240, 252}, {250, 255}}},
        {"low contrast: n = sqrt", {{60, 50}, {70, 150}, {128, 9600}, {180, 150}, {190, 50}}, 100, true, 70, 180,
         "m_Opaco: 1 ", {{60, 0}, {70, 0}, {128, 134}, {180, 255}, {190, 255}}},
    };
    for (const Case& c : cases) {
        auto image = GreyCounts(c.counts);
        CUserParams p = RunningParams(Stretch::Early, *image);
        // The mean is set by hand to steer the choice of threshold. The first two cases use
        // identical pixels and differ only in this value: at 130 the threshold is 100 and the bins
        // of 150 count, giving 10 and 250; at 100 it is 200, only the bins of 250 and more count,
        // and the limits move in to 20 and 240.
        p.m_OriginalLuma = c.meanLuma;
        LogCapture log;
        // No bin has index -1, so the checks below fail if the callback is never called.
        int left = -1, right = -1;
        Outcome o = RunAs<Auto_Contrast>(p, *image, [&](const Auto_Contrast& f) {
            left = f.C_Left_limit;
            right = f.C_Right_limit;
        });
        ASSERT_TRUE(o.ran) << c.what;
        EXPECT_EQ(p.m_Opaco, c.lowContrast) << c.what;
        EXPECT_EQ(left, c.left) << c.what;
        EXPECT_EQ(right, c.right) << c.what;
        EXPECT_TRUE(log.hasLine(c.thresholdLine)) << c.what;
        EXPECT_EQ(p.Shift_Level, 1.0f);
        for (const auto& v : c.values) {
            const CARGBPlane& in = *image;
            // Finds the first pixel that held the input value and reads the output at the same
            // offset. Every value listed must also occur in counts: a missing one would give the
            // offset ImageSize, one past the end. Red alone is enough to locate a pixel because
            // the image is grey.
            const auto at = std::find_if(in.mRed, in.mRed + in.ImageSize, [&](uint8_t r) { return r == v.first; });
            const size_t i = static_cast<size_t>(at - in.mRed);
            EXPECT_EQ(o.out->mRed[i], v.second) << c.what << ", value " << v.first;
        }
    }
}

// 710 x 710 pixels: the first search needs more than trunc(0.1 x 710) = 71
// samples of weight 9, so a few odd pixels do not move the limits.
std::unique_ptr<CARGBPlane> LargeRamp(const std::function<RGB(int)>& column,
                                      const std::vector<std::pair<int, RGB>>& odd)
{
    auto image = MakePlaneFrom(710, 710, [&](int x, int) { return column(x); });
    // The first member is an offset counted row by row, not a column. In this 710-wide image 711
    // is 1 x 710 + 1, the pixel at (1, 1), and 712 is (2, 1).
    for (const auto& o : odd) {
        const size_t i = static_cast<size_t>(o.first);
        image->mRed[i] = static_cast<uint8_t>(o.second.r);
        image->mGreen[i] = static_cast<uint8_t>(o.second.g);
        image->mBlue[i] = static_cast<uint8_t>(o.second.b);
    }
    return image;
}

TEST(CAuto_Contrast_TEST, StretchesBetweenTheCombinedLimitsAndKeepsTheHue)
{
    struct Case { const char* what; RGB in, out; };
    {
        // Columns hold 40..255 in every channel: combined limits 40 and 255,
        // and luma reaches 40, so the image is not a low-contrast one.
        auto image = LargeRamp([](int x) { const int v = 40 + std::min(x / 3, 215); return RGB{v, v, v}; },
                               {{711, {30, 200, 200}}, {712, {50, 200, 200}}});
        CUserParams p = RunningParams(Stretch::Late, *image);
        Outcome o = RunAs<CAuto_Contrast_TEST>(p, *image, [](const CAuto_Contrast_TEST& f) {
            EXPECT_EQ(f.mLeft, 40);
            EXPECT_EQ(f.mRight, 255);
        });
        ASSERT_TRUE(o.ran);
        EXPECT_FALSE(p.m_Opaco);
        // One channel below the limit is enough to keep the whole pixel: red is 30, under 40, so
        // green and blue stay at 200 as well.
        EXPECT_EQ(PixelAt(*o.out, 1, 1), (RGB{30, 200, 200})) << "a channel below the left limit";
        // Red becomes (50 - 40) x 255 / 215 = 11.86, cut to 11, and the other two become 160 x 255
        // / 215 = 189.77, cut to 189.
        EXPECT_EQ(PixelAt(*o.out, 2, 1), (RGB{11, 189, 189})) << "scale 255 / 215";
    }
    {
        // Sampled pixels span 40..125 (scale 3); the pixels at (1, 1) and
        // (2, 1) are not sampled and pass the right limit.
        auto image = MakeFlatPlane(10, 4, {80, 80, 80});
        auto set = [&](int x, int y, RGB v) {
            const size_t i = static_cast<size_t>(10 * y + x);
            image->mRed[i] = static_cast<uint8_t>(v.r);
            image->mGreen[i] = static_cast<uint8_t>(v.g);
            image->mBlue[i] = static_cast<uint8_t>(v.b);
        };
        set(0, 0, {40, 40, 40});
        set(3, 0, {125, 125, 125});
        set(1, 1, {140, 90, 65});
        set(2, 1, {183, 111, 75});
        CUserParams p = RunningParams(Stretch::Late, *image);
        Outcome o = RunAs<CAuto_Contrast_TEST>(p, *image);
        ASSERT_TRUE(o.ran);
        // The scale is 255 / (125 - 40) = 3. For {140, 90, 65} the distances from 40 are 100, 50
        // and 25, which become 300, 150 and 75. As 300 is above 255, all three are then brought
        // down together.
        const std::vector<Case> cases = {
            {"in range", {80, 80, 80}, {120, 120, 120}},
            {"300 / 150 / 75 rescaled", {140, 90, 65}, {254, 127, 63}},
            // 429 with a single-precision factor lands just short of 254.
            {"429 / 213 / 105 rescaled", {183, 111, 75}, {253, 126, 62}},
        };
        // Runs parallel to cases: entry k is the position of the pixel that case k describes.
        const std::vector<std::pair<int, int>> at = {{5, 2}, {1, 1}, {2, 1}};
        for (size_t k = 0; k < cases.size(); ++k) {
            // Confirms that the position really holds the input the case names, so a wrong offset
            // in set does not pass for a filter result.
            EXPECT_EQ(PixelAt(*image, at[k].first, at[k].second), cases[k].in);
            EXPECT_EQ(PixelAt(*o.out, at[k].first, at[k].second), cases[k].out) << cases[k].what;
        }
    }
}

TEST(CAuto_Contrast_TEST_II, SoftensEachChannelsLimitsTowardTheEnds)
{
    struct Soft { int index, left, right; };
    // The left limit is halved and the right one is averaged with 255, both in integer arithmetic:
    // 31 gives 15 on the left, and on the right (31 + 255) / 2 = 143. The ends 0 on the left and
    // 255 on the right stay where they are.
    const std::vector<Soft> softened = {{30, 15, 142}, {31, 15, 143}, {200, 100, 227}, {0, 0, 127}, {255, 127, 255}};
    for (const Soft& s : softened) {
        EXPECT_EQ(CAuto_Contrast_TEST_II::SoftenedLeft(s.index), s.left) << s.index;
        EXPECT_EQ(CAuto_Contrast_TEST_II::SoftenedRight(s.index), s.right) << s.index;
    }

    // Red spans 30..200; the dark pixel keeps luma below 40, so the image is
    // not a low-contrast one.
    auto image = MakePlane(2, 1, {{30, 0, 0}, {200, 255, 255}});
    CUserParams p = RunningParams(Stretch::LateAutomatic, *image);
    LogCapture log;
    Outcome o = RunAs<CAuto_Contrast_TEST_II>(p, *image, [](const CAuto_Contrast_TEST_II& f) {
        EXPECT_EQ(f.mLeft[0], 15);
        EXPECT_EQ(f.mRight[0], 227);
        // The factor is 255 over the width between the softened limits, 227 - 15 = 212. Green
        // spans 0..255, which softening does not move, so its factor is exactly 1.
        EXPECT_EQ(f.HighLight_Radio_R, 255 / 212.0f);
        EXPECT_EQ(f.HighLight_Radio_G, 1.0f);
    });
    ASSERT_TRUE(o.ran);
    EXPECT_FALSE(p.m_Opaco);
    EXPECT_EQ(p.Shift_Level, 1.0f);
    EXPECT_TRUE(log.hasLine("i=30   Left_Limit_R: 15"));
    EXPECT_TRUE(log.hasLine("i=200  2Right_Limit_R: 227"));
    EXPECT_TRUE(log.hasLine("HighLight_Radio_R: 1.202830"));
    // Red 30 becomes (30 - 15) x 1.2028 = 18.04, cut to 18; red 200 in the other pixel becomes 185
    // x 1.2028 = 222.5, cut to 222.
    EXPECT_EQ(PixelAt(*o.out, 0, 0), (RGB{18, 0, 0}));
    EXPECT_EQ(PixelAt(*o.out, 1, 0), (RGB{222, 255, 255}));
}

TEST(CAuto_Contrast_TEST_II, ValueBelowASoftenedLeftIsScaledByTheRightLimit)
{
    // Red 100..199 in bulk (limits 50 and 227 from threshold 71); a few red
    // values below 50 stay under the threshold.
    auto image = LargeRamp([](int x) { return RGB{100 + x % 100, x % 256, x % 256}; },
                           {{0, {40, 128, 128}}, {1, {49, 128, 128}}});
    CUserParams p = RunningParams(Stretch::LateAutomatic, *image);
    Outcome o = RunAs<CAuto_Contrast_TEST_II>(p, *image, [](const CAuto_Contrast_TEST_II& f) {
        EXPECT_EQ(f.mThreshold, 71.0f);
        EXPECT_EQ(f.mLeft[0], 50);
        EXPECT_EQ(f.mRight[0], 227);
    });
    ASSERT_TRUE(o.ran);
    // Subtracting the left limit of 50 would make these values negative, so they are scaled from 0
    // by the right limit instead: 40 x 255 / 227 = 44.9 gives 44, and 49 x 255 / 227 = 55.04 gives
    // 55.
    EXPECT_EQ(o.out->mRed[0], 44);
    EXPECT_EQ(o.out->mRed[1], 55);
}

TEST(ContrastStretch, PhotoMatchesTheLawsForEveryThreadCount)
{
    auto photo = LoadSamplePlane("coffee.png", 256);
    auto faded = MakePlaneFrom(photo->mWidth, photo->mHeight, [&](int x, int y) {
        const RGB v = PixelAt(*photo, x, y);
        // Squeezes every channel into 60..180, which leaves neither dark nor bright luma and makes
        // this the one image of the three that must count as low-contrast.
        return RGB{60 + v.r * 120 / 255, 60 + v.g * 120 / 255, 60 + v.b * 120 / 255};
    });
    // Each channel on a range of its own, so that every channel has its own
    // limits and the photo still reaches dark luma.
    auto tinted = MakePlaneFrom(photo->mWidth, photo->mHeight, [&](int x, int y) {
        const RGB v = PixelAt(*photo, x, y);
        return RGB{20 + v.r * 200 / 255, v.g * 180 / 255, 30 + v.b * 150 / 255};
    });
    using Law = std::function<RGB(RGB)>;
    for (const CARGBPlane* image : {photo.get(), faded.get(), tinted.get()})
        for (Stretch s : kAllStretches)
            for (int threads : ThreadCountsToCompare()) {
                CUserParams p = RunningParams(s, *image);
                Law law;
                Outcome o;
                WithThreads(threads, [&] {
                    switch (s) {
                    case Stretch::Early:
                        o = RunAs<Auto_Contrast>(p, *image, [&](const Auto_Contrast& f) {
                            const int l = f.C_Left_limit, h = f.C_Right_limit;
                            const bool low = p.m_Opaco;
                            // The law is called after RunAs has returned and the filter is gone,
                            // so it holds copies of the limits and of the flag. Capturing them by
                            // reference would leave it reading dead variables.
                            law = [=](RGB v) {
                                auto c = [&](int x) {
                                    return low ? Auto_Contrast::LowContrastValue(x, l, h)
                                               : Auto_Contrast::FullRangeValue(x, l, h);
                                };
                                return RGB{c(v.r), c(v.g), c(v.b)};
                            };
                        });
                        break;
                    case Stretch::Late:
                        o = RunAs<CAuto_Contrast_TEST>(p, *image, [&](const CAuto_Contrast_TEST& f) {
                            const int ll = f.mLumaLeft, lh = f.mLumaRight, l = f.mLeft;
                            const float scale = f.mScale;
                            // Read in the callback, after Apply, because the filter itself decides
                            // the flag during the run.
                            const bool low = p.m_Opaco;
                            law = [=](RGB v) {
                                if (low)
                                    return RGB{LowContrastStretch(v.r, ll, lh), LowContrastStretch(v.g, ll, lh),
                                               LowContrastStretch(v.b, ll, lh)};
                                if (v.r < l || v.g < l || v.b < l)
                                    return v;
                                // The product stays in single precision and is then cut to an
                                // integer. A double here could land on the other side of a whole
                                // number and differ from the filter by one level.
                                auto c = [&](int x) { return static_cast<int>(static_cast<float>(x - l) * scale); };
                                return Rescaled(c(v.r), c(v.g), c(v.b));
                            };
                        });
                        break;
                    default:
                        o = RunAs<CAuto_Contrast_TEST_II>(p, *image, [&](const CAuto_Contrast_TEST_II& f) {
                            const int ll = f.mLumaLeft, lh = f.mLumaRight;
                            const int l[3] = {f.mLeft[0], f.mLeft[1], f.mLeft[2]};
                            const int h[3] = {f.mRight[0], f.mRight[1], f.mRight[2]};
                            const float k[3] = {f.HighLight_Radio_R, f.HighLight_Radio_G, f.HighLight_Radio_B};
                            const bool low = p.m_Opaco;
                            law = [=](RGB v) {
                                if (low)
                                    return RGB{LowContrastStretch(v.r, ll, lh), LowContrastStretch(v.g, ll, lh),
                                               LowContrastStretch(v.b, ll, lh)};
                                auto c = [&](int x, int j) {
                                    // Two scales meet at the left limit: from it upwards the
                                    // distance is multiplied by the channel's factor in single
                                    // precision, and below it the value itself is scaled by 255 /
                                    // right limit in double.
                                    return x - l[j] >= 0 ? static_cast<int>(static_cast<float>(x - l[j]) * k[j])
                                                         : static_cast<int>(x * 255.0 / h[j]);
                                };
                                // Each channel has its own limits, so the results are put through
                                // the shared rescale only once all three are known.
                                return Rescaled(c(v.r, 0), c(v.g, 1), c(v.b, 2));
                            };
                        });
                        break;
                    }
                });
                ASSERT_TRUE(o.ran);
                EXPECT_EQ(p.m_Opaco, image == faded.get()) << NameOf(s);
                // The expected plane comes from the limits this very run found, so it checks the
                // pixel mapping; whether the limits themselves are right is covered by the smaller
                // tests above.
                auto expected = MakePlaneFrom(image->mWidth, image->mHeight,
                                              [&](int x, int y) { return law(PixelAt(*image, x, y)); });
                const char* which = image == photo.get() ? "photo" : image == faded.get() ? "faded" : "tinted";
                EXPECT_EQ(PlaneDifference(*o.out, *expected), "") << NameOf(s) << ", " << which << ", " << threads
                                                                   << " threads";
                // The other two images do not fill the range, so they must change; without this a
                // filter that did nothing could agree with a law that did nothing. The photo may
                // already span the range and is exempt.
                if (image != photo.get()) {
                    EXPECT_NE(PlaneDifference(*o.out, *image), "") << NameOf(s);
                }
            }
}

} // namespace
