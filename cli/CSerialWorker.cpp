/*
 * Runs posted jobs on one thread: post queues a packaged task under the mutex and wakes loop,
 * which runs it outside the lock, so a job may itself post.
 */
#include "cli/CSerialWorker.h"

CSerialWorker::CSerialWorker() : mThread(&CSerialWorker::loop, this)
{
}

CSerialWorker::~CSerialWorker()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStopping = true;
    }
    mWake.notify_one();
    mThread.join();
}

std::future<void> CSerialWorker::post(std::function<void()> job)
{
    std::packaged_task<void()> task(std::move(job));
    std::future<void> done = task.get_future();
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mJobs.push_back(std::move(task));
    }
    mWake.notify_one();
    return done;
}

void CSerialWorker::loop()
{
    for (;;) {
        std::packaged_task<void()> task;
        {
            std::unique_lock<std::mutex> lock(mMutex);
            mWake.wait(lock, [this] { return mStopping || !mJobs.empty(); });
            // An empty queue here means stopping, so jobs queued before destruction still run.
            if (mJobs.empty())
                return;
            task = std::move(mJobs.front());
            mJobs.pop_front();
        }
        task();
    }
}
