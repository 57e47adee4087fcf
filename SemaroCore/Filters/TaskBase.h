#pragma once

#include <cstdint>
#include <string>

// One step of a run: prepared once, applied to rows in parallel, finished
// once. Apply never lets an exception out; a failed or cancelled task
// returns false and leaves the image as it was.
class TaskBase
{
public:
    explicit TaskBase(const char* name);
    virtual ~TaskBase();

    TaskBase(const TaskBase&) = delete;
    TaskBase& operator=(const TaskBase&) = delete;

    virtual bool Apply();
    virtual void onSuccess();
    virtual bool PreApply();
    virtual bool ApplyRow(unsigned y);
    virtual bool PostApply();

    // Rows mFirstRow, mFirstRow + mVertStep, ... for n = (mEndRow - mFirstRow)
    // / mVertStep indices; an exception from a row reaches the caller and the
    // rows not yet started are skipped.
    bool DoApplyParallel();

    uint32_t mFirstRow = 0;
    uint32_t mEndRow = 0;
    uint32_t mVertStep = 1;
    std::string mName;

protected:
    // Runs on the calling thread after the last row, before PostApply: the
    // place to merge what the rows gathered per worker.
    virtual void AfterRows() {}
};
