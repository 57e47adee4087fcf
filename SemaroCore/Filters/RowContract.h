#pragma once

#include "Utility/CGenericEx.h"
#include "params/CUserParams.h"

// What every row function does before it touches a pixel: the cancel test,
// then the progress report. file and line name the row function's source for
// the "User canceled." entry.

// The percentage of rows done after row y of height rows.
inline int RowProgressPercent(unsigned y, int height)
{
    return static_cast<int>((100 / static_cast<float>(height)) * static_cast<float>(y + 1));
}

inline void BeginRow(const CUserParams& params, unsigned y, int height, const char* file, int line)
{
    if (params.mUserCanceled)
        throw CGenericEx("User canceled.", file, line);
    if (params.mProgressCallback)
        params.mProgressCallback(RowProgressPercent(y, height));
}
