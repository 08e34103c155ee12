// Helpers replaced once worn out: the rule, and that replacing a helper
// never fails a picture nor changes the order in which a queue gives them.
#include "platform/sandbox/DecoderPool.h"
#include "platform/sandbox/HelperHealth.h"

#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include <fcntl.h>
#include <unistd.h>

using namespace Sandbox;

namespace {

constexpr qint64 MiB = qint64(1) << 20;

struct TRuleCase
{
    const char *what;
    int decoded;
    qint64 startBytes, nowBytes;
    bool wornOut;
};

} // namespace

TEST(HelperHealth, WornOutByCountOrByGrowth)
{
    const THelperLimits limits{100, 64 * MiB, 1};
    const TRuleCase cases[] = {
        {"new", 0, 10 * MiB, 10 * MiB, false},
        {"neither", 99, 10 * MiB, 74 * MiB, false},
        {"count reached", 100, 10 * MiB, 10 * MiB, true},
        {"growth at the bound", 5, 10 * MiB, 74 * MiB, false},
        {"growth past the bound", 5, 10 * MiB, 74 * MiB + 1, true},
        {"shrunk", 5, 80 * MiB, 10 * MiB, false},
        {"memory not read now", 5, 10 * MiB, -1, false},
        {"memory not read at the start", 5, -1, 500 * MiB, false},
        {"both", 100, 10 * MiB, 500 * MiB, true},
    };
    for (const TRuleCase &c : cases)
        EXPECT_EQ(IsWornOut(c.decoded, c.startBytes, c.nowBytes, limits), c.wornOut) << c.what;
    // A limit of 0 is none.
    EXPECT_FALSE(IsWornOut(1'000'000, 0, 1'000 * MiB, THelperLimits{0, 0, 1}));
    // The memory is read after every CheckEvery pictures.
    const THelperLimits every16{100, 64 * MiB, 16};
    EXPECT_FALSE(MemoryCheckDue(15, every16));
    EXPECT_TRUE(MemoryCheckDue(16, every16));
    EXPECT_TRUE(MemoryCheckDue(7, limits));
}

TEST(HelperHealth, PrivateMemoryOfAProcess)
{
    const qint64 before = PrivateResidentBytes(::getpid());
    ASSERT_GT(before, 0);
    std::unique_ptr<char[]> block(new char[size_t(32 * MiB)]);
    for (qint64 at = 0; at < 32 * MiB; at += 4096)
        block[size_t(at)] = char(at);
    EXPECT_GE(PrivateResidentBytes(::getpid()) - before, 30 * MiB);
    EXPECT_EQ(PrivateResidentBytes(-5), -1);
}

namespace {

// Pictures of the tests' decoders (TestDecoders.cpp) sent through one
// queue, each while the one before it is still in the queue, as the grid's
// loading threads send them; what each gave, in the order taken.
struct TTaken
{
    bool Ok = false;
    QRgb First = 0;
    QString Message;
};

std::vector<TTaken> ThroughAQueue(TDecoderPool &pool, const QString &extension, int count, QByteArray bytes = {})
{
    QTemporaryDir dir;
    std::vector<int> fds;
    std::vector<QString> names;
    for (int i = 0; i < count; ++i) {
        const QString path = dir.filePath(QStringLiteral("p%1.%2").arg(i).arg(extension));
        WriteBytes(path, bytes.isEmpty() ? QByteArray(2, char(i + 1)) : bytes);
        fds.push_back(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
        names.push_back(QStringLiteral("p%1.%2").arg(i).arg(extension));
    }
    const qint64 size = bytes.isEmpty() ? 2 : bytes.size();
    std::vector<TTaken> taken;
    {
        TDecoderPool::TQueue queue(pool);
        int sent = 0;
        EXPECT_TRUE(queue.Send(fds[0], size, names[0], QSize()));
        ++sent;
        while (int(taken.size()) < count) {
            if (sent < count) {
                EXPECT_TRUE(queue.Send(fds[size_t(sent)], size, names[size_t(sent)], QSize()));
                ++sent;
            }
            TTaken t;
            try {
                const TDecoded d = queue.Take(TFaultStyle());
                t.Ok = true;
                t.First = d.Image.isNull() ? 0 : d.Image.pixel(0, 0);
            } catch (const std::exception &e) {
                t.Message = MessageOf(e);
            }
            taken.push_back(t);
        }
    }
    for (int fd : fds)
        ::close(fd);
    return taken;
}

void ExpectEachInOrder(const std::vector<TTaken> &taken)
{
    for (size_t i = 0; i < taken.size(); ++i) {
        ASSERT_TRUE(taken[i].Ok) << i << ": " << taken[i].Message.toStdString();
        EXPECT_EQ(taken[i].First, qRgb(int(i + 1), int(i + 1), int(i + 1))) << i;
    }
}

} // namespace

// Replaced after its count of pictures: the queue's pictures all come back,
// in order, each its own. A helper worn out with the next picture already
// in it answers that one too: the first helper takes pictures 1 to 6, the
// second 7 to 12, and is then replaced, as the queue is left empty.
TEST(HelperHealth, AHelperIsReplacedAfterItsCountWithoutFailingOrReorderingAPicture)
{
    TDecoderPool pool(1);
    pool.SetHelperLimits(THelperLimits{5, 0, 1});
    ExpectEachInOrder(ThroughAQueue(pool, QStringLiteral("sbx-good"), 12));
    EXPECT_EQ(pool.HelpersStarted(), 2);
    EXPECT_TRUE(pool.HelperPids().empty());
    ExpectEachInOrder(ThroughAQueue(pool, QStringLiteral("sbx-good"), 3));
    EXPECT_EQ(pool.HelpersStarted(), 3);
}

// A decoder that loses 4 MB a picture: its helper is replaced once it has
// grown past the bound, and never holds much more than the bound.
TEST(HelperHealth, AHelperThatGrowsPastTheBoundIsReplaced)
{
    TDecoderPool pool(1);
    pool.SetHelperLimits(THelperLimits{0, 10 * MiB, 1});
    ExpectEachInOrder(ThroughAQueue(pool, QStringLiteral("sbx-leak"), 12));
    // Worn out after its third picture (12 MB beyond its start), with the
    // fourth already in it: four pictures a helper, or three where its own
    // first allocations come on top.
    EXPECT_GE(pool.HelpersStarted(), 3);
    EXPECT_LE(pool.HelpersStarted(), 6);
}

// The file on which MagickCore loses memory (scripts/lsan.supp), decoded
// many times: each load fails as it does in the program, the helper is
// replaced by the count, and the next picture still decodes.
TEST(HelperHealth, AHelperThatDecodedTheLeakingFileManyTimesIsReplaced)
{
    QFile leaking(FixturesDir() + QStringLiteral("/graphics/regressions/pcx-magick-read-info-leak.pcx"));
    ASSERT_TRUE(leaking.open(QIODevice::ReadOnly));
    const QByteArray bytes = leaking.readAll();
    TDecoderPool pool(1);
    pool.SetHelperLimits(THelperLimits{5, 0, 1});
    const std::vector<TTaken> taken = ThroughAQueue(pool, QStringLiteral("pcx"), 11, bytes);
    for (const TTaken &t : taken) {
        EXPECT_FALSE(t.Ok);
        EXPECT_EQ(t.Message.toStdString(), "Invalid PCX file: unexpected end-of-file.");
    }
    EXPECT_EQ(pool.HelpersStarted(), 2);
    QFile sound(SamplesDir() + QStringLiteral("/dessin.pcx"));
    ASSERT_TRUE(sound.open(QIODevice::ReadOnly));
    const std::vector<TTaken> next = ThroughAQueue(pool, QStringLiteral("pcx"), 1, sound.readAll());
    ASSERT_EQ(next.size(), size_t(1));
    EXPECT_TRUE(next[0].Ok) << next[0].Message.toStdString();
    EXPECT_EQ(pool.HelpersStarted(), 3);
}
