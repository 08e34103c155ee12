// The print job's own thread: tasks run in order, off the caller's thread,
// no more than its capacity wait at a time, and waiting for them lets the
// window's events through.
#include "platform/report/QRSerialWorker.h"

#include "platform/graphics/Graphics.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

TEST(QRSerialWorkerTest, RunsTasksInOrderOnAThreadOfItsOwn)
{
    std::vector<int> order;
    std::atomic<int> waiting{0}, mostWaiting{0};
    std::atomic<bool> elsewhere{true};
    QThread *const caller = QThread::currentThread();
    {
        TQRSerialWorker worker(3);
        for (int i = 0; i < 40; ++i) {
            const int now = ++waiting;
            mostWaiting = std::max(mostWaiting.load(), now);
            worker.Post([&, i] {
                --waiting;
                if (QThread::currentThread() == caller)
                    elsewhere = false;
                std::this_thread::sleep_for(std::chrono::microseconds(300));
                order.push_back(i);
            });
        }
        worker.Wait();
        EXPECT_EQ(order.size(), 40u);
        // The one running and the three waiting (and the one being posted).
        EXPECT_LE(mostWaiting.load(), 5);
        worker.Post([&] { order.push_back(40); });
    } // the destructor runs what is left
    ASSERT_EQ(order.size(), 41u);
    for (int i = 0; i < 41; ++i)
        EXPECT_EQ(order[size_t(i)], i);
    EXPECT_TRUE(elsewhere);
}

TEST(QRSerialWorkerTest, WaitingLetsTheWindowsEventsThrough)
{
    TQRSerialWorker worker;
    std::atomic<bool> release{false};
    int delivered = 0;
    // Posted to the caller's thread while the worker is busy: delivered
    // while the caller waits, and the task finishes after it.
    QTimer::singleShot(0, [&] {
        ++delivered;
        release = true;
    });
    worker.Post([&] {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    worker.Wait();
    EXPECT_EQ(delivered, 1);
}

TEST(QRSerialWorkerTest, ATaskFailureIsRaisedByTheNextWait)
{
    TQRSerialWorker worker;
    bool after = false;
    worker.Post([] { throw Exception(QStringLiteral("encoding failed")); });
    worker.Post([&] { after = true; });
    try {
        worker.Wait();
        ADD_FAILURE() << "the failure was not raised";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("encoding failed"));
    }
    EXPECT_TRUE(after); // the tasks after it still ran
    EXPECT_NO_THROW(worker.Wait()); // raised once
}
