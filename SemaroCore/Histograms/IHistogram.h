#pragma once

#include "SemaroCore/Filters/TaskBase.h"

#include <atomic>
#include <cstdint>
#include <vector>

class CARGBPlane;
class CUserParams;

// A task that counts the input plane into four 256-bin histograms and
// publishes them into the run's record.
//
// Rows count into the bins of the worker they run on (WorkerTable); the
// per-worker tables are added into the double histograms after the last row,
// so the bins equal a sequential count whatever the interleaving, with no
// lock and no atomic in the hot path. The sums and counters are 64-bit so
// that the means stay right for every image a plane can hold; rows add to
// them atomically (one add per row is enough: gather in locals first).
class IHistogram : public TaskBase
{
public:
    IHistogram(CUserParams* params, CARGBPlane* input, const char* name);
    ~IHistogram() override;

    bool Apply() override;
    virtual void publish();

    CUserParams* mParams = nullptr;
    CARGBPlane* mInput = nullptr;
    float histofact = 1.0f;
    int32_t Histo_Step = 1;

    double mHistoLuma[256] = {};
    double mHistoRed[256] = {};
    double mHistoBlue[256] = {};
    double mHistoGreen[256] = {};

    std::atomic<uint64_t> mWhiteCount{0};
    std::atomic<uint64_t> mBlackCount{0};
    std::atomic<uint64_t> mSumLuma{0};
    std::atomic<uint64_t> mSumLumaR{0};
    std::atomic<uint64_t> mSumLumaG{0};
    std::atomic<uint64_t> mSumLumaB{0};
    std::atomic<uint64_t> mSampleCount{0};

protected:
    struct alignas(64) CBinTable
    {
        uint32_t luma[256];
        uint32_t red[256];
        uint32_t green[256];
        uint32_t blue[256];

        void Count(int l, int r, int g, int b)
        {
            ++luma[l];
            ++red[r];
            ++green[g];
            ++blue[b];
        }
    };

    // The calling worker's table; a row fetches it once and counts into it.
    CBinTable& WorkerTable();

    // Adds the per-worker tables into the histograms and clears them.
    void AfterRows() override;

    void BeginRow(unsigned y, const char* file, int line) const;

private:
    std::vector<CBinTable> mWorkerTables;
};
