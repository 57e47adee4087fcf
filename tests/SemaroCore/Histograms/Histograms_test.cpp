/*
 * Runs the seven histogram tasks on small planes and photos and checks what each publishes into
 * its CUserParams: the four tables, means, zone values, counters and flags. A task is built from a
 * record and a plane, and its Apply returns true after publishing, or false when its switches
 * decline the work or the user has cancelled. The tests work out the sampling grid by hand, then
 * cover the rules for each published field, the refusals, equality across thread counts, large
 * sums and the log. Results stay in the record after a run, so several tests reuse one record on
 * purpose to show that a later task replaces them.
 */
#include "LogCapture.h"
#include "PlaneFixture.h"

#include "SemaroCore/Histograms/CHistogram0.h"
#include "SemaroCore/Histograms/CHistogram_III.h"
#include "SemaroCore/Histograms/CHistogram_IV.h"
#include "SemaroCore/Histograms/CHistogram_Luma_Final.h"
#include "SemaroCore/Histograms/CHistogram_Luma_after_Sem.h"
#include "SemaroCore/Histograms/CHistogram_VII.h"
#include "SemaroCore/Histograms/CHistogram_VIII.h"
#include "Utility/CGenericEx.h"
#include "params/CUserParams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Factory = std::function<std::unique_ptr<IHistogram>(CUserParams*, CARGBPlane*)>;

// Hides the concrete task behind IHistogram so that case tables can hold its constructor as plain
// data. Only pointers are passed on; the record and the plane stay owned by the test and must
// outlive the run.
template <class T>
std::unique_ptr<IHistogram> Make(CUserParams* p, CARGBPlane* in)
{
    return std::make_unique<T>(p, in);
}

// source is the file name that the exception of a cancelled task must carry, a path without an
// extension. A new task needs an entry here to be covered by the cancel and thread tests.
struct Task
{
    const char* source;
    Factory make;
};

const std::vector<Task> kAllTasks = {
    {"SemaroCore/Histograms/CHistogram0", Make<CHistogram0>},
    {"SemaroCore/Histograms/CHistogram_III", Make<CHistogram_III>},
    {"SemaroCore/Histograms/CHistogram_IV", Make<CHistogram_IV>},
    {"SemaroCore/Histograms/CHistogram_VII", Make<CHistogram_VII>},
    {"SemaroCore/Histograms/CHistogram_VIII", Make<CHistogram_VIII>},
    {"SemaroCore/Histograms/CHistogram_Luma_Final", Make<CHistogram_Luma_Final>},
    {"SemaroCore/Histograms/CHistogram_Luma_after_Sem", Make<CHistogram_Luma_after_Sem>},
};

// Switches under which every task runs.
void EnableAll(CUserParams& p)
{
    // Auto colour is needed by CHistogram_IV, the flash by CHistogram_VIII and a level by
    // CHistogram_Luma_after_Sem. The last one also wants a normal picture that is not
    // under-exposed, which a fresh record already describes.
    p.mAuto_Color_Enabled = true;
    p.DigitalFlashEnabled = true;
    p.SemaroLevelEnabled = true;
}

// Every field a histogram task publishes, for exact comparison.
std::vector<double> Published(const CUserParams& p)
{
    // Gives 4 x 256 bins followed by 18 single values, 1042 in all. The decline, cancel and thread
    // tests compare nothing else, so a newly published field has to be added here to be checked. A
    // NaN in any place would make two identical records compare unequal.
    std::vector<double> v(p.pHisto_Luma, p.pHisto_Luma + 256);
    v.insert(v.end(), p.pHisto_Red, p.pHisto_Red + 256);
    v.insert(v.end(), p.pHisto_Green, p.pHisto_Green + 256);
    v.insert(v.end(), p.pHisto_Blue, p.pHisto_Blue + 256);
    for (double f : {double(p.m_OriginalLuma), double(p.m_OriginalLumaR), double(p.m_OriginalLumaG),
                     double(p.m_OriginalLumaB), double(p.m_OriginalLuma0), double(p.m_OriginalLumaR0),
                     double(p.m_OriginalLumaG0), double(p.m_OriginalLumaB0), double(p.m_Histo_Light_Exception),
                     double(p.Dark_Ave), double(p.Middle_Ave), double(p.Light_Ave), p.WhiteCount, p.BlackCount,
                     p.m_Dark_Acu, p.m_Middle_Acu, p.m_Light_Acu, double(p.Bicromic)})
        v.push_back(f);
    return v;
}

// The exception stack is static and outlives a test, and a cancelled task leaves its entry there.
// Clearing it on both sides keeps a test from seeing the root cause of another.
class Histograms : public ::testing::Test
{
protected:
    void SetUp() override { CGenericEx::clearExceptionStack(); }
    void TearDown() override { CGenericEx::clearExceptionStack(); }
};

} // namespace

TEST_F(Histograms, SamplingGridFollowsTheImageSize)
{
    // columns and rows are w / step - 1 and h / step - 1 in whole-number division, held at 0 from
    // below: 2000 / 15 = 133 gives 132 rows, and 10 / 15 = 0 gives none. factor is step x step,
    // the pixels one sample stands for.
    struct Case { int w, h, step; float factor; int columns, rows; float meanR; };
    const std::vector<Case> cases = {
        {640, 480, 1, 1, 639, 479, 99},       // the last column and row are never read
        {3000, 2000, 15, 225, 199, 132, 98},
        {800, 600, 5, 25, 159, 119, 98},      // no rule applies
        {1200, 1200, 5, 25, 239, 239, 99},    // square: neither side is the longer
        {3000, 10, 15, 225, 199, 0, 0},       // shorter than the step: no rows, not a wrapped range
        {10, 3000, 15, 225, 0, 199, 0},       // narrower than the step: no columns
        {1, 1, 1, 1, 0, 0, 0},
    };
    const RGB inside{100, 40, 220}, border{200, 200, 200};
    for (const Case& c : cases) {
        // The last column and row differ, so reading them would show.
        auto plane = MakePlaneFrom(c.w, c.h,
                                   [&](int x, int y) { return x == c.w - 1 || y == c.h - 1 ? border : inside; });
        CUserParams p;
        CHistogram_III h(&p, plane.get());
        ASSERT_TRUE(h.Apply());
        // For 3000 x 2000 this is 199 x 132 x 225 = 5910300 of 6000000 pixels. Red 100 therefore
        // averages 98.5 over the whole image, which is published as 98.
        const double sampled = double(c.columns) * c.rows * c.factor;
        EXPECT_EQ(h.Histo_Step, c.step) << c.w << "x" << c.h;
        EXPECT_EQ(h.histofact, c.factor) << c.w << "x" << c.h;
        EXPECT_EQ(p.pHisto_Red[100], sampled) << c.w << "x" << c.h;
        EXPECT_EQ(p.pHisto_Red[200], 0) << c.w << "x" << c.h;
        // Estimated over the whole image, so below the sampled value.
        EXPECT_EQ(p.m_OriginalLumaR, c.meanR) << c.w << "x" << c.h;

        // Runs on the record that CHistogram_III has just filled. Bins that were added to instead
        // of replaced would read twice the sampled value.
        CHistogram0 h0(&p, plane.get());
        ASSERT_TRUE(h0.Apply());
        EXPECT_EQ(p.pHisto_Red[100], sampled) << c.w << "x" << c.h;
        // A plain sample mean; nothing sampled gives 0, never a division by zero.
        EXPECT_EQ(p.m_OriginalLumaR0, c.rows > 0 && c.columns > 0 ? 100 : 0) << c.w << "x" << c.h;
    }
}

TEST_F(Histograms, WhiteAndBlackCountNearGreySamples)
{
    // The spread is the mean of the three pairwise channel differences: {255, 255, 210} gives (0 +
    // 45 + 45) / 3 = 30, and only a spread below 30 counts. The grey rows pin the luma limits: 231
    // is white and 230 is not, 19 is black and 20 is not.
    struct Case { RGB pixel; double white, black; };
    const std::vector<Case> cases = {
        {{250, 245, 240}, 1, 0},   // luma 245, spread 6.67
        {{250, 200, 250}, 0, 0},   // spread 33.3
        {{10, 12, 14}, 0, 1},
        {{231, 231, 231}, 1, 0},
        {{230, 230, 230}, 0, 0},   // luma must exceed 230
        {{255, 255, 210}, 0, 0},   // spread exactly 30
        {{19, 19, 19}, 0, 1},
        {{20, 20, 20}, 0, 0},
    };
    for (const Case& c : cases) {
        // Only (0, 0) is sampled.
        auto plane = MakePlane(2, 2, {c.pixel, {128, 128, 128}, {128, 128, 128}, {128, 128, 128}});
        CUserParams p;
        CHistogram0 h(&p, plane.get());
        ASSERT_TRUE(h.Apply());
        EXPECT_EQ(p.WhiteCount, c.white) << c.pixel;
        EXPECT_EQ(p.BlackCount, c.black) << c.pixel;
    }

    // The counters count samples; they are not scaled like the bins.
    auto plane = MakeFlatPlane(800, 600, {250, 245, 240});
    CUserParams p;
    CHistogram0 h(&p, plane.get());
    ASSERT_TRUE(h.Apply());
    // 159 x 119 = 18921 samples. The step here is 5, so the luma bin holds 25 times as much,
    // 473025.
    EXPECT_EQ(p.WhiteCount, 159 * 119);
    EXPECT_EQ(p.pHisto_Luma[245], 159 * 119 * 25);

    // Only CHistogram0 counts them.
    CHistogram_III h3(&p, plane.get());
    ASSERT_TRUE(h3.Apply());
    // The record still held 18921 from the run before, so 0 shows that CHistogram_III overwrites
    // the counter and does not just leave it alone.
    EXPECT_EQ(p.WhiteCount, 0);
}

TEST_F(Histograms, TwoColourTestUsesFactorTwoOrFour)
{
    // 640 x 480 estimates 306081 / 307200 of a flat value: 101 gives 100.
    struct Case { RGB colour; float r, g, b; bool factor2, factor4; };
    // r, g and b are the published means, cut to whole numbers. The flag needs the weak channel
    // times the factor to stay below the other two: 4 x 20 = 80 is below 100 and meets both
    // factors, while 40 meets only factor 2, since 4 x 40 = 160.
    const std::vector<Case> cases = {
        {{101, 101, 41}, 100, 100, 40, true, false},   // 2 x 40 < 100 <= 4 x 40
        {{41, 101, 101}, 40, 100, 100, true, false},
        {{101, 41, 101}, 100, 40, 100, true, false},
        {{101, 101, 21}, 100, 100, 20, true, true},
        {{101, 101, 51}, 100, 100, 50, false, false},  // 2 x 50 is not below 100
        {{128, 128, 128}, 127, 127, 127, false, false},
    };
    for (const Case& c : cases) {
        auto plane = MakeFlatPlane(640, 480, c.colour);
        // One record per task. The flag is set but not cleared, so a shared record would carry one
        // task's answer over to the next.
        CUserParams p2, p4, p7;
        p4.mAuto_Color_Enabled = true;
        ASSERT_TRUE(CHistogram_III(&p2, plane.get()).Apply());
        ASSERT_TRUE(CHistogram_IV(&p4, plane.get()).Apply());
        ASSERT_TRUE(CHistogram_VII(&p7, plane.get()).Apply());
        EXPECT_EQ((RGB{int(p2.m_OriginalLumaR), int(p2.m_OriginalLumaG), int(p2.m_OriginalLumaB)}),
                  (RGB{int(c.r), int(c.g), int(c.b)}));
        EXPECT_EQ(p2.Bicromic, c.factor2) << c.colour;
        EXPECT_EQ(p7.Bicromic, c.factor2) << c.colour;
        EXPECT_EQ(p4.Bicromic, c.factor4) << c.colour;
    }

    // The test only ever sets the flag.
    auto grey = MakeFlatPlane(640, 480, {128, 128, 128});
    CUserParams p;
    // Grey fails the test, as 2 x 127 is not below 127, so a flag that is still true can only be
    // the one set here.
    p.Bicromic = true;
    ASSERT_TRUE(CHistogram_III(&p, grey.get()).Apply());
    EXPECT_TRUE(p.Bicromic);
}

TEST_F(Histograms, HighlightCastMarksAChannelShortOfBothOthers)
{
    struct Case { RGB colour; float exception; };
    // On a flat plane a channel lies in the highlights with all its samples or with none: 250 is
    // inside, 100 and 200 are outside.
    const std::vector<Case> cases = {
        {{250, 250, 100}, 1},
        {{250, 100, 250}, 1},
        {{250, 250, 250}, 0},
        {{200, 200, 200}, 0},   // no highlights at all: the shares sum to 0
        {{250, 200, 200}, 0},   // two channels short of one: neither is short of both others
    };
    for (const Case& c : cases) {
        auto plane = MakeFlatPlane(4, 4, c.colour);
        CUserParams p0, p8;
        p8.DigitalFlashEnabled = true;
        // 7 is neither of the two possible results, so a task that did not write the field would
        // fail in every row.
        p0.m_Histo_Light_Exception = p8.m_Histo_Light_Exception = 7;
        ASSERT_TRUE(CHistogram0(&p0, plane.get()).Apply());
        ASSERT_TRUE(CHistogram_VIII(&p8, plane.get()).Apply());
        EXPECT_EQ(p0.m_Histo_Light_Exception, c.exception) << c.colour;
        EXPECT_EQ(p8.m_Histo_Light_Exception, c.exception) << c.colour;
    }
}

TEST_F(Histograms, ZoneSharesAndAveragesLeaveBinZeroOut)
{
    // Row 0 is sampled up to the last column: lumas 0, 10, 100, 200, 240.
    const RGB k{7, 7, 7};
    // Five samples are read, but the shares and the estimated means divide by all 12 pixels. The k
    // pixels lie in the last column or row and must not show up anywhere.
    auto plane = MakePlane(6, 2, {{0, 0, 0}, {10, 10, 10}, {100, 100, 100}, {200, 200, 200}, {240, 240, 240}, k,
                                  k, k, k, k, k, k});
    CUserParams p0;
    ASSERT_TRUE(CHistogram0(&p0, plane.get()).Apply());
    // Lumas 0 and 10 are both dark, yet the share is that of one pixel, because bin 0 is left out.
    EXPECT_EQ(p0.m_Dark_Acu, 1.0 / 12);
    EXPECT_EQ(p0.m_Middle_Acu, 1.0 / 12);
    EXPECT_EQ(p0.m_Light_Acu, 1.0 / 12);   // 200 lies below the highlights
    EXPECT_EQ(p0.m_OriginalLuma0, 110);    // 550 / 5 samples

    CUserParams p3, p4;
    p4.mAuto_Color_Enabled = true;
    ASSERT_TRUE(CHistogram_III(&p3, plane.get()).Apply());
    ASSERT_TRUE(CHistogram_IV(&p4, plane.get()).Apply());
    // Counting bin 0 would pull the dark average down to 5. Unlike the light share above, the
    // light average takes in luma 200: (200 + 240) / 2 = 220. The mean 550 / 12 = 45.83 is cut to
    // 45.
    for (const CUserParams* p : {&p3, &p4}) {
        EXPECT_EQ(p->Dark_Ave, 10);
        EXPECT_EQ(p->Middle_Ave, 100);
        EXPECT_EQ(p->Light_Ave, 220);
        EXPECT_EQ(p->m_OriginalLuma, 45);  // 550 / 12 pixels
    }

    // Empty zones give 0, not 0 / 0.
    auto grey = MakeFlatPlane(3, 3, {100, 100, 100});
    CUserParams p;
    // Values left from an earlier run, so the zeros below must have been written.
    p.Dark_Ave = p.Light_Ave = 5;
    ASSERT_TRUE(CHistogram_III(&p, grey.get()).Apply());
    EXPECT_EQ(p.Dark_Ave, 0);
    EXPECT_EQ(p.Middle_Ave, 100);
    EXPECT_EQ(p.Light_Ave, 0);
}

TEST_F(Histograms, TasksDeclineAndPublishNothingWhenTheirSwitchesSaySo)
{
    // Each row leaves unmet just the condition that its text names and meets the others, so a
    // refusal has a single possible cause.
    struct Case { const char* what; Factory make; bool autoColour, flash, level1, level2, normal, under; };
    const std::vector<Case> cases = {
        {"IV without auto colour", Make<CHistogram_IV>, false, true, true, true, true, false},
        {"VIII without flash", Make<CHistogram_VIII>, true, false, true, true, true, false},
        {"after_Sem without a level", Make<CHistogram_Luma_after_Sem>, true, true, false, false, true, false},
        {"after_Sem on an abnormal picture", Make<CHistogram_Luma_after_Sem>, true, true, true, true, false, false},
        {"after_Sem under-exposed", Make<CHistogram_Luma_after_Sem>, true, true, true, true, true, true},
    };
    auto plane = MakeFlatPlane(5, 5, {90, 90, 90});
    for (const Case& c : cases) {
        CUserParams p;
        p.mAuto_Color_Enabled = c.autoColour;
        p.DigitalFlashEnabled = c.flash;
        p.SemaroLevelEnabled = c.level1;
        p.SemaroLevel2Enabled = c.level2;
        p.Normal_Picture = c.normal;
        p.Under_Exposed_Picture = c.under;
        // Non-zero marks, set before the snapshot. A task that cleared its results first and
        // looked at its switches afterwards would go unnoticed on a record of zeros.
        p.pHisto_Luma[0] = 3;
        p.m_OriginalLuma = 7;
        p.Dark_Ave = 9;
        const std::vector<double> before = Published(p);
        EXPECT_FALSE(c.make(&p, plane.get())->Apply()) << c.what;
        EXPECT_EQ(Published(p), before) << c.what;
    }

    // Either level is enough for the after-iteration measure.
    for (bool second : {false, true}) {
        // The picture flags keep their defaults here, so a fresh record has to pass as a normal,
        // not under-exposed picture.
        CUserParams p;
        (second ? p.SemaroLevel2Enabled : p.SemaroLevelEnabled) = true;
        EXPECT_TRUE(CHistogram_Luma_after_Sem(&p, plane.get()).Apply());
        EXPECT_EQ(p.m_OriginalLuma, 57);   // 16 samples of 90 over 25 pixels
    }
}

TEST_F(Histograms, CancelRaisesFromEachTasksOwnSourceAndPublishesNothing)
{
    auto plane = MakeFlatPlane(8, 8, {90, 90, 90});
    for (const Task& t : kAllTasks) {
        // The fixture clears the stack only around the whole test. Without this, a task that
        // raised nothing would be credited with the root cause of the task before it.
        CGenericEx::clearExceptionStack();
        CUserParams p;
        // The switches must be on: a task that declines returns false as well, but without
        // raising, and would not get as far as the cancel check.
        EnableAll(p);
        p.mUserCanceled = true;
        p.pHisto_Red[0] = 3;
        const std::vector<double> before = Published(p);
        EXPECT_FALSE(t.make(&p, plane.get())->Apply()) << t.source;
        EXPECT_EQ(Published(p), before) << t.source;
        // Stops the test here because the next lines dereference the pointer.
        ASSERT_NE(CGenericEx::rootCause(), nullptr) << t.source;
        EXPECT_EQ(CGenericEx::rootCause()->message(), "User canceled.");
        EXPECT_EQ(CGenericEx::rootCause()->file(), t.source);
    }
}

TEST_F(Histograms, EveryTaskPublishesTheSameForEveryThreadCount)
{
    // The photo is read at every pixel; enlarged to 1300 x 866 it is
    // sampled on a grid of step 6.
    auto small = LoadSamplePlane("rocket.jpg");
    // Enlarges by repeating pixels. x * width / 1300 stays below the width for every x under 1300,
    // so each lookup falls inside the photo.
    auto large = MakePlaneFrom(1300, 866, [&](int x, int y) {
        return PixelAt(*small, x * small->mWidth / 1300, y * small->mHeight / 866);
    });
    for (CARGBPlane* photo : {small.get(), large.get()}) {
        for (const Task& t : kAllTasks) {
            std::vector<double> reference;
            for (int threads : ThreadCountsToCompare()) {
                CUserParams p;
                EnableAll(p);
                // A failed ASSERT_TRUE leaves only the lambda, not the test, so the comparison
                // below still runs.
                WithThreads(threads, [&] { ASSERT_TRUE(t.make(&p, photo)->Apply()); });
                // Published gives at least the 1024 bins, so an empty reference marks the first
                // thread count, whose result the later ones must match exactly.
                if (reference.empty())
                    reference = Published(p);
                else
                    EXPECT_EQ(Published(p), reference) << t.source << ", " << threads << " threads, " << photo->mWidth;
            }
        }
    }
}

TEST_F(Histograms, LargeBrightImageKeepsItsLumaMean)
{
    // 17.2 million pixels of luma 251 sum beyond 2^32: a 32-bit sum would wrap.
    CARGBPlane plane(4200, 4100, "large bright");
    // Each fill sets one byte per pixel. The luma is (250 + 251 + 252) / 3 = 251, and 17220000 x
    // 251 = 4322220000 is above 2^32 = 4294967296.
    std::memset(plane.mRed, 250, plane.ImageSize);
    std::memset(plane.mGreen, 251, plane.ImageSize);
    std::memset(plane.mBlue, 252, plane.ImageSize);
    CUserParams p;
    CHistogram_Luma_Final h(&p, &plane);
    ASSERT_TRUE(h.Apply());
    EXPECT_EQ(p.m_OriginalLuma, 251);
    EXPECT_EQ(p.pHisto_Luma[251], 4200.0 * 4100);   // exact counts, not scaled
}

TEST_F(Histograms, SumPastTheOld32BitLimitWarnsOncePerSum)
{
    auto plane = MakeFlatPlane(640, 480, {100, 100, 100});
    CUserParams p;
    LogCapture log(4);
    CHistogram0 h(&p, plane.get());
    // Set between construction and Apply, so Apply must carry on from this value and not reset it.
    // A single green value of 100 already goes 50 past the limit, and although the rest of the
    // image follows, one line is logged.
    h.mSumLumaG = 4294967040u - 50;   // passes the limit within the first row
    ASSERT_TRUE(h.Apply());
    EXPECT_EQ(log.count("mSumLumaG almost out of range"), 1);
    EXPECT_EQ(log.count("mSumLuma almost out of range"), 0);
    EXPECT_EQ(log.count("mSumLumaR almost out of range"), 0);
    EXPECT_EQ(log.count("mSumLumaB almost out of range"), 0);
}

TEST_F(Histograms, LumaFinalReadsEveryPixelWithItsOwnLuma)
{
    // (0, 90, 90) has a zero channel and still counts with luma 60.
    auto plane = MakePlane(2, 1, {{90, 90, 90}, {0, 90, 90}});
    CUserParams p;
    LogCapture log(4);
    CHistogram_Luma_Final h(&p, plane.get());
    ASSERT_TRUE(h.Apply());
    // (90 + 60) / 2 = 75. The grid of the other tasks would have no row in a plane of height 1, so
    // these counts show that the last row and column are read here.
    EXPECT_EQ(p.m_OriginalLuma, 75);
    EXPECT_EQ(p.pHisto_Luma[60], 1);
    EXPECT_EQ(p.pHisto_Luma[90], 1);
    EXPECT_EQ(p.pHisto_Red[0], 1);
    EXPECT_TRUE(log.hasLine("CHistogram_Luma_Final is starting."));
    EXPECT_TRUE(log.hasLine("m_OriginalLuma  75.000000"));
    EXPECT_TRUE(log.hasLine("CHistogram_Luma_Final complete."));

    // A large image is still read in full, whatever step it logs.
    auto wide = MakeFlatPlane(1500, 20, {30, 60, 90});
    ASSERT_TRUE(CHistogram_Luma_Final(&p, wide.get()).Apply());
    EXPECT_EQ(p.pHisto_Luma[60], 1500 * 20);
    EXPECT_EQ(p.m_OriginalLuma, 60);

    // No pixel at all: the mean is 0, not 0 / 0.
    auto empty = MakeFlatPlane(0, 0, {0, 0, 0});
    p.m_OriginalLuma = 5;
    ASSERT_TRUE(CHistogram_Luma_Final(&p, empty.get()).Apply());
    EXPECT_EQ(p.m_OriginalLuma, 0);
}

TEST_F(Histograms, LogLinesOfTheTasks)
{
    struct Case { Factory make; std::vector<std::string> lines; };
    // Only pixel (0, 0) of the 2 x 2 plane is sampled, while the means divide by 4 pixels: green
    // 20 / 4 = 5, and blue 30 / 4 = 7.5 is logged as 7.
    const std::vector<Case> cases = {
        {Make<CHistogram0>, {"Histo_Step 1", "histofact 1.000000"}},
        {Make<CHistogram_III>, {"CHistogram_III is starting."}},
        {Make<CHistogram_IV>,
         {"CHistogram_IV is starting.", "Auto_Color_Enabled 1", "Under_Exposed_Picture==OFF 1",
          "(Bicromic==OFF || Shift_Level>0.5f) 1", "CHistogramIV complete.", "m_OriginalLumaG 5",
          "CHistogram_IV  pHisto_Red[10] 1.000000", "CHistogram_IV   pHisto_Green[20] 1.000000",
          "CHistogram_IV  pHisto_Blue[30] 1.000000", "CHistogram_IV  pHisto_Luma[20] 1.000000",
          "CHistogram_IV  pHisto_Luma[21] 0.000000"}},
        {Make<CHistogram_VII>,
         {"CHistogram_VII is starting.", "ImageSize()4.000000", "histofact 1.000000", "m_OriginalLumaB 7"}},
        {Make<CHistogram_VIII>, {"CHistogram_VIII is starting.", "CHistogram_VIII complete."}},
        {Make<CHistogram_Luma_after_Sem>,
         {"CHistogram_Luma_after_Sem is starting.", "CHistogram_Luma_after_Sem Condition matched.",
          "CHistogram_Luma_after_Sem complete."}},
    };
    auto plane = MakeFlatPlane(2, 2, {10, 20, 30});
    for (const Case& c : cases) {
        CUserParams p;
        EnableAll(p);
        // A new capture for each case, so that a line logged by an earlier task cannot satisfy
        // this one.
        LogCapture log(4);
        ASSERT_TRUE(c.make(&p, plane.get())->Apply());
        for (const std::string& line : c.lines)
            EXPECT_TRUE(log.hasLine(line)) << line;
        // hasLine cannot tell one occurrence from two, hence the count. The case is recognised by
        // its first line, which must stay at the front of its list.
        if (c.lines.front() == "CHistogram_VII is starting.") {
            EXPECT_EQ(log.count("CHistogram_VII complete."), 2);
        }
    }
}
