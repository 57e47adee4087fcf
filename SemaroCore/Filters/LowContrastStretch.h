#pragma once

#include <algorithm>

// The integer stretch of a low-contrast image, shared by the late contrast
// filters: c1 = max(c - left, 0), c2 = c1 + ((left - right + 255) c1) /
// (right - left) with integer division, at most 255.
//
// When right equals left (a uniform image) the range is empty and there is
// nothing to stretch: the value stays as it is rather than dividing by zero.
inline int LowContrastStretch(int c, int left, int right)
{
    if (right <= left)
        return c;
    const int c1 = std::max(c - left, 0);
    const int c2 = c1 + ((left - right + 255) * c1) / (right - left);
    return std::min(c2, 255);
}
