/*
 * Checks the bright-spot filter against hand-worked pixels and against a plain per-pixel version
 * of its rule. A pixel whose luma exceeds a scaled mean of its small window is brought to the
 * window's median luma with its hue roughly kept. The reference result is compared with the
 * filter's output plane for several row paths, thread counts and image sizes. Filters here take
 * separate input and output planes, and the result is read from the output, so what the output
 * held beforehand decides how the unwritten border looks.
 */
#include "SemaroCore/Filters/CMedian_Salt_Pepper.h"

#include "LogCapture.h"
#include "PlaneFixture.h"
#include "params/CUserParams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// The slider affects the spot factor only when darkMiddle is false; with it set, the factor is
// fixed at 0.5.
CUserParams SpotParams(float slider, bool darkMiddle)
{
    CUserParams p;
    p.SaltPepperEnabled = true;
    p.SaltPepperValue = slider;
    p.Dark_middle = darkMiddle;
    return p;
}

// Truncates the channel mean to an integer, so (255, 60, 60) has luma 125; all comparisons use
// this integer.
int Luma(RGB p) { return static_cast<int>(static_cast<float>(p.r + p.g + p.b) / 3.0f); }

// The filter's law written out plainly: the 2 x 2 block ending at the pixel,
// its median as the third smallest luma.
void ReferenceSpots(const CUserParams& p, const CARGBPlane& in, CARGBPlane& out)
{
    // Slider 0 gives 2, so a spot must be brighter than twice the mean; slider 1000 gives 0.1,
    // where nearly every pixel above luma 100 qualifies.
    const float factor = p.Dark_middle ? 0.5f : 2 - p.SaltPepperValue * 1.9f / 1000;
    // The outermost rows and columns are skipped on all four sides, although the window only looks
    // up and left. An image less than three pixels wide or high has no interior, and out keeps its
    // old content.
    for (int y = 1; y < in.mHeight - 1; ++y)
        for (int x = 1; x < in.mWidth - 1; ++x) {
            int l[4] = {Luma(PixelAt(in, x - 1, y - 1)), Luma(PixelAt(in, x, y - 1)), Luma(PixelAt(in, x - 1, y)),
                        Luma(PixelAt(in, x, y))};
            const float mean = static_cast<float>(l[0] + l[1] + l[2] + l[3]) / 4.0f;
            std::sort(l, l + 4);
            const RGB c = PixelAt(in, x, y);
            RGB v = c;
            // The threshold is cut to an integer before the comparison: mean 87.5 x 1.05 = 91.875
            // becomes 91. The second condition also guarantees that the channel sum is above 300,
            // so the division below cannot be by zero.
            if (Luma(c) > static_cast<int>(mean * factor) && Luma(c) > 100) {
                // Scaling by three times the median over the channel sum moves the luma to the
                // median while keeping the ratios between channels: 50 x 3 / 600 = 0.25 turns 200
                // into 50.
                const float k = static_cast<float>(l[2] * 3) / static_cast<float>(c.r + c.g + c.b);
                v = RGB{static_cast<int>(c.r * k), static_cast<int>(c.g * k), static_cast<int>(c.b * k)};
                const int largest = std::max(v.r, std::max(v.g, v.b));
                if (largest > 255) {
                    // The float quotient and the truncation can end one below 254: for (408, 96,
                    // 96) red becomes 253, which is what the pixel test expects.
                    const float g = 254.0f / static_cast<float>(largest);
                    auto scaled = [g](int c) { return static_cast<int>(static_cast<double>(c) * g); };
                    v = RGB{scaled(v.r), scaled(v.g), scaled(v.b)};
                }
            }
            const size_t i = static_cast<size_t>(in.mWidth) * y + x;
            out.mRed[i] = static_cast<uint8_t>(v.r);
            out.mGreen[i] = static_cast<uint8_t>(v.g);
            out.mBlue[i] = static_cast<uint8_t>(v.b);
        }
}

TEST(CMedian_Salt_Pepper, SpotFactorFollowsTheSlider)
{
    struct Case { float slider; float factor; };
    for (const Case& c : std::vector<Case>{{0, 2.0f}, {218, 1.5858f}, {500, 1.05f}, {1000, 0.1f}}) {
        CUserParams p = SpotParams(c.slider, false);
        auto image = MakeFlatPlane(3, 3, {0, 0, 0});
        CMedian_Salt_Pepper filter(&p, image.get(), image.get());
        // PreApply computes the factor and no row is run, so the same plane can stand in for input
        // and output.
        ASSERT_TRUE(filter.PreApply());
        EXPECT_FLOAT_EQ(filter.SpotFactor(), c.factor) << "slider " << c.slider;
    }
}

// The second case in numbers: lumas 200, 200, 40 and 125 have the mean 141.25, half of it is cut
// to 70, and 125 passes both tests. Sorted, the third smallest is 200, so k = 600 / 375 = 1.6.
// With factor 1.05 the threshold is 148 and the same pixel stays.
TEST(CMedian_Salt_Pepper, ScalesBrightSpotsToTheMedianLuma)
{
    // A 3 x 3 image processes only its centre, whose window is the centre with
    // its upper-left, upper and left neighbours; the others must not count.
    struct Case { const char* what; bool darkMiddle; RGB upperLeft, upper, left, centre, out; };
    const std::vector<Case> cases = {
        {"white spot, mean 87.5, t 91, median 50", false, {50, 50, 50}, {50, 50, 50}, {50, 50, 50}, {200, 200, 200},
         {50, 50, 50}},
        // k = 1.6 gives (408, 96, 96), rescaled to keep the hue.
        {"dark middle, t 70, median 200", true, {200, 200, 200}, {200, 200, 200}, {40, 40, 40}, {255, 60, 60},
         {253, 59, 59}},
        {"factor 1.05, t 148", false, {200, 200, 200}, {200, 200, 200}, {40, 40, 40}, {255, 60, 60}, {255, 60, 60}},
        {"luma 100 is never a spot", true, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {100, 100, 100}, {100, 100, 100}},
        {"luma 101 is", true, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {101, 101, 101}, {0, 0, 0}},
    };
    // White in the five places outside the window: if one of them were read, the mean and the
    // median would shift and the expected centre would no longer fit.
    const RGB far{255, 255, 255};
    for (const Case& c : cases) {
        auto image = MakePlane(3, 3, {c.upperLeft, c.upper, far, c.left, c.centre, far, far, far, far});
        CUserParams p = SpotParams(500, c.darkMiddle);
        CARGBPlane input(*image, "input");
        CARGBPlane output(*image, "output");
        CMedian_Salt_Pepper filter(&p, &input, &output);
        ASSERT_TRUE(filter.Apply()) << c.what;
        EXPECT_EQ(PixelAt(output, 1, 1), c.out) << c.what;
    }
}

TEST(CMedian_Salt_Pepper, DeclinesByItsSwitches)
{
    struct Case { const char* what; std::function<void(CUserParams&)> set; };
    const std::vector<Case> cases = {
        {"its switch clear", [](CUserParams& p) { p.SaltPepperEnabled = false; }},
        {"too sharp", [](CUserParams& p) { p.Switch_TOO_SHARP = true; }},
    };
    // The single 250 among 9s would count as a spot with dark middle on (mean 69.25, threshold 34)
    // and drop to 9, so an unchanged output shows that the filter declined.
    auto image = MakePlaneFrom(5, 5, [](int x, int y) { return x == 2 && y == 2 ? RGB{250, 250, 250} : RGB{9, 9, 9}; });
    for (const Case& c : cases) {
        CUserParams p = SpotParams(500, true);
        c.set(p);
        CARGBPlane input(*image, "input");
        CARGBPlane output(*image, "output");
        LogCapture log;
        CMedian_Salt_Pepper filter(&p, &input, &output);
        EXPECT_FALSE(filter.Apply()) << c.what;
        EXPECT_EQ(PlaneDifference(input, *image), "") << c.what;
        EXPECT_EQ(PlaneDifference(output, *image), "") << c.what;
        EXPECT_FALSE(log.contains("Applying CMedian_Salt_Pepper")) << c.what;
    }
}

// Channel values drawn towards white, black and saturated colours, so that
// windows hold several lumas of 255 (the median passes), spots whose scaled
// colour overflows and pixels at the darkest spot limit.
std::unique_ptr<CARGBPlane> Speckled(int w, int h, unsigned seed)
{
    return MakePlaneFrom(w, h, [&seed](int, int) {
        // A small linear congruential generator; unsigned overflow wraps by definition, so a given
        // seed repeats the same sequence. Of the 512 possible values, 128 become 255 and 32 become
        // 0, and the rest keep their low eight bits.
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            const int v = static_cast<int>((seed >> 16) & 0x1ff);
            return v < 128 ? 255 : v < 160 ? 0 : v & 0xff;
        };
        const int r = next(), g = next(), b = next();
        return RGB{r, g, b};
    });
}

// The processed width is w - 2, so widths 9, 10 and 11 give 7, 8 and 9 columns. Sizes without an
// interior must leave the whole marker plane as it was, and Apply must still succeed and log its
// completion.
TEST(CMedian_Salt_Pepper, WritesOnlyTheInteriorOnEveryPath)
{
    // The output starts as a marker, so every pixel the filter writes shows.
    // Widths just short of, at and past a whole wide block, with leftover
    // columns, catch the block loop's bounds.
    const RGB marker{1, 2, 3};
    struct Size { int w, h; };
    for (const Size s : std::vector<Size>{{1, 1}, {2, 6}, {6, 2}, {3, 3}, {1, 9}, {8, 5}, {9, 3}, {10, 4},
                                          {11, 3}, {18, 6}, {27, 5}, {40, 1}}) {
        for (bool darkMiddle : {false, true}) {
            auto image = Speckled(s.w, s.h, 7 + s.w);
            const CUserParams p = SpotParams(800, darkMiddle);
            auto expected = MakeFlatPlane(s.w, s.h, marker);
            ReferenceSpots(p, *image, *expected);
            for (const RowPath& path : RowPathsToCompare()) {
                CUserParams run = p;
                CARGBPlane input(*image, "input");
                auto output = MakeFlatPlane(s.w, s.h, marker);
                LogCapture log;
                WithRowPath(path, [&] {
                    CMedian_Salt_Pepper filter(&run, &input, output.get());
                    EXPECT_TRUE(filter.Apply());
                });
                EXPECT_EQ(PlaneDifference(*output, *expected), "")
                    << s.w << " x " << s.h << ", dark middle " << darkMiddle << ", " << path;
                EXPECT_TRUE(log.hasLine("<- CMedian_Salt_Pepper Filter complete."));
            }
        }
    }
}

TEST(CMedian_Salt_Pepper, PhotoMatchesPlainArithmeticForEveryThreadCount)
{
    auto photo = LoadSamplePlane("coffee.png", 256);
    for (bool darkMiddle : {false, true}) {
        const CUserParams p = SpotParams(900, darkMiddle);
        // Both this plane and the filter's output start as copies of the photo, so the border,
        // which neither writes, compares equal.
        CARGBPlane expected(*photo, "expected");
        ReferenceSpots(p, *photo, expected);
        // Makes sure that the photo contains spots at this setting; otherwise the comparison would
        // also pass for a filter that changes nothing.
        ASSERT_NE(PlaneDifference(expected, *photo), "");
        for (const RowPath& path : RowPathsToCompare())
            for (int threads : ThreadCountsToCompare()) {
                CUserParams run = p;
                CARGBPlane input(*photo, "input");
                CARGBPlane output(*photo, "output");
                WithRowPath(path, [&] {
                    WithThreads(threads, [&] {
                        CMedian_Salt_Pepper filter(&run, &input, &output);
                        EXPECT_TRUE(filter.Apply());
                    });
                });
                EXPECT_EQ(PlaneDifference(output, expected), "")
                    << "dark middle " << darkMiddle << ", " << threads << " threads, " << path;
            }
    }
}

} // namespace
