/*
 * Checks how work is cut into parts and run on several threads. PartsFor turns an amount of work
 * and the least worth a part into a count, and RunInParts calls a function once for each part
 * number and returns when all have finished.
 */
#include "platform/system/ParallelParts.h"

#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

TEST(ParallelParts, PartsFollowTheWorkAndTheCores)
{
    const std::size_t cores = std::clamp<std::size_t>(std::size_t(std::max(1, QThread::idealThreadCount())), 1, 8);
    struct Case
    {
        long long units, least;
        std::size_t parts;
    };
    // The count is units divided by least, rounded down, held between 1 and the cores (8 at most):
    // 250 / 100 gives 2, while 99 / 100, negative work and a least of 0 all give 1.
    const Case cases[] = {
        {0, 100, 1}, {-5, 100, 1}, {99, 100, 1}, {100, 0, 1},
        {100, 100, 1}, {250, 100, std::min<std::size_t>(2, cores)},
        {1'000'000, 1, cores},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PartsFor(c.units, c.least), c.parts) << c.units << " / " << c.least;
}

// Every part runs once, the first on the calling thread, the others beside it.
TEST(ParallelParts, EveryPartRunsOnce)
{
    for (std::size_t parts : {0u, 1u, 5u}) {
        std::vector<std::atomic<int>> runs(parts);
        std::mutex mutex;
        std::set<std::thread::id> threads;
        std::thread::id first;
        RunInParts(parts, [&](std::size_t part) {
            ++runs[part];
            std::lock_guard lock(mutex);
            threads.insert(std::this_thread::get_id());
            if (part == 0)
                first = std::this_thread::get_id();
        });
        for (std::size_t part = 0; part < parts; ++part)
            EXPECT_EQ(runs[part].load(), 1) << part << " of " << parts;
        EXPECT_EQ(threads.size(), parts) << parts;
        if (parts > 0) {
            EXPECT_EQ(first, std::this_thread::get_id());
        }
    }
}
