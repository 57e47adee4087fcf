#include "SemaroCore/Histograms/HistogramRefresh.h"

#include "SemaroCore/Filters/PixelMath.h"
#include "Utility/CARGBPlane.h"
#include "params/CUserParams.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

constexpr int kMaxBlockRows = 200;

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

} // namespace

void CalcHistForVerticalRange(const CARGBPlane& input, int first, int end, int rowStep, int colStep,
                              unsigned long long luma[256], unsigned long long red[256],
                              unsigned long long green[256], unsigned long long blue[256])
{
    const unsigned long long weight = static_cast<unsigned long long>(rowStep) * colStep;
    const int width = input.mWidth;
    for (int y = first; y < end; y += rowStep) {
        const size_t row = static_cast<size_t>(width) * y;
        for (int x = 0; x < width; x += colStep) {
            const int r = input.mRed[row + x];
            const int g = input.mGreen[row + x];
            const int b = input.mBlue[row + x];
            luma[PixelMath::Luma(r, g, b)] += weight;
            red[r] += weight;
            green[g] += weight;
            blue[b] += weight;
        }
    }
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
