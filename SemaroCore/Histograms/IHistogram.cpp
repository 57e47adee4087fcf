/*
 * Runs a row task with one bin table per worker slot and copies the outcome into the record. Apply
 * sets up the tables before the rows run, AfterRows folds them into the double bins, and publish
 * follows only when the run succeeded. The tables exist only during Apply, so WorkerTable has to
 * be called from within it.
 */
#include "SemaroCore/Histograms/IHistogram.h"

#include "SemaroCore/Filters/RowContract.h"
#include "Utility/CARGBPlane.h"
#include "Utility/CBadPtrEx.h"
#include "Utility/Log.h"
#include "params/CUserParams.h"

#include <tbb/task_arena.h>

#include <cstring>

namespace {
const char kSrc[] = "SemaroCore/Histograms/IHistogram";
}

IHistogram::IHistogram(CUserParams* params, CARGBPlane* input, const char* name)
    : TaskBase(name)
    , mParams(params)
    , mInput(input)
{
    if (!params) {
        Log(1, "The User Settings object was invalid.");
        throw CBadPtrEx("The User Settings object was invalid.", kSrc, __LINE__);
    }
    if (!input) {
        Log(1, "The Input plane was invalid!");
        throw CBadPtrEx("The histogram has an invalid Input plane.", kSrc, __LINE__);
    }
    mFirstRow = 0;
    // A height of zero or less gives an empty range, as a negative value would wrap to a huge
    // unsigned end row.
    mEndRow = static_cast<uint32_t>(input->mHeight > 0 ? input->mHeight : 0);
    mVertStep = 1;
}

IHistogram::~IHistogram() = default;

bool IHistogram::Apply()
{
    // One table per worker slot of the arena the rows will run in; the
    // calling thread takes a slot too.
    const int slots = tbb::this_task_arena::max_concurrency();
    mWorkerTables.assign(static_cast<size_t>(slots > 0 ? slots : 1), CBinTable());
    for (CBinTable& t : mWorkerTables)
        std::memset(&t, 0, sizeof t);
    const bool ok = TaskBase::Apply();
    mWorkerTables.clear();
    // Clearing alone keeps the vector's capacity; this asks for the memory back, 4096 bytes per
    // slot.
    mWorkerTables.shrink_to_fit();
    if (!ok)
        return false;
    publish();
    return true;
}

IHistogram::CBinTable& IHistogram::WorkerTable()
{
    int slot = tbb::this_task_arena::current_thread_index();
    // The index is negative on a thread that has not joined an arena. Such a thread gets the first
    // table, which exists because Apply creates at least one.
    if (slot < 0 || static_cast<size_t>(slot) >= mWorkerTables.size())
        slot = 0;
    return mWorkerTables[static_cast<size_t>(slot)];
}

void IHistogram::AfterRows()
{
    for (CBinTable& t : mWorkerTables) {
        for (int i = 0; i < 256; ++i) {
            mHistoLuma[i] += t.luma[i];
            mHistoRed[i] += t.red[i];
            mHistoGreen[i] += t.green[i];
            mHistoBlue[i] += t.blue[i];
        }
        // Zeroing after the merge keeps the same counts from being added twice if the tables are
        // merged again.
        std::memset(&t, 0, sizeof t);
    }
}

void IHistogram::BeginRow(unsigned y, const char* file, int line) const
{
    ::BeginRow(*mParams, y, mInput->mHeight, file, line);
}

void IHistogram::publish()
{
    mParams->WhiteCount = static_cast<double>(mWhiteCount.load());
    mParams->BlackCount = static_cast<double>(mBlackCount.load());
    for (int i = 0; i < 256; ++i) {
        mParams->pHisto_Luma[i] = mHistoLuma[i];
        mParams->pHisto_Red[i] = mHistoRed[i];
        mParams->pHisto_Green[i] = mHistoGreen[i];
        mParams->pHisto_Blue[i] = mHistoBlue[i];
    }
}
