// The ledger of the memory the helpers hold for pictures (PixelBudget.h).
#include "platform/sandbox/DecoderPool.h"
#include "platform/sandbox/PixelBudget.h"

#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace Sandbox;

namespace {
constexpr qint64 MiB = qint64(1) << 20;
}

TEST(PixelBudget, RuleAndDefault)
{
    struct Case { qint64 others, bytes, budget; bool fits; };
    for (const Case &c : {Case{0, 100 * MiB, 1000 * MiB, true},
                          Case{0, 5000 * MiB, 1000 * MiB, true},     // alone: whatever its size
                          Case{900 * MiB, 100 * MiB, 1000 * MiB, true},
                          Case{900 * MiB, 101 * MiB, 1000 * MiB, false},
                          Case{1, 5000 * MiB, 1000 * MiB, false}})
        EXPECT_EQ(FitsBeside(c.others, c.bytes, c.budget), c.fits) << c.others << " " << c.bytes;
    EXPECT_EQ(PixelBudgetFor(qint64(24) << 30), qint64(3) << 30);
    EXPECT_EQ(PixelBudgetFor(qint64(2) << 30), 512 * MiB);
    EXPECT_GE(DefaultPixelBudget(), 512 * MiB);
}

TEST(PixelBudget, SlotsHoldAndReleaseAndSmallPicturesAreNotHeld)
{
    TPixelLedger ledger(1000 * MiB);
    EXPECT_TRUE(ledger.TryHold(0, 600 * MiB));
    EXPECT_FALSE(ledger.TryHold(1, 600 * MiB));
    EXPECT_EQ(ledger.Total(), 600 * MiB); // the refused one holds nothing
    EXPECT_TRUE(ledger.TryHold(2, 400 * MiB));
    EXPECT_TRUE(ledger.TryHold(3, PixelLedgerMinimum - 1)); // small: not held, always let through
    EXPECT_EQ(ledger.Total(), 1000 * MiB);
    ledger.Release(0);
    EXPECT_TRUE(ledger.TryHold(1, 600 * MiB));
    ledger.Release(1);
    ledger.Release(2);
    // Larger than the whole budget: only alone.
    EXPECT_TRUE(ledger.TryHold(5, 3000 * MiB));
    EXPECT_FALSE(ledger.TryHold(6, 20 * MiB));
    ledger.Release(5);
    EXPECT_EQ(ledger.Total(), 0);
}

// Helpers holding at once, on threads: all of them get through, and what is
// held together never passes the budget but for a picture held alone.
TEST(PixelBudget, HoldersAtOnceStayWithinTheBudgetAndAllGetThrough)
{
    TPixelLedger ledger(1000 * MiB);
    std::atomic<qint64> admitted{0}, worst{0};
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int slot = 0; slot < 8; ++slot)
        threads.emplace_back([&, slot] {
            for (int i = 0; i < 40; ++i) {
                const qint64 bytes = (slot == 7 && i % 10 == 0) ? 1500 * MiB : (150 + 50 * slot) * MiB;
                ledger.Hold(slot, bytes, std::chrono::microseconds(50));
                // What the holders let through hold together (the ledger's
                // own total also counts the tries of those still waiting).
                const qint64 together = admitted += bytes;
                if (together > 1000 * MiB && together != bytes)
                    worst = std::max<qint64>(worst, together);
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                admitted -= bytes;
                ledger.Release(slot);
                ++done;
            }
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(done, 8 * 40);
    EXPECT_EQ(worst, 0) << "held together beyond the budget";
    EXPECT_EQ(ledger.Total(), 0);
}

// Helpers of one pool decoding pictures of 100 MiB on three threads at once,
// within a budget of 150 MiB: they take turns, none overlapping another, and
// every picture comes back.
TEST(PixelBudget, HelpersTakeTurnsForWholePicturesBeyondTheBudget)
{
    TDecoderPool pool(3);
    pool.SetPixelBudget(150 * MiB);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.sbx-whole"));
    WriteBytes(path, QByteArrayLiteral("xx"));
    std::mutex lock;
    std::vector<std::pair<qint64, qint64>> spans;
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2; ++i) {
                const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
                try {
                    const TDecoded d = pool.Decode(fd, 2, QStringLiteral("p.sbx-whole"), QSize(), TFaultStyle());
                    std::lock_guard guard(lock);
                    spans.emplace_back(qint64(d.Image.pixel(0, 0) & 0xffffff), qint64(d.Image.pixel(1, 0) & 0xffffff));
                } catch (const std::exception &e) {
                    ADD_FAILURE() << e.what();
                }
                ::close(fd);
            }
        });
    for (std::thread &t : threads)
        t.join();
    ASSERT_EQ(spans.size(), size_t(6));
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i)
        EXPECT_GE(spans[i].first, spans[i - 1].second) << "two pictures held at once";
}
