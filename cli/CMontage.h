#pragma once

#include "host/CHostDocument.h"

#include <string>
#include <vector>

// semaro montage: images side by side on white, each scaled to one height,
// with a gap between them. The sheet is bounded like any image: at most
// 32767 pixels on a side, and no larger than the memory allows; one image
// is read at a time.
class CMontage
{
public:
    struct Options
    {
        int height = 300;
        int gap = 8;
    };

    // The error names the file or the size and the problem.
    static bool Make(const std::vector<std::string>& images, const Options& options, CHostDocument& sheet,
                     std::string& error);
};
