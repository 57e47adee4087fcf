#pragma once

#include "SemaroCore/Filters/TaskBase.h"

class CARGBPlane;
class CUserParams;

// Derives parameters from what earlier tasks published. Unlike a filter's,
// an analyzer's failure travels on to the pipeline's caller.
class ISmartAnalyzer : public TaskBase
{
public:
    ISmartAnalyzer(CUserParams* params, CARGBPlane* input, const char* name);

    bool Apply() override;
    void RunAnalysis();

    virtual void PrepareAnalysis() = 0;
    virtual void Analyze() = 0;

    CUserParams* mParams = nullptr;
    CARGBPlane* mInput = nullptr;
};
