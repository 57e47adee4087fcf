#include "SemaroCore/Histograms/HistogramRefresh.h"

#include "SemaroCore/Filters/PixelMath.h"
#include "Utility/CARGBPlane.h"
#include "params/CUserParams.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>
#include <tbb/partitioner.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

constexpr int kMaxBlockRows = 200;
// Rows of a block counted by one task: enough to outweigh the merge of the
// counters, few enough to share a block among the workers.
constexpr int kRowsPerTask = 8;

void splitRows(int begin, int end, std::vector<std::pair<int, int>>& blocks)
{
    if (end - begin > kMaxBlockRows) {
        const int middle = begin + (end - begin) / 2;
        splitRows(begin, middle, blocks);
        splitRows(middle, end, blocks);
    } else if (end > begin) {
        blocks.emplace_back(begin, end);
    }
}

// The luma of every channel sum, with the law's own arithmetic.
const std::array<uint8_t, PixelMath::kChannelSums>& LumaOfSum()
{
    static const std::array<uint8_t, PixelMath::kChannelSums> table = [] {
        std::array<uint8_t, PixelMath::kChannelSums> t{};
        for (int sum = 0; sum < PixelMath::kChannelSums; ++sum)
            t[sum] = static_cast<uint8_t>(PixelMath::Luma(sum, 0, 0));
        return t;
    }();
    return table;
}

// Sample counts of some rows (at most a block's: well below 2^32): two sets
// of bins, taken in turn, so that runs of equal values do not wait on their
// own last increment.
struct SCounts
{
    uint32_t bins[2][4][256] = {};

    void countRow(const CARGBPlane& input, int y, int colStep)
    {
        const uint8_t* lumaOf = LumaOfSum().data();
        const size_t row = static_cast<size_t>(input.mWidth) * y;
        const uint8_t* __restrict r = input.mRed + row;
        const uint8_t* __restrict g = input.mGreen + row;
        const uint8_t* __restrict b = input.mBlue + row;
        const int width = input.mWidth;
        int x = 0;
        for (; x + colStep < width; x += 2 * colStep) {
            const int r0 = r[x], g0 = g[x], b0 = b[x];
            const int r1 = r[x + colStep], g1 = g[x + colStep], b1 = b[x + colStep];
            ++bins[0][0][lumaOf[r0 + g0 + b0]];
            ++bins[1][0][lumaOf[r1 + g1 + b1]];
            ++bins[0][1][r0];
            ++bins[1][1][r1];
            ++bins[0][2][g0];
            ++bins[1][2][g1];
            ++bins[0][3][b0];
            ++bins[1][3][b1];
        }
        if (x < width) {
            ++bins[0][0][lumaOf[r[x] + g[x] + b[x]]];
            ++bins[0][1][r[x]];
            ++bins[0][2][g[x]];
            ++bins[0][3][b[x]];
        }
    }

    void add(const SCounts& other)
    {
        for (int s = 0; s < 2; ++s)
            for (int t = 0; t < 4; ++t)
                for (int v = 0; v < 256; ++v)
                    bins[s][t][v] += other.bins[s][t][v];
    }
};

} // namespace

void CalcHistForVerticalRange(const CARGBPlane& input, int first, int end, int rowStep, int colStep,
                              unsigned long long luma[256], unsigned long long red[256],
                              unsigned long long green[256], unsigned long long blue[256])
{
    if (end <= first)
        return;
    const unsigned long long weight = static_cast<unsigned long long>(rowStep) * colStep;
    // The block's sampled rows are shared among the workers; integer counts
    // add up to the same totals however the rows are shared.
    const int rows = (end - first + rowStep - 1) / rowStep;
    SCounts counts = tbb::parallel_reduce(
        tbb::blocked_range<int>(0, rows, kRowsPerTask), SCounts(),
        [&](const tbb::blocked_range<int>& range, SCounts partial) {
            for (int i = range.begin(); i != range.end(); ++i)
                partial.countRow(input, first + i * rowStep, colStep);
            return partial;
        },
        [](SCounts a, const SCounts& b) {
            a.add(b);
            return a;
        });
    unsigned long long* out[4] = {luma, red, green, blue};
    for (int t = 0; t < 4; ++t)
        for (int v = 0; v < 256; ++v)
            out[t][v] += (static_cast<unsigned long long>(counts.bins[0][t][v]) + counts.bins[1][t][v]) * weight;
}

void RefreshHistograms(const CARGBPlane& input, CUserParams& params, int rowStep, int colStep)
{
    if (rowStep < 1)
        rowStep = 1;
    if (colStep < 1)
        colStep = 1;
    std::vector<std::pair<int, int>> blocks;
    splitRows(0, input.mHeight, blocks);

    std::atomic<unsigned long long> shared[4][256];
    for (auto& table : shared)
        for (auto& bin : table)
            bin.store(0, std::memory_order_relaxed);

    tbb::parallel_for(
        tbb::blocked_range<size_t>(0, blocks.size(), 1),
        [&](const tbb::blocked_range<size_t>& range) {
            for (size_t i = range.begin(); i != range.end(); ++i) {
                unsigned long long local[4][256] = {};
                CalcHistForVerticalRange(input, blocks[i].first, blocks[i].second, rowStep, colStep, local[0],
                                         local[1], local[2], local[3]);
                // Integer additions commute, so the totals do not depend on
                // the order in which blocks finish.
                for (int t = 0; t < 4; ++t)
                    for (int v = 0; v < 256; ++v)
                        if (local[t][v])
                            shared[t][v].fetch_add(local[t][v], std::memory_order_relaxed);
            }
        },
        tbb::simple_partitioner());

    for (int v = 0; v < 256; ++v) {
        params.pHisto_Luma[v] = static_cast<double>(shared[0][v].load(std::memory_order_relaxed));
        params.pHisto_Red[v] = static_cast<double>(shared[1][v].load(std::memory_order_relaxed));
        params.pHisto_Green[v] = static_cast<double>(shared[2][v].load(std::memory_order_relaxed));
        params.pHisto_Blue[v] = static_cast<double>(shared[3][v].load(std::memory_order_relaxed));
    }
}
