#include "SemaroCore/Filters/CMoire.h"

#include "SemaroCore/Filters/PixelMath.h"
#include "Utility/CARGBPlane.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

const char kSource[] = "SemaroCore/Filters/CMoire";
constexpr int kCancelLine = 52;
constexpr int kDeparture = 15;

} // namespace

CMoire::CMoire(CUserParams* params, CARGBPlane* input, CARGBPlane* output)
    : IFilter(params, input, output, "")
{
}

bool CMoire::PreApply()
{
    const CUserParams& p = *mParams;
    Log(4, "Applying CMoire filter from plane at 0x" SEMARO_PTR_FMT " to plane at 0x" SEMARO_PTR_FMT "...",
        SemaroPtr(mInput), SemaroPtr(mOutput));
    if (!p.Moire_Enabled || p.SemaroLevelEnabled || p.SemaroLevel2Enabled || p.Switch_TOO_SHARP ||
        p.ContrastEnabled || p.BrightnessEnabled || p.Under_Exposed_Picture)
        return false;
    Log(4, "CMoire Condition matched.");

    // The rows read the unprocessed pixel at every (x, y): without an
    // unprocessed image of the same size there is nothing to put back.
    mOriginal = OriginalPlane();
    if (!mOriginal || mOriginal->mWidth != mInput->mWidth || mOriginal->mHeight != mInput->mHeight) {
        Log(1, "CMoire found no unprocessed image of the same size.");
        return false;
    }

    mSamplingStep = kSamplingStep;
    const float value = PixelMath::SliderInRange(p.mMoire_Value);
    const float sigma = static_cast<float>(value * 1.5 / 1000 + 0.5);
    const float sigma2 = sigma * sigma;
    const float spread = static_cast<float>(2.0 * sigma2 * sigma2);
    for (int q = 0; q < kWeightCount; ++q) {
        const float ratio = static_cast<float>(q) / spread;
        const float e = static_cast<float>(std::exp(static_cast<double>(ratio)));
        mWeights[q] = 1 / e;
    }
    return true;
}

bool CMoire::ApplyRow(unsigned y)
{
    BeginRow(y, kSource, kCancelLine);
    const int width = mInput->mWidth;
    const int height = mInput->mHeight;
    const int row = static_cast<int>(y);
    const int step = mSamplingStep;
    // The window stops one short of the last row and column.
    const int rowFrom = std::max(row - kRadius, 0);
    const int rowTo = std::min(row + kRadius, height - 2);
    const uint8_t* inR = mInput->mRed;
    const uint8_t* inG = mInput->mGreen;
    const uint8_t* inB = mInput->mBlue;
    for (int x = 0; x < width; ++x) {
        const int colFrom = std::max(x - kRadius, 0);
        const int colTo = std::min(x + kRadius, width - 2);
        const size_t centre = static_cast<size_t>(width) * row + x;
        const int cr = inR[centre];
        const int cg = inG[centre];
        const int cb = inB[centre];
        float sr = 0, sg = 0, sb = 0, sw = 0;
        for (int yy = rowFrom; yy <= rowTo; yy += step) {
            const int dy2 = (yy - row) * (yy - row);
            for (int xx = colFrom; xx <= colTo; xx += step) {
                const size_t i = static_cast<size_t>(width) * yy + xx;
                const float w = mWeights[(xx - x) * (xx - x) + dy2];
                sr += static_cast<float>(std::min(cr, static_cast<int>(inR[i]))) * w;
                sg += static_cast<float>(std::min(cg, static_cast<int>(inG[i]))) * w;
                sb += static_cast<float>(std::min(cb, static_cast<int>(inB[i]))) * w;
                sw += w;
            }
        }

        int r = cr, g = cg, b = cb;
        // An image one pixel wide or high leaves the window empty: no local
        // mean, and 0 / 0 must not reach an integer.
        if (sw > 0) {
            const int oR = mOriginal->mRed[centre];
            const int oG = mOriginal->mGreen[centre];
            const int oB = mOriginal->mBlue[centre];
            const int dR = static_cast<int>(sr / sw - oR);
            const int dG = static_cast<int>(sg / sw - oG);
            const int dB = static_cast<int>(sb / sw - oB);
            if (std::abs(dR) > kDeparture && std::abs(dG) > kDeparture && std::abs(dB) > kDeparture) {
                r = oR;
                g = oG;
                b = oB;
            }
        }
        mOutput->mRed[centre] = static_cast<uint8_t>(r);
        mOutput->mGreen[centre] = static_cast<uint8_t>(g);
        mOutput->mBlue[centre] = static_cast<uint8_t>(b);
    }
    return true;
}

bool CMoire::PostApply()
{
    Log(4, "CMoire Filter complete.");
    return true;
}
