// The shared rows of the table filters against plain lookups and the plain
// overflow rescale: every value, rows whose width leaves a tail after the
// wide lanes, 1, 2 and all threads.
#include "SemaroCore/Filters/CChannelTables.h"
#include "SemaroCore/Filters/CSumValueTable.h"
#include "SemaroCore/Filters/PixelMath.h"
#include "SemaroCore/Filters/RowMapping.h"

#include "PlaneFixture.h"

#include <gtest/gtest.h>

#include <tbb/parallel_for.h>

#include <functional>

namespace {

// Every value in every channel, shifted per row, 77 wide (two lanes of 32
// and a tail).
std::unique_ptr<CARGBPlane> AllValues()
{
    // The 924 pixels number i from 0 to 923, so red runs through 0..255 more than three times. The
    // factors 7 and 13 are odd, so green and blue also reach all 256 values, each in its own
    // order, and a mixed-up channel shows in the comparison. The tail is 13 pixels.
    return MakePlaneFrom(77, 12, [](int x, int y) {
        const int i = y * 77 + x;
        return RGB{i % 256, (i * 7 + 3) % 256, (i * 13 + 100) % 256};
    });
}

// The result starts as a copy of the input and row fills one line of it per call. The lines run in
// parallel, so row must write only line y; the thread count comes from the WithThreads call around
// it.
std::unique_ptr<CARGBPlane> MapEveryRow(const CARGBPlane& in, const std::function<void(CARGBPlane&, unsigned)>& row)
{
    auto out = std::make_unique<CARGBPlane>(in, "out");
    tbb::parallel_for(0, in.mHeight, [&](int y) { row(*out, static_cast<unsigned>(y)); });
    return out;
}

TEST(RowMapping, ChannelTablesGiveThePlainLookups)
{
    const auto in = AllValues();
    uint8_t tables[3][256];
    // Three unlike tables: an inversion, a square curve and a scrambled order. The square curve
    // ends at 255 * 255 / 255 = 255, so its entries fit a byte.
    for (int v = 0; v < 256; ++v) {
        tables[0][v] = static_cast<uint8_t>(255 - v);
        tables[1][v] = static_cast<uint8_t>(v * v / 255);
        tables[2][v] = static_cast<uint8_t>((v * 37) % 256);
    }
    const auto expected = MakePlaneFrom(in->mWidth, in->mHeight, [&](int x, int y) {
        const RGB p = PixelAt(*in, x, y);
        return RGB{tables[0][p.r], tables[1][p.g], tables[2][p.b]};
    });
    for (int threads : ThreadCountsToCompare())
        WithThreads(threads, [&] {
            const auto out = MapEveryRow(*in, [&](CARGBPlane& o, unsigned y) {
                MapRowThroughTables(*in, o, y, tables[0], tables[1], tables[2]);
            });
            EXPECT_EQ(PlaneDifference(*out, *expected), "") << threads << " threads";
        });
}

TEST(RowMapping, ResultsPast255GoThroughTheOverflowRescale)
{
    const auto in = AllValues();
    struct Case { const char* what; std::function<int(int, int)> law; bool overflows; };
    // Each law gives the entry for channel k and value v. In the third, k = 2 passes 255 from v =
    // 246 on and k = 0 never does. The fourth falls back again: at k = 0, v = 49 gives 343 but v =
    // 50 gives 0, so no single threshold on v finds the overflowing entries.
    const std::vector<Case> cases = {
        {"within 0..255", [](int k, int v) { return (v * (k + 2)) / 4; }, false},
        {"past 255 from a value on, mostly", [](int k, int v) { return v * (k + 1) * 3 / 4 + 40; }, true},
        {"past 255 from a value on, rarely", [](int k, int v) { return v + 5 * k; }, true},
        {"past 255 here and there", [](int k, int v) { return (v % 50) * (7 + k); }, true},
    };
    for (const Case& c : cases) {
        int tables[3][256];
        for (int k = 0; k < 3; ++k)
            for (int v = 0; v < 256; ++v)
                tables[k][v] = c.law(k, v);
        CChannelTables channel;
        channel.Set(tables[0], tables[1], tables[2]);
        EXPECT_EQ(channel.mayOverflow(), c.overflows) << c.what;
        // The rescale takes the three looked-up values together, so it can't be folded into the
        // separate tables.
        const auto expected = MakePlaneFrom(in->mWidth, in->mHeight, [&](int x, int y) {
            const RGB p = PixelAt(*in, x, y);
            int r = tables[0][p.r], g = tables[1][p.g], b = tables[2][p.b];
            PixelMath::RescaleOverflow(r, g, b);
            return RGB{r, g, b};
        });
        for (int threads : ThreadCountsToCompare())
            WithThreads(threads, [&] {
                const auto out = MapEveryRow(*in, [&](CARGBPlane& o, unsigned y) { channel.MapRow(*in, o, y); });
                EXPECT_EQ(PlaneDifference(*out, *expected), "") << c.what << ", " << threads << " threads";
            });
    }
}

TEST(RowMapping, SumAndValueTablesGiveTheLawOfEveryPixel)
{
    const auto in = AllValues();
    // Depends on the sum and on the channel's own value: k = 1, sum = 100, v = 10 gives 10 * (3 +
    // 1) + 100 = 140.
    auto law = [](int k, int sum, int v) { return (v * (sum % 97 + k) + sum) % 256; };
    CSumValueTable<uint8_t> tables[3];
    // The builds use 1, 2 and 3 threads, so the comparison covers parallel building too.
    for (int k = 0; k < 3; ++k)
        WithThreads(k + 1, [&] { tables[k].Build([&](int sum, int v) { return law(k, sum, v); }); });
    const auto expected = MakePlaneFrom(in->mWidth, in->mHeight, [&](int x, int y) {
        const RGB p = PixelAt(*in, x, y);
        const int sum = p.r + p.g + p.b;
        return RGB{law(0, sum, p.r), law(1, sum, p.g), law(2, sum, p.b)};
    });
    for (int threads : ThreadCountsToCompare())
        WithThreads(threads, [&] {
            const auto out = MapEveryRow(*in, [&](CARGBPlane& o, unsigned y) {
                MapRowBySumAndValue(*in, o, y, tables[0], tables[1], tables[2]);
            });
            EXPECT_EQ(PlaneDifference(*out, *expected), "") << threads << " threads";
        });
}

} // namespace
