#pragma once

#include "SemaroCore/Histograms/IHistogram.h"

#include <atomic>
#include <cstdint>

// The first measure of an image: zone shares, highlight cast, plain sample
// means and the near-white and near-black sample counts.
class CHistogram0 : public IHistogram
{
public:
    CHistogram0(CUserParams* params, CARGBPlane* input);

    bool PreApply() override;
    bool ApplyRow(unsigned y) override;
    bool PostApply() override;

private:
    // Adds a row's part to a sum and warns once when the sum passes what a
    // 32-bit sum could hold.
    void AddWatched(std::atomic<uint64_t>& sum, uint64_t part, std::atomic<bool>& warned, const char* text);

    std::atomic<bool> mLumaWarned{false};
    std::atomic<bool> mRedWarned{false};
    std::atomic<bool> mGreenWarned{false};
    std::atomic<bool> mBlueWarned{false};
};
