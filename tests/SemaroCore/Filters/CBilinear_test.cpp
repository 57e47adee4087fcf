/*
 * Tests a 3 x 3 smoothing filter whose neighbour weights fall with both colour difference and
 * distance. ReferenceBilinear restates the pixel law, and the comparison tests hold Apply against
 * it across row paths and thread counts. PreApply is also called on its own, since it decides
 * whether the filter runs, rewrites the too-sharp switch and prepares the weights before pixels
 * are filtered. A subclass makes one table allocation fail, to show that both planes survive and
 * that the exception names the table.
 */
#include "SemaroCore/Filters/CBilinear.h"

#include "LogCapture.h"
#include "PlaneFixture.h"
#include "Utility/CGenericEx.h"
#include "params/CUserParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

CUserParams BilinearParams(float slider)
{
    CUserParams p;
    p.BilinearFilteringEnabled = true;
    p.BilinearFilteringValue = slider;
    p.Normal_Picture = true;
    return p;
}

// The quotient is taken in single precision, the exponential in double, and the result is rounded
// to float. The similarity table is compared with this exactly, so doing a step in another
// precision could break the match.
float DirectDecay(float q, float scale)
{
    return static_cast<float>(std::exp(-static_cast<double>(q / scale)));
}

// The filter's law written out plainly: both weights from their
// exponentials at every neighbour, the sums in double, the interior written
// into out.
void ReferenceBilinear(float slider, const CARGBPlane& in, CARGBPlane& out)
{
    const int w = in.mWidth, h = in.mHeight;
    // The square root of the pixel count: 1000 x 1000 gives 1000 and takes the 0.6 branch, 600 x
    // 800 gives 692.82 and does not.
    const float sizeFactor = static_cast<float>(std::sqrt(static_cast<double>(static_cast<float>(w * h))));
    float v = slider;
    if (sizeFactor > 700)
        v = v * 0.6f;
    // Slider 250 gives 250 x 4.5 / 1000 + 0.5 = 1.625; scaled down to 150 it gives 1.175. The 0.5
    // keeps s above zero at slider 0, so the division by s2 in the decay stays defined.
    const float s = static_cast<float>(v * 4.5 / 1000 + 0.5);
    const float s2 = s * s;
    // The loops skip the outer ring, where the 3 x 3 neighbourhood would leave the plane. With
    // fewer than three pixels in a direction nothing is written, and out keeps what the caller put
    // there.
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            const RGB c = PixelAt(in, x, y);
            double sr = 0, sg = 0, sb = 0, sw = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const RGB n = PixelAt(in, x + dx, y + dy);
                    const int q = (c.r - n.r) * (c.r - n.r) + (c.g - n.g) * (c.g - n.g) + (c.b - n.b) * (c.b - n.b);
                    // The centre pixel has colour difference 0 and distance 0, so its weight is 1
                    // and sw is at least 1; the divisions below cannot meet a zero.
                    const float wt = DirectDecay(static_cast<float>(q), CBilinear::kSimilarity) *
                                     DirectDecay(static_cast<float>(dx * dx + dy * dy), s2);
                    sr += n.r * static_cast<double>(wt);
                    sg += n.g * static_cast<double>(wt);
                    sb += n.b * static_cast<double>(wt);
                    sw += wt;
                }
            const size_t i = static_cast<size_t>(w) * y + x;
            // The quotient is truncated, not rounded: a flat area of 100 whose quotient came out
            // at 99.99 would be stored as 99.
            out.mRed[i] = static_cast<uint8_t>(static_cast<int>(sr / sw));
            out.mGreen[i] = static_cast<uint8_t>(static_cast<int>(sg / sw));
            out.mBlue[i] = static_cast<uint8_t>(static_cast<int>(sb / sw));
        }
}

std::unique_ptr<CARGBPlane> Noise(int w, int h, unsigned seed)
{
    // The seed is captured by reference and advances with each draw. Unsigned arithmetic wraps by
    // definition, so a given seed repeats the same sequence in each run.
    return MakePlaneFrom(w, h, [&seed](int, int) {
        auto next = [&seed] { seed = seed * 1103515245u + 12345u; return static_cast<int>((seed >> 16) & 0xff); };
        const int r = next(), g = next(), b = next();
        return RGB{r, g, b};
    });
}

TEST(CBilinear, WeightsMatchTheWorkedValuesAndTheirExponentials)
{
    struct Case { int w, h; float c1, c2; };
    // s = 1.625 on a small image, 1.175 once the slider is scaled by 0.6.
    for (const Case& c : std::vector<Case>{{10, 10, 0.68475223f, 0.4688856f}, {1000, 1000, 0.48465902f, 0.23489437f}}) {
        CUserParams p = BilinearParams(250);
        auto image = MakeFlatPlane(c.w, c.h, {0, 0, 0});
        CBilinear filter(&p, image.get(), image.get());
        ASSERT_TRUE(filter.PreApply());
        EXPECT_EQ(filter.SpatialWeight(0), 1.0f);
        EXPECT_FLOAT_EQ(filter.SpatialWeight(1), c.c1) << c.w << " x " << c.h;
        // Distance 2 is a diagonal neighbour (1 + 1): exp(-2 / 2.640625) = 0.4689, the square of
        // the weight at distance 1.
        EXPECT_FLOAT_EQ(filter.SpatialWeight(2), c.c2) << c.w << " x " << c.h;
        // The similarity weight depends on neither the slider nor the image size, so its full
        // table is compared for one case only.
        if (c.w == 10) {
            for (int q = 0; q < CBilinear::kSimilarityEntries; ++q)
                ASSERT_EQ(filter.SimilarityWeight(q), DirectDecay(static_cast<float>(q), CBilinear::kSimilarity))
                    << "q " << q;
            EXPECT_EQ(filter.SimilarityWeight(0), 1.0f);
        }
        EXPECT_TRUE(filter.PostApply());
    }
}

TEST(CBilinear, DecidesAndRewritesTheSharpSwitch)
{
    struct Case {
        const char* what;
        bool enabled, level1, level2, level3, sharpIn, semI, semII, normal;
        int w, h;
        bool runs, sharpOut;
    };
    // The switch ends up set only when both SEM switches and level 3 are on, whatever it held
    // before. An enabled run looks at the new value, so the fourth row runs although the switch
    // came in set; the last row, which is automatic, is refused for that same entry value.
    const std::vector<Case> cases = {
        {"enabled on a small image", true, false, false, false, false, false, false, true, 10, 10, true, false},
        {"not a normal picture, switch still rewritten", true, false, false, true, false, true, true, false, 10, 10,
         false, true},
        {"all three sharp switches set", true, false, false, true, false, true, true, true, 10, 10, false, true},
        {"two of three clear the switch", true, false, false, false, true, true, true, true, 10, 10, true, false},
        {"automatic at Size_Factor 1000", false, true, false, false, false, false, false, true, 1000, 1000, true,
         false},
        {"automatic through level 2", false, false, true, false, false, false, false, true, 1000, 1000, true, false},
        {"no automatic at Size_Factor 692.82", false, true, false, false, false, false, false, true, 600, 800, false,
         false},
        // The automatic run reads the switch as it was on entry.
        {"automatic needs the entry switch clear", false, true, false, false, true, false, false, true, 1000, 1000,
         false, false},
    };
    for (const Case& c : cases) {
        CUserParams p = BilinearParams(500);
        p.BilinearFilteringEnabled = c.enabled;
        p.SemaroLevelEnabled = c.level1;
        p.SemaroLevel2Enabled = c.level2;
        p.SemaroLevel3Enabled = c.level3;
        p.Switch_TOO_SHARP = c.sharpIn;
        p.Switch_TOO_SHARP_SEM_I = c.semI;
        p.Switch_TOO_SHARP_SEM_II = c.semII;
        p.Normal_Picture = c.normal;
        auto image = MakeFlatPlane(c.w, c.h, {0, 0, 0});
        LogCapture log;
        CBilinear filter(&p, image.get(), image.get());
        EXPECT_EQ(filter.PreApply(), c.runs) << c.what;
        EXPECT_EQ(p.Switch_TOO_SHARP, c.sharpOut) << c.what;
        EXPECT_TRUE(log.hasLine(c.sharpOut ? "Switch_TOO_SHARP: 1" : "Switch_TOO_SHARP: 0")) << c.what;
        EXPECT_EQ(log.hasLine("CBilinear Condition matched."), c.runs) << c.what;
    }
}

TEST(CBilinear, LogsItsStartAndDecliningLeavesTheImage)
{
    auto image = Noise(6, 5, 7);
    CUserParams p = BilinearParams(500);
    p.Normal_Picture = false;
    CARGBPlane input(*image, "input");
    CARGBPlane output(*image, "output");
    LogCapture log;
    CBilinear filter(&p, &input, &output);
    EXPECT_FALSE(filter.Apply());
    EXPECT_EQ(PlaneDifference(input, *image), "");
    EXPECT_EQ(PlaneDifference(output, *image), "");
    EXPECT_TRUE(log.contains("Applying CBilinear filter from plane at 0x"));
    EXPECT_TRUE(log.hasLine("Size_Factor: 5.477226"));
    // Expected although Normal_Picture is false here: the line states the condition, not that it
    // held.
    EXPECT_TRUE(log.hasLine("Bilinear_Filtering_Enabled && Normal_Picture"));
}

TEST(CBilinear, FlatAreasStayAtEveryLevel)
{
    // Blocks three columns wide, one per level: the pixel in the middle of a
    // block sees a flat neighbourhood. Summed in single precision about a
    // third of these came out one level darker.
    auto blocks = MakePlaneFrom(3 * 256, 3, [](int x, int) { return RGB{x / 3, 255 - x / 3, (x / 3 * 7) % 256}; });
    for (int slider : {0, 100, 700, 1000}) {
        CUserParams p = BilinearParams(static_cast<float>(slider));
        CARGBPlane input(*blocks, "input");
        CARGBPlane output(*blocks, "output");
        CBilinear filter(&p, &input, &output);
        ASSERT_TRUE(filter.Apply());
        // Column 3 x level + 1 has neighbours from 3 x level to 3 x level + 2, all in one block.
        // For level 255 that is column 766 of 768, still inside the border.
        for (int level = 0; level < 256; ++level)
            ASSERT_EQ(PixelAt(output, 3 * level + 1, 1), PixelAt(*blocks, 3 * level + 1, 1))
                << "slider " << slider << ", level " << level;
    }
}

TEST(CBilinear, WritesOnlyTheInteriorOnEveryPath)
{
    // The output starts as a marker, so every pixel the filter writes shows.
    // Widths just short of, at and past a whole wide block, with leftover
    // columns, catch the block loop's bounds.
    const RGB marker{1, 2, 3};
    struct Size { int w, h; };
    // The interior is w - 2 columns wide: 7, 8, 9, 16 and 17 for widths 9, 10, 11, 18 and 19. A
    // plane with a side below 3 has no interior, so expected stays all marker, yet Apply must
    // still return true.
    for (const Size s : std::vector<Size>{{1, 1}, {2, 6}, {6, 2}, {3, 3}, {1, 9}, {9, 4}, {10, 3}, {11, 4},
                                          {18, 3}, {19, 5}, {29, 1}}) {
        auto image = Noise(s.w, s.h, 11);
        auto expected = MakeFlatPlane(s.w, s.h, marker);
        ReferenceBilinear(700, *image, *expected);
        for (const RowPath& path : RowPathsToCompare()) {
            CUserParams p = BilinearParams(700);
            CARGBPlane input(*image, "input");
            auto output = MakeFlatPlane(s.w, s.h, marker);
            WithRowPath(path, [&] {
                CBilinear filter(&p, &input, output.get());
                EXPECT_TRUE(filter.Apply());
            });
            EXPECT_EQ(PlaneDifference(*output, *expected), "") << s.w << " x " << s.h << ", " << path;
        }
    }
}

TEST(CBilinear, PhotoMatchesPlainArithmeticForEveryThreadCount)
{
    auto photo = LoadSamplePlane("astronaut.png", 200);
    // Starting from the photo gives expected the same border as the output plane, which is also a
    // copy of it.
    CARGBPlane expected(*photo, "expected");
    ReferenceBilinear(400, *photo, expected);
    // If the law changed nothing here, a filter that did nothing would pass as well.
    ASSERT_NE(PlaneDifference(expected, *photo), "");
    for (const RowPath& path : RowPathsToCompare())
        for (int threads : ThreadCountsToCompare()) {
            CUserParams p = BilinearParams(400);
            CARGBPlane input(*photo, "input");
            CARGBPlane output(*photo, "output");
            WithRowPath(path, [&] {
                WithThreads(threads, [&] {
                    CBilinear filter(&p, &input, &output);
                    EXPECT_TRUE(filter.Apply());
                });
            });
            EXPECT_EQ(PlaneDifference(output, expected), "") << threads << " threads, " << path;
        }
}

// Fails the n-th table allocation, as a machine short of memory would.
class CBilinearShortOfMemory : public CBilinear
{
public:
    CBilinearShortOfMemory(int failing, CUserParams* p, CARGBPlane* in, CARGBPlane* out)
        : CBilinear(p, in, out), mFailing(failing) {}

protected:
    std::unique_ptr<float[]> AllocateTable(size_t count) override
    {
        // Calls are counted from 0: a failing value of 1 lets the first table through and refuses
        // the second.
        if (mCalls++ == mFailing)
            return nullptr;
        return CBilinear::AllocateTable(count);
    }

private:
    int mFailing;
    int mCalls = 0;
};

TEST(CBilinear, TableAllocationFailureLeavesTheImageAndNamesTheTable)
{
    struct Case { int failing; int line; const char* message; const char* logLine; };
    // 195076 is 3 x 255 x 255 + 1, one entry for each squared colour distance from 0 to the
    // largest possible. In the second case the first table already exists when the failure comes.
    const std::vector<Case> cases = {
        {0, 93, "Bilinear filter was unable to declare the m_cBilinear floats array.",
         "Bilinear filter was unable to declare the 4 floats array (m_cBilinear)."},
        {1, 107, "Bilinear filter was unable to declare the m_sBilinear floats array.",
         "Bilinear filter was unable to declare the 195076 floats array (m_sBilinear)."},
    };
    auto image = Noise(5, 5, 3);
    for (const Case& c : cases) {
        // The stack is shared between cases; without clearing it, the second case would still find
        // the first one's exception and fail the size check.
        CGenericEx::clearExceptionStack();
        CUserParams p = BilinearParams(500);
        CARGBPlane input(*image, "input");
        CARGBPlane output(*image, "output");
        LogCapture log;
        CBilinearShortOfMemory filter(c.failing, &p, &input, &output);
        EXPECT_FALSE(filter.Apply());
        EXPECT_EQ(PlaneDifference(input, *image), "");
        EXPECT_EQ(PlaneDifference(output, *image), "");
        EXPECT_TRUE(log.hasLine(c.logLine)) << c.line;
        EXPECT_TRUE(log.hasLine("<- Unable to complete filter block.")) << c.line;
        ASSERT_EQ(CGenericEx::stackSize(), 1);
        const CGenericEx* cause = CGenericEx::rootCause();
        EXPECT_EQ(cause->typeName(), "COutOfMemoryEx");
        EXPECT_EQ(cause->message(), c.message);
        EXPECT_EQ(cause->file(), "SemaroCore/Filters/CBilinear");
        EXPECT_EQ(cause->line(), c.line);
    }
    CGenericEx::clearExceptionStack();
}

} // namespace
