/*
 * Checks the two phases of an iterated local contrast filter, which share one law and differ in
 * their settings, switches and log lines. Each pixel is compared with a weighted sum over a small
 * window, and a tanh curve raises or lowers it. The tests first hold the shared weights and value
 * table to the law, then run whole filters on single pixels, odd sizes and photos against a plain
 * reference. Others cover what a run leaves in the parameter record: the too-sharp switch, the
 * lightness and the soft mode. A successful run puts the result in the input plane, so that is
 * where pixels are read.
 */
#include "SemaroCore/Filters/CSem_II_Iter.h"
#include "SemaroCore/Filters/CSem_I_Iter.h"
#include "SemaroCore/Filters/LocalContrastLaw.h"

#include "LogCapture.h"
#include "PlaneFixture.h"
#include "Utility/CGenericEx.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Selects the filter class in RunPhase and, in the tests, which of the paired record fields is
// checked.
enum class Phase { I, II };

const char* PhaseName(Phase phase) { return phase == Phase::I ? "CSem_I_Iter" : "CSem_II_Iter"; }

// A record on which either phase runs at the given slider value.
CUserParams RunnableParams(float slider)
{
    CUserParams p;
    p.SemaroLevelEnabled = p.SemaroLevel2Enabled = true;
    p.SemaroLevelValue = p.SemaroLevel2Value = slider;
    p.mSum_Color = 1.0;
    return p;
}

// Runs one phase on the plane, which then holds the result (the output is
// handed back on success).
bool RunPhase(Phase phase, CUserParams& params, CARGBPlane& plane, const CARGBPlane** outputSeen = nullptr)
{
    CARGBPlane output(plane, "output");
    if (outputSeen)
        *outputSeen = &output;
    if (phase == Phase::I) {
        CSem_I_Iter filter(&params, &plane, &output);
        return filter.Apply();
    }
    CSem_II_Iter filter(&params, &plane, &output);
    return filter.Apply();
}

// The law as described, without tables: z in single precision, tanh in
// double, (t + 1) v rounded once, floored, saturated at 255.
int ReferenceValue(int v, float gain, int divisor)
{
    const float z = static_cast<float>(v) * gain / static_cast<float>(divisor) - 2.0f;
    const float t = static_cast<float>(std::tanh(static_cast<double>(z)));
    // The addition and the product stay in double and are rounded to float once; rounding earlier
    // could move a result across an integer and change the floored value.
    const float result = static_cast<float>((static_cast<double>(t) + 1.0) * v);
    return std::min(static_cast<int>(std::floor(result)), 255);
}

// The whole filter as described: per pixel the window max(x-1,0) <= c <
// min(x+1,W-1) (rows likewise), row-major sums in single precision.
std::unique_ptr<CARGBPlane> ReferenceIteration(const CARGBPlane& in, float epsilon)
{
    const auto w = LocalContrast::MakeWeights();
    auto out = std::make_unique<CARGBPlane>(in, "reference");
    const int W = in.mWidth, H = in.mHeight;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            float s[3] = {0, 0, 0}, ws = 0;
            // Float sums depend on the order of addition, so rows must stay outside and columns
            // inside for the planes to agree exactly.
            for (int r = std::max(y - 1, 0); r < std::min(y + 1, H - 1); ++r)
                for (int c = std::max(x - 1, 0); c < std::min(x + 1, W - 1); ++c) {
                    // The squared distance is 0, 1 or 2 here, as the window reaches one step back
                    // in each direction; it indexes the weights directly.
                    const int d = (c - x) * (c - x) + (r - y) * (r - y);
                    const RGB p = PixelAt(in, c, r);
                    s[0] += w[d] * p.r;
                    s[1] += w[d] * p.g;
                    s[2] += w[d] * p.b;
                    ws += w[d];
                }
            // The gain uses the weights actually summed, so a cut-off window is normalised by its
            // own weight: 1 in the top-left corner, about 3.79 in the interior.
            const float gain = static_cast<float>(static_cast<double>(ws) * 255 / epsilon);
            const RGB v = PixelAt(in, x, y);
            const size_t i = static_cast<size_t>(W) * y + x;
            // The sum is truncated before 1 is added. The 1 keeps the divisor above zero for a
            // black or an empty window.
            out->mRed[i] = static_cast<uint8_t>(ReferenceValue(v.r, gain, static_cast<int>(s[0]) + 1));
            out->mGreen[i] = static_cast<uint8_t>(ReferenceValue(v.g, gain, static_cast<int>(s[1]) + 1));
            out->mBlue[i] = static_cast<uint8_t>(ReferenceValue(v.b, gain, static_cast<int>(s[2]) + 1));
        }
    return out;
}

// Builds the opening log line from the real plane addresses, with the pointer format of the
// logging header, so that it can be matched as a whole line.
std::string ApplyingLine(const char* name, const CARGBPlane* in, const CARGBPlane* out)
{
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "Applying %s filter from plane at 0x" SEMARO_PTR_FMT " to plane at 0x" SEMARO_PTR_FMT "...", name,
                  SemaroPtr(in), SemaroPtr(out));
    return buf;
}

// Empty when expected occurs in lines in this order, else the first missing line.
std::string MissingInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected)
{
    auto at = lines.begin();
    for (const std::string& e : expected) {
        at = std::find(at, lines.end(), e);
        if (at == lines.end())
            return e;
        // The search resumes after the match, so a line expected twice must also occur twice.
        ++at;
    }
    return std::string();
}

} // namespace

TEST(LocalContrastLaw, WeightsByDistance)
{
    const auto w = LocalContrast::MakeWeights();
    EXPECT_EQ(w[0], 1.0f);
    EXPECT_EQ(w[1], 0.946905255f);
    EXPECT_EQ(w[2], 0.898324132f);
}

// The row loop looks values up at the full window's gain; for each epsilon
// the sliders 0, 500 and 1000 give in either phase, the table must hold the
// law's very bits for every value and every reachable window sum.
TEST(LocalContrastLaw, ValueTableEqualsDirectLaw)
{
    const auto w = LocalContrast::MakeWeights();
    const float fullWindow = LocalContrast::InteriorWeightSum(w.get());
    for (float epsilon : {75.0f, 114.0f, 153.0f, 60.0f, 90.0f, 122.0f}) {
        const float gain = LocalContrast::Gain(fullWindow, epsilon);
        const auto table = LocalContrast::MakeValueTable(gain);
        int mismatches = 0;
        // Mismatches are counted and reported once per epsilon, since a check per entry could
        // flood the log.
        for (int v = 0; v < 256; ++v)
            for (int s = 0; s <= LocalContrast::kMaxWindowSum; ++s)
                mismatches += table[v * LocalContrast::kValueTableStride + s] != ReferenceValue(v, gain, s + 1);
        EXPECT_EQ(mismatches, 0) << "epsilon " << epsilon;
    }
}

// One-pixel-wide and one-pixel-high images have an empty window: z = -2
// and v becomes floor(0.0359724 v), whatever the phase or slider.
TEST(CSemIter, EmptyWindowOfThinImages)
{
    const std::vector<int> values = {0, 27, 28, 100, 255};
    const std::vector<int> expected = {0, 0, 1, 3, 9};
    const int n = static_cast<int>(values.size());
    for (Phase phase : {Phase::I, Phase::II})
        for (bool wide : {true, false}) {
            // Channels hold shifted copies, so a mix-up of channels shows.
            auto at = [&](int i, int shift) { return values[(i + shift) % n]; };
            auto plane = MakePlaneFrom(wide ? n : 1, wide ? 1 : n, [&](int x, int y) {
                // One of the coordinates is always 0 in these thin planes, so the sum is the
                // position along the strip in both directions.
                const int i = x + y;
                return RGB{at(i, 0), at(i, 1), at(i, 2)};
            });
            CUserParams p = RunnableParams(500);
            ASSERT_TRUE(RunPhase(phase, p, *plane));
            for (int i = 0; i < n; ++i) {
                const RGB want{expected[i], expected[(i + 1) % n], expected[(i + 2) % n]};
                EXPECT_EQ(PixelAt(*plane, wide ? i : 0, wide ? 0 : i), want)
                    << PhaseName(phase) << (wide ? " 5x1" : " 1x5") << " pixel " << i;
            }
        }
}

// The first case in numbers: the last pixel, 50, sees only the centre, 250, with weight 0.8983.
// The sum 224.6 is cut to 224 and the divisor is 225; the gain is 0.8983 x 255 / 114 = 2.009, so z
// = -1.553 and the result 4.28 is floored to 4.
TEST(CSemIter, PixelExamples)
{
    struct Case
    {
        const char* what;
        Phase phase;
        float slider;
        int width, height;
        std::vector<int> grey;  // row-major; empty: flat at flatValue
        int flatValue;
        int x, y;
        int expected;
    };
    const std::vector<Case> cases = {
        // The last pixel's window is the single pixel (W-2, H-2), a diagonal neighbour.
        {"bottom-right", Phase::I, 500, 3, 3, {10, 10, 10, 10, 250, 10, 10, 10, 50}, 0, 2, 2, 4},
        // Flat 200: the full window, the corner (only itself) and the last
        // column (only its left column) each have their own gain.
        {"flat interior", Phase::I, 500, 4, 4, {}, 200, 1, 1, 246},
        {"flat top-left", Phase::I, 500, 4, 4, {}, 200, 0, 0, 244},
        {"flat last column", Phase::I, 500, 4, 4, {}, 200, 3, 1, 245},
        {"flat raised", Phase::I, 500, 4, 4, {}, 100, 1, 1, 122},
        {"flat lowered", Phase::I, 1000, 4, 4, {}, 100, 1, 1, 67},
        {"phase II flat", Phase::II, 500, 4, 4, {}, 100, 1, 1, 167},
        {"phase II top-left", Phase::II, 500, 4, 4, {}, 100, 0, 0, 166},
        {"phase II lowered", Phase::II, 1000, 4, 4, {}, 100, 1, 1, 108},
        {"dark in a bright window", Phase::I, 500, 3, 3, {220, 220, 220, 220, 40, 220, 220, 220, 220}, 0, 1, 1, 3},
        // Results of 256 and more saturate instead of wrapping (376, 336, 399).
        {"bright flat at slider 0", Phase::I, 0, 4, 4, {}, 200, 1, 1, 255},
        {"phase II bright flat", Phase::II, 500, 4, 4, {}, 200, 1, 1, 255},
        {"bright in a dark window", Phase::I, 500, 3, 3, {20, 20, 20, 20, 200, 20, 20, 20, 20}, 0, 1, 1, 255},
    };
    for (const Case& c : cases) {
        auto plane = c.grey.empty() ? MakeFlatPlane(c.width, c.height, {c.flatValue, c.flatValue, c.flatValue})
                                    : MakePlaneFrom(c.width, c.height, [&](int x, int y) {
                                          // The list is row-major, so the index is the width times
                                          // y plus x.
                                          const int v = c.grey[c.width * y + x];
                                          return RGB{v, v, v};
                                      });
        CUserParams p = RunnableParams(c.slider);
        ASSERT_TRUE(RunPhase(c.phase, p, *plane)) << c.what;
        EXPECT_EQ(PixelAt(*plane, c.x, c.y), (RGB{c.expected, c.expected, c.expected})) << c.what;
    }
}

// The rule needs three things at once: SemaroLevel3Enabled, a colour sum outside the phase's
// range, and a correction that is on. Auto contrast or auto colour is enough alone, but the
// perceptual levels count only when all three are set. Both phases share the upper limit of 2.18;
// a sum of 0.5 is too low for phase II only, and 0.2 for both.
TEST(CSemIter, TooSharpSwitches)
{
    enum Correction { None, AutoContrast, AutoColor, AllPerceptual, TwoPerceptual };
    struct Case
    {
        double sumColor;
        bool level3;
        Correction correction;
        bool sharpI, sharpII;
    };
    const std::vector<Case> cases = {
        {2.18, true, AutoContrast, false, false},  // strict comparison
        {2.19, true, AutoContrast, true, true},
        {0.5, true, AutoContrast, false, true},    // below phase II's 0.7 only
        {0.25, true, AutoContrast, false, true},
        {0.2, true, AutoContrast, true, true},
        {0.7, true, AutoContrast, false, false},
        {2.19, false, AutoContrast, false, false}, // gate off
        {0.1, false, AllPerceptual, false, false},
        {2.19, true, None, false, false},
        {2.19, true, AutoColor, true, true},
        {2.19, true, AllPerceptual, true, true},
        {2.19, true, TwoPerceptual, false, false},
    };
    for (const Case& c : cases)
        for (Phase phase : {Phase::I, Phase::II}) {
            CUserParams p = RunnableParams(500);
            p.mSum_Color = c.sumColor;
            p.SemaroLevel3Enabled = c.level3;
            p.AutoContrast_Enabled = c.correction == AutoContrast;
            p.mAuto_Color_Enabled = c.correction == AutoColor;
            // TwoPerceptual sets dark and middle and leaves light clear.
            p.PerceptualDarkEnabled = c.correction == AllPerceptual || c.correction == TwoPerceptual;
            p.PerceptualMiddleEnabled = c.correction == AllPerceptual || c.correction == TwoPerceptual;
            p.PerceptualLightEnabled = c.correction == AllPerceptual;
            // A stale switch from an earlier run must not survive.
            p.Switch_TOO_SHARP_SEM_I = p.Switch_TOO_SHARP_SEM_II = true;

            auto plane = MakeFlatPlane(3, 3, {100, 100, 100});
            const bool ran = RunPhase(phase, p, *plane);
            const bool sharp = phase == Phase::I ? p.Switch_TOO_SHARP_SEM_I : p.Switch_TOO_SHARP_SEM_II;
            const bool expected = phase == Phase::I ? c.sharpI : c.sharpII;
            const std::string what = std::string(PhaseName(phase)) + " mSum_Color " + std::to_string(c.sumColor);
            EXPECT_EQ(sharp, expected) << what;
            EXPECT_EQ(ran, !expected) << what;
            EXPECT_EQ(PixelAt(*plane, 1, 1) == (RGB{100, 100, 100}), expected) << what;
        }
}

// Apart from its own change, each record would let the phase run, so a single condition accounts
// for the refusal.
TEST(CSemIter, DeclinedRunLeavesImageAndLightness)
{
    struct Case
    {
        const char* what;
        void (*change)(CUserParams&, Phase);
    };
    const std::vector<Case> cases = {
        {"slider off",
         [](CUserParams& p, Phase ph) { (ph == Phase::I ? p.SemaroLevelEnabled : p.SemaroLevel2Enabled) = false; }},
        {"not a normal picture", [](CUserParams& p, Phase) { p.Normal_Picture = false; }},
        {"under-exposed", [](CUserParams& p, Phase) { p.Under_Exposed_Picture = true; }},
    };
    const auto photo = LoadSamplePlane("coffee.png", 64);
    for (const Case& c : cases)
        for (Phase phase : {Phase::I, Phase::II}) {
            CUserParams p = RunnableParams(500);
            c.change(p, phase);
            // No lightness in these tests is negative, so -1 still being there shows that nothing
            // was published.
            p.SemaroLight1 = p.SemaroLight2 = -1;
            p.Switch_TOO_SHARP_SEM_I = p.Switch_TOO_SHARP_SEM_II = true;
            CARGBPlane plane(*photo, "plane");
            EXPECT_FALSE(RunPhase(phase, p, plane)) << c.what;
            EXPECT_EQ(PlaneDifference(plane, *photo), "") << c.what;
            EXPECT_EQ(p.SemaroLight1, -1) << c.what;
            EXPECT_EQ(p.SemaroLight2, -1) << c.what;
            // The switch is published before the decision.
            EXPECT_FALSE(phase == Phase::I ? p.Switch_TOO_SHARP_SEM_I : p.Switch_TOO_SHARP_SEM_II) << c.what;
        }
}

TEST(CSemIter, PublishedLightness)
{
    struct Case
    {
        Phase phase;
        float slider;
        float light;
        const char* epsilonLine;
        bool softCleared;
    };
    const std::vector<Case> cases = {
        {Phase::I, 0, 25, "dEpsilon  75.000000", false},
        {Phase::I, 500, 38, "dEpsilon  114.000000", false},
        {Phase::I, 1000, 51, "dEpsilon  153.000000", false},
        // Beyond the slider range the lightness passes 70 and ends the soft mode.
        {Phase::I, 2000, 78, "dEpsilon  234.000000", true},
        {Phase::II, 0, 23, "dEpsilon2  60.000000", false},
        {Phase::II, 500, 35, "dEpsilon2  90.000000", false},
        {Phase::II, 1000, 47, "dEpsilon2  122.000000", false},
        {Phase::II, 2000, 72, "dEpsilon2  184.000000", true},
    };
    for (const Case& c : cases) {
        LogCapture log;
        CUserParams p = RunnableParams(c.slider);
        auto plane = MakeFlatPlane(2, 2, {9, 9, 9});
        ASSERT_TRUE(RunPhase(c.phase, p, *plane));
        const std::string what = std::string(PhaseName(c.phase)) + " at " + std::to_string(c.slider);
        EXPECT_EQ(c.phase == Phase::I ? p.SemaroLight1 : p.SemaroLight2, c.light) << what;
        // The soft mode is on in a fresh record and is cleared only in the two cases at slider
        // 2000, with lightness 78 and 72.
        EXPECT_EQ(p.Soft_Semaro, !c.softCleared) << what;
        EXPECT_TRUE(log.hasLine(c.epsilonLine)) << what;
    }
}

// Both phases log the same steps in their own wording, so the lists are kept apart. For phase II
// the logged lightness at slider 500 is 45, while PublishedLightness expects 35 in the record. The
// two mSum_Color lines differ by a space and are separate entries.
TEST(CSemIter, LogLines)
{
    for (Phase phase : {Phase::I, Phase::II}) {
        LogCapture log;
        CUserParams p = RunnableParams(500);
        p.mSum_Color = 1.5;
        auto plane = MakeFlatPlane(3, 3, {50, 60, 70});
        const CARGBPlane* output = nullptr;
        ASSERT_TRUE(RunPhase(phase, p, *plane, &output));
        const std::vector<std::string> expected =
            phase == Phase::I
                ? std::vector<std::string>{ApplyingLine("CSem_I_Iter", plane.get(), output),
                                           "mSum_Color 1.500000",
                                           "Switch_TOO_SHARP SEM I 0",
                                           "Semaro_Level_Enabled 1",
                                           "Normal_Picture 1",
                                           "!Under_Exposed_Picture 1",
                                           "CSem_I_Iter Condition matched.",
                                           "Semaro_Level_Value Second Iteration: 500.000000",
                                           "Semaro_Lightness 38.000000",
                                           "dEpsilon  114.000000",
                                           "mSum_Color  1.500000",
                                           "Sem_I_Iter Filter complete."}
                : std::vector<std::string>{ApplyingLine("CSem_II_Iter", plane.get(), output),
                                           "mSum_Color 1.500000",
                                           "Switch_TOO_SHARP_SEM_II 0",
                                           "CSem_II_Iter Condition matched.",
                                           "Semaro_Level_Value Second Iteration: 500.000000",
                                           "Semaro_Lightness 45.000000",
                                           "dEpsilon2  90.000000",
                                           "mSum_Color  1.500000",
                                           "CSem_II_Iter Filter complete."};
        EXPECT_EQ(MissingInOrder(log.trimmedLines(), expected), "") << PhaseName(phase);
    }
}

// A cancel set before the run must make Apply return false, leave the pixels alone and record the
// place where it was raised. That place is compared exactly, so moving the raising code in either
// filter means updating this table.
TEST(CSemIter, CancelRaisesFromRow)
{
    struct Case
    {
        Phase phase;
        const char* file;
        int line;
    };
    for (const Case& c : {Case{Phase::I, "SemaroCore/Filters/CSem_I_Iter", 115},
                          Case{Phase::II, "SemaroCore/Filters/CSem_II_Iter", 109}}) {
        // The exception stack is shared between runs, so without clearing it the root cause of an
        // earlier case could be found here; it is cleared again at the end for the tests that
        // follow.
        CGenericEx::clearExceptionStack();
        CUserParams p = RunnableParams(500);
        p.mUserCanceled = true;
        auto plane = MakeFlatPlane(4, 4, {100, 100, 100});
        EXPECT_FALSE(RunPhase(c.phase, p, *plane));
        EXPECT_EQ(PixelAt(*plane, 1, 1), (RGB{100, 100, 100}));
        const CGenericEx* root = CGenericEx::rootCause();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->message(), "User canceled.");
        EXPECT_EQ(root->file(), c.file);
        EXPECT_EQ(root->line(), c.line);
    }
    CGenericEx::clearExceptionStack();
}

// The table path and the full-window loop against the plain description,
// on photos whose sizes do not divide by the thread counts, at a setting
// that lowers and one that saturates; the same bits for every thread count
// and row path.
TEST(CSemIter, PhotoMatchesReferenceForEveryThreadCount)
{
    struct Case
    {
        Phase phase;
        float slider;
        float epsilon;
    };
    const std::vector<Case> cases = {{Phase::I, 500, 114}, {Phase::I, 0, 75}, {Phase::II, 1000, 122}};
    for (const char* photo : {"chelsea.png", "rocket.jpg"}) {
        const auto original = LoadSamplePlane(photo, 255);
        for (const Case& c : cases) {
            const auto reference = ReferenceIteration(*original, c.epsilon);
            for (const RowPath& path : RowPathsToCompare())
                for (int threads : ThreadCountsToCompare()) {
                    CARGBPlane plane(*original, "plane");
                    CUserParams p = RunnableParams(c.slider);
                    // A failed ASSERT_TRUE leaves only the innermost lambda, so the comparison
                    // below still runs and reports the plane as well.
                    WithRowPath(path, [&] { WithThreads(threads, [&] { ASSERT_TRUE(RunPhase(c.phase, p, plane)); }); });
                    EXPECT_EQ(PlaneDifference(plane, *reference), "")
                        << photo << " " << PhaseName(c.phase) << " slider " << c.slider << " threads " << threads
                        << ", " << path;
                }
        }
    }
}

// Sizes that break row loops: smaller than the window, widths just short
// of, at and past a whole wide block with leftover columns.
TEST(CSemIter, OddSizesMatchReferenceOnEveryPath)
{
    struct Size { int w, h; };
    const std::vector<Size> sizes = {{1, 1}, {2, 2}, {3, 2}, {2, 7}, {9, 3},
                                     {10, 3}, {11, 4}, {17, 3}, {26, 5}, {33, 1}};
    for (const Size s : sizes) {
        const auto original = MakePlaneFrom(s.w, s.h, [](int x, int y) {
            // The three channels follow different patterns, so a mix-up between them shows. Adding
            // 512, twice 256, leaves the remainder unchanged and keeps the dividend positive,
            // since the remainder of a negative number would be negative.
            return RGB{(37 * x + 11 * y) % 256, (5 * x * y + 90) % 256, (200 + 13 * x - 7 * y + 512) % 256};
        });
        for (Phase phase : {Phase::I, Phase::II}) {
            // These are the epsilons of the two phases at slider 500, the value given to
            // RunnableParams below; the two must change together.
            const auto reference = ReferenceIteration(*original, phase == Phase::I ? 114 : 90);
            for (const RowPath& path : RowPathsToCompare()) {
                CARGBPlane plane(*original, "plane");
                CUserParams p = RunnableParams(500);
                WithRowPath(path, [&] { ASSERT_TRUE(RunPhase(phase, p, plane)); });
                EXPECT_EQ(PlaneDifference(plane, *reference), "")
                    << s.w << " x " << s.h << " " << PhaseName(phase) << ", " << path;
            }
        }
    }
}
