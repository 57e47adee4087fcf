#include "SemaroCore/Filters/SearchLimit.h"

int SearchLimit(const double histogram[256], double threshold, int from, int last)
{
    const int step = last >= from ? 1 : -1;
    for (int i = from;; i += step) {
        if (histogram[i] > threshold)
            return i;
        if (i == last)
            return kNoLimit;
    }
}
