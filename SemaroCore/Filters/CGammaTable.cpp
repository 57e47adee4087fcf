#include "SemaroCore/Filters/CGammaTable.h"

#include "SemaroCore/Filters/PixelMath.h"
#include "Utility/CARGBPlane.h"

#include <cstddef>

int CGammaTable::Law(int c, float gamma)
{
    // The result never exceeds 255, so the overflow rescale never acts; the
    // saturation only keeps a non-number gamma from reaching an integer.
    return PixelMath::SaturateToByte(PixelMath::GammaOfValue(c, gamma));
}

void CGammaTable::Build(float gamma)
{
    for (int c = 0; c < 256; ++c)
        mTable[c] = static_cast<uint8_t>(Law(c, gamma));
}

void CGammaTable::ApplyRow(const CARGBPlane& input, CARGBPlane& output, unsigned y) const
{
    const size_t begin = static_cast<size_t>(input.mWidth) * y;
    const size_t end = begin + static_cast<size_t>(input.mWidth);
    for (size_t i = begin; i < end; ++i) {
        output.mRed[i] = mTable[input.mRed[i]];
        output.mGreen[i] = mTable[input.mGreen[i]];
        output.mBlue[i] = mTable[input.mBlue[i]];
    }
}
