#include "platform/system/ReadyThreads.h"

#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

// Every thread of the pool is made at once, each warmed up on a thread of
// its own, and the work given to the pool later runs on those same threads.
TEST(ReadyThreads, EveryThreadIsMadeAheadAndKept)
{
    QThreadPool pool;
    pool.setMaxThreadCount(6);
    std::mutex lock;
    std::set<QThread *> warmed, worked;
    StartEveryThread(pool, [&] {
        std::lock_guard guard(lock);
        warmed.insert(QThread::currentThread());
    });
    EXPECT_EQ(pool.expiryTimeout(), -1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        {
            std::lock_guard guard(lock);
            if (warmed.size() >= 6 || std::chrono::steady_clock::now() > deadline)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(warmed.size(), 6u);

    // (waitForDone() would end the threads.)
    std::atomic<int> done{0};
    for (int i = 0; i < 12; ++i)
        pool.start([&] {
            std::lock_guard guard(lock);
            worked.insert(QThread::currentThread());
            ++done;
        });
    while (done < 12 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(done, 12);
    for (QThread *t : worked)
        EXPECT_TRUE(warmed.count(t)) << "work ran on a thread made later";
}
