#pragma once

// Per-pixel weights that depend only on the pixel's lum = (R + G + B) / 3.0
// (double division stored as float) become a table indexed by the channel
// sum, built once before the rows with the very same arithmetic.

#include <array>

namespace LumaSumTable {

constexpr int kSums = 3 * 255 + 1;

inline float LumOfSum(int sum)
{
    return static_cast<float>(sum / 3.0);
}

template <typename T>
using Table = std::array<T, kSums>;

template <typename T, typename WeightOfLum>
void Fill(Table<T>& table, WeightOfLum weightOfLum)
{
    for (int sum = 0; sum < kSums; ++sum)
        table[sum] = weightOfLum(LumOfSum(sum));
}

} // namespace LumaSumTable
