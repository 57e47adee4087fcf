#include "SemaroCore/Filters/CGammaTable.h"

#include "SemaroCore/Filters/RowMapping.h"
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
    MapRowThroughTable(input, output, y, mTable);
}
