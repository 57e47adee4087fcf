#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

// One thread that runs the jobs it is given one after the other, in the
// order they were posted. The destructor runs what is still queued.
class CSerialWorker
{
public:
    CSerialWorker();
    ~CSerialWorker();
    CSerialWorker(const CSerialWorker&) = delete;
    CSerialWorker& operator=(const CSerialWorker&) = delete;

    // Ready when the job has run; an exception it throws comes back there.
    std::future<void> post(std::function<void()> job);

private:
    void loop();

    std::mutex mMutex;
    std::condition_variable mWake;
    std::deque<std::packaged_task<void()>> mJobs;
    bool mStopping = false;
    std::thread mThread;
};
