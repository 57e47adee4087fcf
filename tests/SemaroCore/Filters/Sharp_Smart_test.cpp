/*
 * Runs Sharp_Smart on small synthetic planes and on a photo and checks the one number it leaves in
 * mSum_Color: the colour distances from sampled pixels to their neighbours, summed and divided by
 * the pixel count. The fixture's Measure carries most cases, wrapping a filter run and returning
 * that number. Further cases read the captured log for the sampling step and compare runs under
 * different thread counts. The exception stack is shared between tests, so the fixture empties it
 * on both sides of a test; otherwise rootCause could report an earlier failure.
 */
#include "LogCapture.h"
#include "PlaneFixture.h"

#include "SemaroCore/Filters/Sharp_Smart.h"
#include "Utility/CGenericEx.h"
#include "params/CUserParams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class SharpSmart : public ::testing::Test
{
protected:
    void SetUp() override { CGenericEx::clearExceptionStack(); }
    void TearDown() override { CGenericEx::clearExceptionStack(); }

    // Runs the measure on a copy of the plane and checks that no pixel moved.
    double Measure(const CARGBPlane& plane)
    {
        // Both planes start as copies, so handing an untouched output back to the input still
        // leaves it equal to the original plane.
        CARGBPlane in(plane, "in");
        CARGBPlane out(plane, "out");
        CUserParams p;
        p.mSum_Color = 99;  // the measure starts from 0
        EXPECT_TRUE(Sharp_Smart(&p, &in, &out).Apply());
        EXPECT_EQ(PlaneDifference(in, plane), "");
        return p.mSum_Color;
    }
};

const RGB k0{0, 0, 0};

} // namespace

TEST_F(SharpSmart, DistancesToTheNeighboursOverThePixelCount)
{
    // On 2 x 2 only (0, 0) is sampled; its neighbours are all four pixels.
    struct Case { const char* what; std::vector<RGB> pixels; double expected; };
    // The divisor is 4, the whole pixel count. Colours (0,0,0) and (3,4,0) lie sqrt(9 + 16) = 5
    // apart, so three such neighbours give 15 / 4 = 3.75 and one gives 1.25.
    const std::vector<Case> cases = {
        {"uniform", {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}}, 0},
        {"sample differs from all three", {k0, {3, 4, 0}, {3, 4, 0}, {3, 4, 0}}, 3.75},
        {"one neighbour at distance 5", {k0, k0, k0, {3, 4, 0}}, 1.25},
        {"one neighbour at distance 1", {k0, k0, k0, {0, 0, 1}}, 0.25},   // on the lower threshold of phase I
        {"distance sqrt 2", {k0, k0, k0, {1, 1, 0}}, static_cast<double>(1.41421354f / 4.0f)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Measure(*MakePlane(2, 2, c.pixels)), c.expected) << c.what;
}

TEST_F(SharpSmart, SamplesOnTheHistogramGrid)
{
    struct Case { int w, h, step; };
    const std::vector<Case> cases = {{600, 600, 1}, {800, 600, 5}, {2000, 1500, 10}, {1200, 1200, 5}};
    for (const Case& c : cases) {
        auto plane = MakeFlatPlane(c.w, c.h, {50, 50, 50});
        // The capture has to exist before Measure runs, since the step is checked through a line
        // logged during the run.
        LogCapture log(4);
        EXPECT_EQ(Measure(*plane), 0);
        EXPECT_TRUE(log.hasLine("Histo_Step " + std::to_string(c.step))) << c.w << "x" << c.h;
    }

    // With step 5, (4, 4) neighbours the sample (5, 5) while (2, 2) neighbours
    // no sample.
    struct Odd { int x, y; double expected; };
    for (const Odd& o : {Odd{2, 2, 0}, Odd{4, 4, static_cast<double>(5.0f / 480000.0f)}}) {
        auto plane = MakePlaneFrom(800, 600, [&](int x, int y) { return x == o.x && y == o.y ? RGB{3, 4, 0} : k0; });
        EXPECT_EQ(Measure(*plane), o.expected) << o.x << "," << o.y;
    }

    // Shorter or narrower than the step: nothing is sampled.
    EXPECT_EQ(Measure(*MakePlaneFrom(3000, 10, [](int x, int) { return RGB{x % 256, 0, 0}; })), 0);
    EXPECT_EQ(Measure(*MakePlaneFrom(10, 3000, [](int, int y) { return RGB{y % 256, 0, 0}; })), 0);
}

TEST_F(SharpSmart, SameMeasureForEveryThreadCount)
{
    // Read densely, then enlarged to 1300 x 866 on a grid of step 6.
    auto small = LoadSamplePlane("coffee.png");
    auto large = MakePlaneFrom(1300, 866, [&](int x, int y) {
        return PixelAt(*small, x * small->mWidth / 1300, y * small->mHeight / 866);
    });
    for (const CARGBPlane* photo : {small.get(), large.get()}) {
        std::vector<double> measures;
        for (int threads : ThreadCountsToCompare())
            WithThreads(threads, [&] { measures.push_back(Measure(*photo)); });
        // A positive baseline keeps the equality checks below from passing on zeros alone. They
        // are exact, so splitting the rows among threads must not alter even the rounding.
        EXPECT_GT(measures[0], 0);
        for (double m : measures)
            EXPECT_EQ(m, measures[0]) << photo->mWidth;
    }
}

TEST_F(SharpSmart, LogsItsStepsAndCancelsFromItsOwnSource)
{
    auto plane = MakePlane(2, 2, {k0, {3, 4, 0}, {3, 4, 0}, {3, 4, 0}});
    CUserParams p;
    {
        LogCapture log(4);
        ASSERT_TRUE(Sharp_Smart(&p, plane.get(), plane.get()).Apply());
        EXPECT_TRUE(log.contains("Applying Sharp_Smart filter from plane at 0x"));
        EXPECT_TRUE(log.hasLine("Size_Factor: 2.000000"));
        EXPECT_TRUE(log.hasLine("mSum_Color 3.750000"));
        EXPECT_TRUE(log.hasLine("Sharp_Smart Noise Filter complete."));
    }

    // The same record still holds 3.75 from the run above, so the 0 checked below shows that a
    // canceled run does not keep the old measure.
    p.mUserCanceled = true;
    EXPECT_FALSE(Sharp_Smart(&p, plane.get(), plane.get()).Apply());
    EXPECT_EQ(p.mSum_Color, 0);
    ASSERT_NE(CGenericEx::rootCause(), nullptr);
    EXPECT_EQ(CGenericEx::rootCause()->message(), "User canceled.");
    EXPECT_EQ(CGenericEx::rootCause()->file(), "SemaroCore/Filters/Sharp_Smart");
    EXPECT_EQ(CGenericEx::rootCause()->line(), 64);
}
