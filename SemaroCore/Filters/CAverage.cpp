/*
 * Forwards the three pointers to IFilter and adds nothing else.
 */
#include "SemaroCore/Filters/CAverage.h"

CAverage::CAverage(CUserParams* params, CARGBPlane* input, CARGBPlane* output)
    : IFilter(params, input, output, "")
{
}
