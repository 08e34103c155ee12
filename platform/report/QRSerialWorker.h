// A thread of its own that runs tasks one after the other, in the order they
// were posted: a print job's drawing (scaling and encoding its pictures) runs
// there, off the user-interface thread, while the report goes on producing.
//
// Waiting for it, on the user-interface thread, lets the window's events
// through, so that the program's windows keep repainting during a long job.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

class TQRSerialWorker
{
public:
    // At most capacity tasks wait at a time: Post waits for room, which
    // bounds the memory held by pictures waiting to be drawn.
    explicit TQRSerialWorker(int capacity = 8);
    // Runs what was posted, then stops the thread.
    ~TQRSerialWorker();
    TQRSerialWorker(const TQRSerialWorker &) = delete;
    TQRSerialWorker &operator=(const TQRSerialWorker &) = delete;

    void Post(std::function<void()> task);
    // Returns once every task posted so far has run. The first exception a
    // task raised since the last Wait is raised here.
    void Wait();

private:
    // Waits until ready() holds, letting the window's events through when
    // called on the user-interface thread.
    void WaitUntil(std::unique_lock<std::mutex> &lock, const std::function<bool()> &ready);
    void Run();

    const size_t FCapacity;
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::deque<std::function<void()>> FTasks;
    bool FBusy = false;
    bool FStop = false;
    std::exception_ptr FError;
    std::thread FThread;
};
