/*
 * Runs queued tasks one at a time on a background thread. Callers and the thread share the queue,
 * the busy and stop flags and the first error, all under FMutex, and wake each other through
 * FChanged.
 */
#include "platform/report/QRSerialWorker.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <utility>

// The thread may enter Run at once, so FThread is declared last and starts after the other members
// exist. A capacity below 1 becomes 1, or Post would never find room.
TQRSerialWorker::TQRSerialWorker(int capacity)
    : FCapacity(size_t(std::max(1, capacity)))
    , FThread([this] { Run(); })
{
}

TQRSerialWorker::~TQRSerialWorker()
{
    {
        std::unique_lock lock(FMutex);
        FStop = true;
    }
    FChanged.notify_all();
    FThread.join();
}

void TQRSerialWorker::Post(std::function<void()> task)
{
    std::unique_lock lock(FMutex);
    WaitUntil(lock, [this] { return FTasks.size() < FCapacity; });
    FTasks.push_back(std::move(task));
    lock.unlock();
    FChanged.notify_all();
}

void TQRSerialWorker::Wait()
{
    std::unique_lock lock(FMutex);
    WaitUntil(lock, [this] { return FTasks.empty() && !FBusy; });
    // Exchanging clears the stored error, so it is raised once and the next Wait starts afresh.
    if (FError)
        std::rethrow_exception(std::exchange(FError, nullptr));
}

void TQRSerialWorker::WaitUntil(std::unique_lock<std::mutex> &lock, const std::function<bool()> &ready)
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        FChanged.wait(lock, ready);
        return;
    }
    // On the user-interface thread: the events that came meanwhile are
    // delivered every few milliseconds until the worker is done.
    while (!FChanged.wait_for(lock, std::chrono::milliseconds(15), ready)) {
        // Released while events run: the worker needs the mutex to finish its task, and a handler
        // may itself call Post.
        lock.unlock();
        QCoreApplication::processEvents();
        lock.lock();
    }
}

void TQRSerialWorker::Run()
{
    std::unique_lock lock(FMutex);
    for (;;) {
        FChanged.wait(lock, [this] { return FStop || !FTasks.empty(); });
        // The stop flag alone does not end the loop, so tasks still queued at destruction are run
        // first.
        if (FTasks.empty())
            return; // stopping, and nothing left to run
        std::function<void()> task = std::move(FTasks.front());
        FTasks.pop_front();
        // The task has left the queue but not yet run; this flag keeps Wait from returning in
        // between.
        FBusy = true;
        lock.unlock();
        FChanged.notify_all(); // room for the next task
        std::exception_ptr error;
        try {
            task();
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        // A later failure does not replace the first, and the following tasks still run.
        if (error && !FError)
            FError = error;
        FBusy = false;
        FChanged.notify_all();
    }
}
