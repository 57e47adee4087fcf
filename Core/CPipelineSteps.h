#pragma once

#include "SemaroCore/Filters/TaskBase.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class CARGBPlane;
class CUserParams;

// The three kinds of pipeline step. Each task is built fresh for its step
// and lives until the pipeline ends; the tasks are destroyed in reverse
// order of construction. A step with a name is reported before it runs.
class CPipelineSteps
{
public:
    using Reporter = std::function<void(const char* name)>;

    CPipelineSteps(CUserParams& params, CARGBPlane* input, CARGBPlane* output, Reporter report)
        : mParams(params), mInput(input), mOutput(output), mReport(std::move(report))
    {
    }
    ~CPipelineSteps()
    {
        while (!mTasks.empty())
            mTasks.pop_back();
    }
    CPipelineSteps(const CPipelineSteps&) = delete;
    CPipelineSteps& operator=(const CPipelineSteps&) = delete;

    // A filter that declines, fails or is cancelled leaves the image as it
    // was; the pipeline goes on.
    template <class T> bool filter(const char* reportName = nullptr)
    {
        report(reportName);
        return keep(std::make_unique<T>(&mParams, mInput, mOutput)).Apply();
    }
    template <class T> bool histogram(const char* reportName = nullptr)
    {
        report(reportName);
        return keep(std::make_unique<T>(&mParams, mInput)).Apply();
    }
    // An analyzer's failure ends the pipeline.
    template <class T> void analyzer() { keep(std::make_unique<T>(&mParams, mInput)).RunAnalysis(); }

    // Reports a step without running a task (null: nothing).
    void report(const char* name)
    {
        if (name && mReport)
            mReport(name);
    }

private:
    template <class T> T& keep(std::unique_ptr<T> task)
    {
        T& ref = *task;
        mTasks.push_back(std::move(task));
        return ref;
    }

    CUserParams& mParams;
    CARGBPlane* mInput;
    CARGBPlane* mOutput;
    Reporter mReport;
    std::vector<std::unique_ptr<TaskBase>> mTasks;
};
