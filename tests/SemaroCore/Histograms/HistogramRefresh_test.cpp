/*
 * Checks RefreshHistograms, which fills the four 256-bin tables of a CUserParams from a plane
 * sampled at a row step and a column step. The first two tests use small synthetic planes whose
 * bins, weights and block layout can be worked out by hand. The last two run larger planes under
 * several thread counts, one against PlainRefresh, a serial statement of the same rules, the other
 * against the result of a single thread. Comparisons are exact: the weights are whole numbers,
 * which doubles of this size add without rounding, so the order of the additions cannot change a
 * bin.
 */
#include "SemaroCore/Histograms/HistogramRefresh.h"

#include "PlaneFixture.h"
#include "params/CUserParams.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <utility>
#include <vector>
#include <string>

namespace {

// Each sample puts its weight into one bin per table, so the sum is samples x weight and reveals
// stray counts in bins that a test does not look at.
double Total(const double bins[256])
{
    return std::accumulate(bins, bins + 256, 0.0);
}

TEST(HistogramRefresh, EachSampleCountsItsWeightInItsOwnBins)
{
    // weight is rowStep x colStep, the number of pixels a sample stands for. The luma bin is the
    // mean of the channels cut to a whole number: {255, 255, 254} gives 764 / 3 = 254.67, so bin
    // 254.
    struct Case { const char* what; RGB pixel; int rowStep, colStep; int luma; double weight; };
    const std::vector<Case> cases = {
        {"every pixel", {10, 20, 30}, 1, 1, 20, 1},
        {"luma truncates", {255, 255, 254}, 1, 1, 254, 1},
        {"luma truncates near 0", {1, 1, 0}, 1, 1, 0, 1},
        {"weight rows x columns", {200, 100, 0}, 3, 2, 100, 6},
    };
    for (const Case& c : cases) {
        auto image = MakePlane(1, 1, {c.pixel});
        CUserParams p;
        p.pHisto_Red[7] = 99; // replaced, not added to
        // A marker: the refresh fills the tables and must leave the published mean as it was.
        p.m_OriginalLuma = 42;
        RefreshHistograms(*image, p, c.rowStep, c.colStep);
        EXPECT_EQ(p.pHisto_Luma[c.luma], c.weight) << c.what;
        EXPECT_EQ(p.pHisto_Red[c.pixel.r], c.weight) << c.what;
        EXPECT_EQ(p.pHisto_Green[c.pixel.g], c.weight) << c.what;
        EXPECT_EQ(p.pHisto_Blue[c.pixel.b], c.weight) << c.what;
        // The sample's bin already holds the full weight, so an equal total leaves nothing for the
        // other 255 bins. For red this also shows that the 99 is gone.
        for (const double* h : {p.pHisto_Luma, p.pHisto_Red, p.pHisto_Green, p.pHisto_Blue})
            EXPECT_EQ(Total(h), c.weight) << c.what;
        EXPECT_EQ(p.m_OriginalLuma, 42) << c.what;
    }
}

TEST(HistogramRefresh, BlocksOfAtMost200RowsEachSampleFromTheirOwnFirstRow)
{
    // sampledRows adds up each block's height / rowStep, rounded up per block: 201 rows at step 3
    // split into 100 and 101, which give 34 + 34 = 68.
    struct Case {
        int height, rowStep;
        int sampledRows;
        std::vector<int> sampled, skipped; // rows that must and must not be visited
    };
    // The probed rows tell block-wise sampling from one run through the image. With 201 rows the
    // second block starts at 100 and goes on to 103; a single run from row 0 would visit 102 and
    // miss 100.
    const std::vector<Case> cases = {
        {200, 3, 67, {198}, {199}},
        // [0, 100) and [100, 201)
        {201, 3, 68, {100}, {102}},
        // [0, 200), [200, 300), [300, 401)
        {401, 3, 135, {200, 203, 399}, {201}},
        // [0, 112), [112, 225), [225, 337), [337, 450)
        {450, 3, 152, {112, 337}, {114, 339}},
        // Every row once, none counted twice at a block edge.
        {1000, 1, 1000, {0, 125, 999}, {}},
        {5, 7, 1, {0}, {}},
    };
    for (const Case& c : cases) {
        // Each row of interest gets its own grey level; all other rows are 0.
        std::vector<int> level(c.height, 0);
        // Levels start at 1 to stay clear of the background's bin 0. They are handed out to the
        // sampled rows first and then to the skipped ones, and v below must walk the rows in that
        // same order.
        int next = 1;
        for (int y : c.sampled)
            level[y] = next++;
        for (int y : c.skipped)
            level[y] = next++;
        auto image = MakePlaneFrom(4, c.height, [&](int, int y) { return RGB{level[y], level[y], level[y]}; });
        CUserParams p;
        RefreshHistograms(*image, p, c.rowStep, 2);
        // At rowStep 3 this is 2 samples x weight 6 = 12, so 201 rows must total 68 x 12 = 816.
        const double perRow = 2.0 * c.rowStep * 2; // columns 0 and 2, weight rowStep x 2
        EXPECT_EQ(Total(p.pHisto_Luma), c.sampledRows * perRow) << "height " << c.height;
        int v = 1;
        for (int y : c.sampled)
            EXPECT_EQ(p.pHisto_Luma[v++], perRow) << "height " << c.height << ", row " << y << " sampled";
        for (int y : c.skipped)
            EXPECT_EQ(p.pHisto_Luma[v++], 0) << "height " << c.height << ", row " << y << " skipped";
    }
}

// The refresh written out: blocks by halving, each sampled from its own
// first row, every sample counted with its weight.
void PlainRefresh(const CARGBPlane& image, int rowStep, int colStep, double bins[4][256])
{
    std::vector<std::pair<int, int>> blocks;
    std::function<void(int, int)> split = [&](int begin, int end) {
        // A range of exactly 200 rows stays whole. Longer ones are cut at the truncated half, and
        // both calls use the same midpoint so that no row is lost or taken twice; 1000 rows end as
        // eight blocks of 125.
        if (end - begin > 200) {
            split(begin, begin + (end - begin) / 2);
            split(begin + (end - begin) / 2, end);
        } else if (end > begin) {
            blocks.emplace_back(begin, end);
        }
    };
    split(0, image.mHeight);
    for (int t = 0; t < 4; ++t)
        for (int v = 0; v < 256; ++v)
            bins[t][v] = 0;
    for (const auto& [first, end] : blocks)
        for (int y = first; y < end; y += rowStep)
            for (int x = 0; x < image.mWidth; x += colStep) {
                const RGB p = PixelAt(image, x, y);
                // The sum is at most 765, exact in a float, and 765 / 3 = 255 keeps the index
                // inside the table.
                bins[0][static_cast<int>(static_cast<float>(p.r + p.g + p.b) / 3.0f)] += rowStep * colStep;
                bins[1][p.r] += rowStep * colStep;
                bins[2][p.g] += rowStep * colStep;
                bins[3][p.b] += rowStep * colStep;
            }
}

TEST(HistogramRefresh, PhotoGivesThePlainCountsForEveryThreadCount)
{
    auto photo = LoadSamplePlane("astronaut.png");
    // Odd widths end a row on a single sample; 1000 rows make eight blocks.
    auto tall = MakePlaneFrom(7, 1000, [&](int x, int y) { return PixelAt(*photo, x * 73 % 512, y % 512); });
    struct Steps { int row, col; };
    for (const CARGBPlane* image : {photo.get(), tall.get()})
        for (const Steps s : {Steps{1, 1}, Steps{3, 3}, Steps{5, 1}, Steps{1, 2}}) {
            double plain[4][256];
            // Needs no cleared array, since PlainRefresh zeroes the bins first. One result serves
            // all thread counts of this plane and step pair.
            PlainRefresh(*image, s.row, s.col, plain);
            for (int threads : ThreadCountsToCompare()) {
                CUserParams p;
                WithThreads(threads, [&] { RefreshHistograms(*image, p, s.row, s.col); });
                const double* bins[4] = {p.pHisto_Luma, p.pHisto_Red, p.pHisto_Green, p.pHisto_Blue};
                for (int t = 0; t < 4; ++t)
                    for (int v = 0; v < 256; ++v)
                        ASSERT_EQ(bins[t][v], plain[t][v]) << image->mWidth << " wide, steps " << s.row << " x "
                                                           << s.col << ", " << threads << " threads, table " << t
                                                           << ", bin " << v;
            }
        }
}

TEST(HistogramRefresh, PhotoGivesTheSameHistogramsForEveryThreadCount)
{
    auto photo = LoadSamplePlane("astronaut.png");
    for (int step : {1, 3}) {
        CUserParams reference;
        WithThreads(1, [&] { RefreshHistograms(*photo, reference, step, step); });
        for (int threads : ThreadCountsToCompare()) {
            const std::string where = "step " + std::to_string(step) + ", " + std::to_string(threads) + " threads";
            CUserParams p;
            WithThreads(threads, [&] { RefreshHistograms(*photo, p, step, step); });
            for (int i = 0; i < 256; ++i) {
                ASSERT_EQ(p.pHisto_Luma[i], reference.pHisto_Luma[i]) << where;
                ASSERT_EQ(p.pHisto_Red[i], reference.pHisto_Red[i]) << where;
                ASSERT_EQ(p.pHisto_Green[i], reference.pHisto_Green[i]) << where;
                ASSERT_EQ(p.pHisto_Blue[i], reference.pHisto_Blue[i]) << where;
            }
        }
        // 512 rows: [0, 128), [128, 256), [256, 384), [384, 512), each
        // sampling from its own first row.
        const double rows = step == 1 ? 512 : 4 * 43;
        // 43 is 128 / 3 and 171 is 512 / 3, both rounded up. At step 3 the total is 172 x 171 x 9
        // = 264708, more than the 262144 pixels, because samples at a block's or row's end keep
        // their full weight.
        const double columns = step == 1 ? 512 : 171;
        EXPECT_EQ(Total(reference.pHisto_Green), rows * columns * step * step) << "step " << step;
    }
}

} // namespace
