#include "SemaroCore/Filters/CChannelTables.h"

#include "SemaroCore/Filters/RowMapping.h"
#include "Utility/CARGBPlane.h"

void CChannelTables::Set(const int* red, const int* green, const int* blue)
{
    const int* tables[3] = {red, green, blue};
    mMayOverflow = false;
    for (int k = 0; k < 3; ++k)
        for (int v = 0; v < 256; ++v) {
            mValues[k][v] = tables[k][v];
            mBytes[k][v] = static_cast<uint8_t>(tables[k][v]);
            mMayOverflow = mMayOverflow || tables[k][v] > 255;
        }
}

void CChannelTables::MapRow(const CARGBPlane& input, CARGBPlane& output, unsigned y) const
{
    if (mMayOverflow)
        MapRowThroughTablesAndRescale(input, output, y, mValues[0], mValues[1], mValues[2]);
    else
        MapRowThroughTables(input, output, y, mBytes[0], mBytes[1], mBytes[2]);
}
