/*
 * Scans a 256-bin histogram from either end for the first bin above a threshold, leaving the
 * caller's limit untouched when no bin qualifies.
 */
#include "SemaroCore/Filters/SearchLimit.h"

#include "Utility/Log.h"

int SearchLimit(const double histogram[256], double threshold, int from, int last)
{
    const int step = last >= from ? 1 : -1;
    for (int i = from;; i += step) {
        if (histogram[i] > threshold)
            return i;
        // Checked after the bin, so last itself is tested and from == last examines one bin.
        if (i == last)
            return kNoLimit;
    }
}

void SearchLumaLimits(const double luma[256], double threshold, int& left, int& right)
{
    int i = SearchLimit(luma, threshold, 0, 255);
    if (i != kNoLimit) {
        left = i;
        Log(4, "i= C_Left_limit:%d %f", i, static_cast<double>(left));
    }
    i = SearchLimit(luma, threshold, 255, 1);
    if (i != kNoLimit) {
        right = i;
        Log(4, "i= C_Right_limit:%d %f", i, static_cast<double>(right));
    }
}
