#pragma once

#include "SemaroCore/Histograms/IHistogram.h"

// The common base of the concrete histogram tasks.
class CLocalHistogram : public IHistogram
{
public:
    using IHistogram::IHistogram;
};
