#pragma once

#include "SemaroCore/Filters/IFilter.h"

#include <cstddef>
#include <memory>

// 3 x 3 bilateral noise filter: each neighbour weighs its spatial weight (by
// squared pixel distance) times its similarity weight (by squared colour
// distance). Its preparation also decides the record's Switch_TOO_SHARP anew,
// which the later spot and moire filters read.
class CBilinear : public IFilter
{
public:
    // A neighbour whose squared colour distance is K keeps e^-1 of the weight
    // of an identical one. 600 is a Gaussian of about 17 levels per channel:
    // sensor noise of a few levels averages out, edges of 30 levels and more
    // in every channel (q >= 2700, weight < 0.012) stay sharp.
    static constexpr float kSimilarity = 600.0f;
    static constexpr int kSpatialEntries = 4;                 // q = 0, 1, 2; the last is not used
    static constexpr int kSimilarityEntries = 3 * 255 * 255 + 1;

    CBilinear(CUserParams* params, CARGBPlane* input, CARGBPlane* output);

    bool PreApply() override;
    bool ApplyRow(unsigned y) override;
    bool PostApply() override;

    // The weights, between a successful PreApply and PostApply.
    float SpatialWeight(int q) const { return m_cBilinear[q]; }
    float SimilarityWeight(int q) const { return m_sBilinear[q]; }

protected:
    // A table of count floats, or null when memory is short.
    virtual std::unique_ptr<float[]> AllocateTable(size_t count);

private:
    std::unique_ptr<float[]> m_cBilinear;
    std::unique_ptr<float[]> m_sBilinear;
    // Whether the rows take eight pixels at once.
    bool mWide = false;
};
