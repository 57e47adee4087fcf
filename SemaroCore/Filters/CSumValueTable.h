#pragma once

#include "SemaroCore/Filters/PixelMath.h"

#include <tbb/parallel_for.h>

#include <cstddef>
#include <cstdint>
#include <memory>

class CARGBPlane;

// A per-pixel law whose result for one channel depends only on that
// channel's value and on the pixel's channel sum R + G + B (through a weight
// of the pixel's brightness, say): every possible pair evaluated once, with
// the law's own arithmetic, into a table of 766 x 256 entries. A row then
// looks each value up instead of computing it.
template <typename T> class CSumValueTable
{
public:
    static constexpr int kSums = PixelMath::kChannelSums;
    static constexpr int kValues = 256;

    // law(sum, value) for every value a pixel of that sum can hold (pairs no
    // pixel has stay 0); the sums in parallel, each entry on its own, so the
    // table is the same for every thread count.
    template <class Law> void Build(Law law)
    {
        if (!mTable)
            mTable = std::make_unique<T[]>(static_cast<size_t>(kSums) * kValues);
        T* table = mTable.get();
        tbb::parallel_for(0, kSums, [table, &law](int sum) {
            T* row = table + static_cast<size_t>(sum) * kValues;
            const int first = sum > 2 * 255 ? sum - 2 * 255 : 0;
            const int last = sum < 255 ? sum : 255;
            for (int v = 0; v < kValues; ++v)
                row[v] = v >= first && v <= last ? static_cast<T>(law(sum, v)) : T(0);
        });
    }

    bool built() const { return static_cast<bool>(mTable); }
    void release() { mTable.reset(); }

    // The entries of one sum, indexed by value.
    const T* ofSum(int sum) const { return mTable.get() + static_cast<size_t>(sum) * kValues; }
    T operator()(int sum, int value) const { return ofSum(sum)[value]; }

private:
    std::unique_ptr<T[]> mTable;
};

// Row y of the input through a table of each channel (all three may be the
// same table) into row y of the output.
void MapRowBySumAndValue(const CARGBPlane& input, CARGBPlane& output, unsigned y, const CSumValueTable<uint8_t>& red,
                         const CSumValueTable<uint8_t>& green, const CSumValueTable<uint8_t>& blue);
