#pragma once

#include "SemaroCore/Filters/IFilter.h"

// A silent step with no work of its own: the default preparation, rows that
// change nothing, and the usual hand-over of the output into the input.
class CAverage : public IFilter
{
public:
    CAverage(CUserParams* params, CARGBPlane* input, CARGBPlane* output);
};
