// The store of the grid's scaled pictures: what the loading threads put in
// their batches, each batch in a file of its own while it lasts, and what is
// put alone, reads back pixel for pixel, also when more threads batch at once
// than there are files of their own to give them, and when the files take only
// part of what is written (a full disk).
#include "app/ThumbnailStore.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <barrier>
#include <csignal>
#include <cstring>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace {

struct TKept
{
    qint64 Slot;
    QImage Picture;
};

// `threads` threads, all holding a batch at the same time, each putting
// `each` pictures of two sizes; the main thread puts pictures alone meanwhile.
std::vector<TKept> PutFromThreads(TThumbnailStore &store, int threads, int each)
{
    std::vector<std::vector<TKept>> kept(static_cast<size_t>(threads) + 1);
    std::barrier together(threads);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            TThumbnailStore::TBatch batch(store);
            for (int i = 0; i < each; ++i) {
                const QImage picture = Noise(i % 2 ? QSize(157, 117) : QSize(90, 159), unsigned(t * 1000 + i), QImage::Format_RGB888);
                kept[size_t(t)].push_back({batch.Put(picture), picture});
                if (i == 0)
                    together.arrive_and_wait();
            }
        });
    for (int i = 0; i < 5; ++i) {
        const QImage picture = Noise(QSize(31, 17), unsigned(999'000 + i), QImage::Format_RGB888);
        kept.back().push_back({store.Put(picture), picture});
    }
    for (std::thread &t : pool)
        t.join();
    std::vector<TKept> all;
    for (const auto &k : kept)
        all.insert(all.end(), k.begin(), k.end());
    return all;
}

void ExpectReadBack(const TThumbnailStore &store, const std::vector<TKept> &kept)
{
    std::set<qint64> given;
    for (const TKept &k : kept) {
        ASSERT_GE(k.Slot, 0);
        EXPECT_TRUE(given.insert(k.Slot).second) << "slot " << k.Slot << " given twice";
        const QImage back = store.Read(k.Slot, k.Picture.size());
        ASSERT_EQ(back.size(), k.Picture.size()) << "slot " << k.Slot;
        for (int y = 0; y < back.height(); ++y)
            ASSERT_EQ(std::memcmp(back.constScanLine(y), k.Picture.constScanLine(y), size_t(back.width()) * 3), 0)
                << "slot " << k.Slot << ", row " << y;
    }
}

} // namespace

TEST(ThumbnailStore, BatchesOfManyThreadsAndSinglePicturesReadBackAsPut)
{
    TThumbnailStore store;
    ASSERT_TRUE(store.OnDisk());
    // Forty pictures a thread: several batches each.
    ExpectReadBack(store, PutFromThreads(store, 12, 40));
}

TEST(ThumbnailStore, MoreThreadsThanFilesOfTheirOwnShareTheStoresFile)
{
    TThumbnailStore store;
    ASSERT_TRUE(store.OnDisk());
    ExpectReadBack(store, PutFromThreads(store, 80, 3));
    // And the files given back are taken again by the next batches.
    ExpectReadBack(store, PutFromThreads(store, 20, 6));
}

TEST(ThumbnailStore, WhatTheFileDoesNotTakeIsKeptInMemory)
{
    // Files may not grow past 150 KB: the first batch is written in part,
    // the rest of it and every later one not at all.
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 150 << 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::vector<TKept> kept;
    {
        TThumbnailStore store;
        kept = PutFromThreads(store, 2, 12);
        ExpectReadBack(store, kept);
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(kept.size(), 2u * 12 + 5);
}

TEST(ThumbnailStore, FetchGivesEachPictureAsGetDoesInTheOrderAsked)
{
    TThumbnailStore store;
    store.Ratio = 2.0;
    std::vector<TKept> kept;
    for (int i = 0; i < 24; ++i) {
        const QImage picture = Noise(i % 3 ? QSize(157, 117) : QSize(60, 159), unsigned(500 + i), QImage::Format_RGB888);
        kept.push_back({store.Put(picture), picture});
    }
    // A cell of an entry is read again through Reload, from any thread.
    store.Reload = [](int index, QSize size) { return Noise(size, unsigned(9000 + index), QImage::Format_RGB888); };
    // Some drawn already, the others read now.
    for (int i : {2, 3, 10})
        store.Get(kept[size_t(i)].Slot, kept[size_t(i)].Picture.size());

    std::vector<std::pair<qint64, QSize>> wanted;
    std::vector<QImage> expected;
    for (int i = 23; i >= 0; --i) {
        wanted.emplace_back(kept[size_t(i)].Slot, kept[size_t(i)].Picture.size());
        expected.push_back(kept[size_t(i)].Picture);
        if (i == 12) {
            wanted.emplace_back(TThumbnailStore::EntrySlot(7), QSize(40, 30));
            expected.push_back(Noise(QSize(40, 30), 9007, QImage::Format_RGB888));
            wanted.emplace_back(qint64(63) << 40, QSize(40, 30)); // a lane no batch had
            expected.push_back(QImage());
        }
    }
    const std::vector<QImage> fetched = store.Fetch(wanted);
    ASSERT_EQ(fetched.size(), wanted.size());
    for (size_t k = 0; k < fetched.size(); ++k) {
        if (expected[k].isNull()) {
            EXPECT_TRUE(fetched[k].isNull()) << k;
            continue;
        }
        ASSERT_FALSE(fetched[k].isNull()) << k;
        EXPECT_EQ(fetched[k].devicePixelRatio(), 2.0) << k;
        EXPECT_EQ(fetched[k].convertToFormat(QImage::Format_RGB888), expected[k]) << k;
        // And a second look finds the same picture among the recent ones.
        EXPECT_EQ(store.Get(wanted[k].first, wanted[k].second), fetched[k]) << k;
    }
}
