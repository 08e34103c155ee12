// The decoder helpers: the messages between the program and a helper, what
// ends a helper and what the program then does, pixels through the window,
// queues of pictures, helpers reused, and the helpers' own namespaces.
#include "platform/graphics/AreaReduce.h"
#include "platform/graphics/Graphics.h"
#include "platform/sandbox/DecoderPool.h"
#include "platform/sandbox/SandboxProtocol.h"
#include "platform/sandbox/SeccompPolicy.h"

#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <future>
#include <limits>
#include <thread>
#include <typeinfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Sandbox;

namespace {

// An open file of the given bytes, closed with the object.
class TOpenFile
{
public:
    TOpenFile(const QString &name, const QByteArray &bytes) : FName(name)
    {
        const QString path = FDir.filePath(QStringLiteral("f"));
        WriteBytes(path, bytes);
        FFd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    }
    ~TOpenFile() { ::close(FFd); }
    int Fd() const { return FFd; }
    const QString &Name() const { return FName; }

private:
    QTemporaryDir FDir;
    QString FName;
    int FFd = -1;
};

// Decodes a test decoder's file in pool: the picture, or the error's class
// and text.
struct TOutcome
{
    bool Ok = false;
    TDecoded Picture;
    std::string ErrorType;
    QString Message;
};

TOutcome DecodeIn(TDecoderPool &pool, const QString &name, const QByteArray &bytes = QByteArrayLiteral("\x10\x20"),
                  const TSlideFrame &slide = {})
{
    TOpenFile file(name, bytes);
    TOutcome o;
    try {
        o.Picture = pool.Decode(file.Fd(), bytes.size(), name, QSize(), TFaultStyle{TErrorClass::InvalidGraphic, false},
                                slide);
        o.Ok = true;
    } catch (const std::exception &e) {
        o.ErrorType = typeid(e).name();
        o.Message = MessageOf(e);
    }
    return o;
}

void ExpectGood(const TOutcome &o)
{
    ASSERT_TRUE(o.Ok) << o.ErrorType << ": " << o.Message.toStdString();
    EXPECT_EQ(o.Picture.Width, 2);
    EXPECT_EQ(o.Picture.Height, 1);
    EXPECT_EQ(o.Picture.Image.pixel(0, 0), qRgb(0x10, 0x10, 0x10));
    EXPECT_EQ(o.Picture.Image.pixel(1, 0), qRgb(0x20, 0x20, 0x20));
}

// Kills a helper and returns once it has ended (a zombie the pool has not
// reaped yet), or after 5 s.
void KillAndWaitForItsEnd(pid_t helper)
{
    ::kill(helper, SIGKILL);
    for (int i = 0; i < 500; ++i) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(helper));
        if (stat.open(QIODevice::ReadOnly) && stat.readAll().contains(") Z "))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void ExpectFault(const TOutcome &o, const QString &text)
{
    EXPECT_FALSE(o.Ok);
    EXPECT_EQ(o.ErrorType, typeid(EInvalidGraphic).name());
    EXPECT_EQ(o.Message.toStdString(), text.toStdString());
}

} // namespace

// --------------------------------------------------------------------------- protocol

TEST(SandboxProtocol, RequestsAndRepliesComeBackAsSent)
{
    const TRequest request{QStringLiteral("dossier/\xe9t\xe9.JPG") + QChar(0xDC80), 1234, QSize(159, 159), 77, 1, TSlideFrame()};
    const std::optional<TRequest> r = DecodeRequest(EncodeRequest(request));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Name, request.Name); // a lone surrogate (a byte that is not UTF-8) survives
    EXPECT_EQ(r->Size, 1234);
    EXPECT_EQ(r->ShownWithin, QSize(159, 159));
    EXPECT_EQ(r->Serial, 77u);
    EXPECT_EQ(r->WindowSlot, 1);
    EXPECT_FALSE(r->Slide.Valid());
    // A slot beyond the window is no request.
    TRequest beyond = request;
    beyond.WindowSlot = PixelWindowSlots;
    EXPECT_FALSE(DecodeRequest(EncodeRequest(beyond)));
    // The slide a picture is decoded for, and none that cannot be one.
    TRequest forSlide = request;
    forSlide.Slide = TSlideFrame{QSize(1024, 768), 1.5};
    const std::optional<TRequest> s = DecodeRequest(EncodeRequest(forSlide));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Slide, forSlide.Slide);
    for (const TSlideFrame none : {TSlideFrame{QSize(1024, 0), 1}, TSlideFrame{QSize(-5, 768), 1},
                                   TSlideFrame{QSize(1024, 768), 0}, TSlideFrame{QSize(1024, 768), -2},
                                   TSlideFrame{QSize(1024, 768), std::numeric_limits<double>::quiet_NaN()}}) {
        forSlide.Slide = none;
        const std::optional<TRequest> n = DecodeRequest(EncodeRequest(forSlide));
        ASSERT_TRUE(n);
        EXPECT_FALSE(n->Slide.Valid()) << none.Size.width() << "x" << none.Size.height() << " at " << none.Ratio;
    }
    for (const TSlideFrame beyondLimits : {TSlideFrame{QSize(1024, 768), MaxSlideRatio * 2},
                                           TSlideFrame{QSize(MaxSlideSide + 1, 768), 1}}) {
        forSlide.Slide = beyondLimits;
        EXPECT_FALSE(DecodeRequest(EncodeRequest(forSlide)))
            << beyondLimits.Size.width() << "x" << beyondLimits.Size.height() << " at " << beyondLimits.Ratio;
    }

    TReply error;
    error.ErrorClass = TErrorClass::JPEG;
    error.Message = QStringLiteral("Erreur JPEG #42");
    const std::optional<TReply> e = DecodeReply(EncodeReply(error));
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->Ok);
    EXPECT_EQ(e->ErrorClass, TErrorClass::JPEG);
    EXPECT_EQ(e->Message, error.Message);

    TReply windowed;
    windowed.Ok = true;
    windowed.Width = windowed.ImageWidth = 160;
    windowed.Height = windowed.ImageHeight = 120;
    windowed.Format = QImage::Format_RGB32;
    windowed.BytesPerLine = 640;
    windowed.InWindow = true;
    const std::optional<TReply> w = DecodeReply(EncodeReply(windowed));
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->InWindow);
    windowed.InWindow = false;
    EXPECT_FALSE(DecodeReply(EncodeReply(windowed))->InWindow);

    // A picture reduced for a slide: 24 bits a pixel, rows of 4-byte multiples.
    TReply reduced = windowed;
    reduced.ImageWidth = 101;
    reduced.Format = QImage::Format_RGB888;
    reduced.BytesPerLine = 304;
    const std::optional<TReply> d = DecodeReply(EncodeReply(reduced));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Format, QImage::Format_RGB888);
    EXPECT_EQ(PixelBytes(*d), 304 * 120);
}

// A helper's reply is not trusted: every inconsistency is refused.
TEST(SandboxProtocol, MalformedRepliesAreRefused)
{
    TReply good;
    good.Ok = true;
    good.Width = 400;
    good.Height = 300;
    good.ImageWidth = 50;
    good.ImageHeight = 38;
    good.Format = QImage::Format_RGB32;
    good.BytesPerLine = 200;
    ASSERT_TRUE(DecodeReply(EncodeReply(good)));

    const std::vector<std::pair<const char *, std::function<void(TReply &)>>> cases = {
        {"negative width", [](TReply &r) { r.Width = -1; }},
        {"beyond the decoders' limit", [](TReply &r) { r.Width = r.Height = 1 << 30; r.ImageWidth = r.ImageHeight = 1; }},
        {"pixels wider than the picture", [](TReply &r) { r.ImageWidth = 401; r.BytesPerLine = 1604; }},
        {"pixels taller than the picture", [](TReply &r) { r.ImageHeight = 301; }},
        {"rows too short", [](TReply &r) { r.BytesPerLine = 199; }},
        {"rows not aligned", [](TReply &r) { r.BytesPerLine = 202; }},
        {"rows far too long", [](TReply &r) { r.BytesPerLine = 1 << 20; }},
        {"8-bit format", [](TReply &r) { r.Format = QImage::Format_Indexed8; }},
        {"24-bit rows too short", [](TReply &r) { r.Format = QImage::Format_RGB888; r.BytesPerLine = 148; }},
        {"24-bit rows far too long", [](TReply &r) { r.Format = QImage::Format_RGB888; r.BytesPerLine = 216 + 64; }},
        {"16-bit format", [](TReply &r) { r.Format = QImage::Format_RGB16; }},
        {"no height", [](TReply &r) { r.ImageHeight = 0; }},
        {"in the window, larger than it", [](TReply &r) {
             r.Width = r.ImageWidth = 4096;
             r.Height = r.ImageHeight = int(PixelSlotBytes / (4096 * 4)) + 1;
             r.BytesPerLine = 4096 * 4;
             r.InWindow = true;
         }},
        {"in the window, no pixels", [](TReply &r) { r.ImageWidth = r.ImageHeight = 0; r.BytesPerLine = 0; r.InWindow = true; }},
        {"an error in the window", [](TReply &r) { r.Ok = false; r.InWindow = true; }},
    };
    for (const auto &[what, change] : cases) {
        TReply r = good;
        change(r);
        EXPECT_FALSE(DecodeReply(EncodeReply(r))) << what;
    }

    QByteArray bytes = EncodeReply(good);
    EXPECT_FALSE(DecodeReply(bytes.left(bytes.size() - 1))) << "cut short";
    EXPECT_FALSE(DecodeReply(bytes + 'x')) << "trailing byte";
    bytes[0] = 'X';
    EXPECT_FALSE(DecodeReply(bytes)) << "wrong magic";

    TReply error;
    error.ErrorClass = TErrorClass(99);
    EXPECT_FALSE(DecodeReply(EncodeReply(error))) << "unknown error class";
}

TEST(SandboxProtocol, ErrorsAreRaisedAsTheClassTheDecoderRaised)
{
    const auto roundTrip = [](const std::exception &e) -> std::string {
        try {
            Raise(ClassOf(e), MessageOf(e));
        } catch (const std::exception &raised) {
            EXPECT_EQ(MessageOf(raised), MessageOf(e));
            return typeid(raised).name();
        }
        return {};
    };
    EXPECT_EQ(roundTrip(EJPEG(QStringLiteral("Erreur JPEG #3"))), typeid(EJPEG).name());
    EXPECT_EQ(roundTrip(EGIFException(QStringLiteral("Invalid GIF signature"))), typeid(EGIFException).name());
    EXPECT_EQ(roundTrip(EPNGError(QStringLiteral("CRC error"))), typeid(EPNGError).name());
    EXPECT_EQ(roundTrip(EFOpenError(QStringLiteral("x"))), typeid(EFOpenError).name());
    EXPECT_EQ(roundTrip(EInvalidGraphic(QStringLiteral("Image bitmap incorrecte"))), typeid(EInvalidGraphic).name());
    EXPECT_EQ(roundTrip(Exception(QStringLiteral("x"))), typeid(Exception).name());
    EXPECT_EQ(roundTrip(std::bad_alloc()), typeid(std::bad_alloc).name());
}

// --------------------------------------------------------------------------- faults

// Each forbidden action ends the helper at once; the file fails with the
// decoder's error class, and the next file decodes in a fresh helper.
TEST(SandboxHelper, ForbiddenActionsEndTheHelper)
{
    TDecoderPool pool(1);
    ExpectGood(DecodeIn(pool, QStringLiteral("first.sbx-good")));
    const QString forbidden = FaultText(TFault::Forbidden, 0, false);
    for (const char *action : {"open", "openat", "socket", "connect", "exec", "write", "writesocket", "fork",
                               "ptrace", "kill", "exec-memory"}) {
        SCOPED_TRACE(action);
        const std::vector<pid_t> before = pool.HelperPids();
        ASSERT_EQ(before.size(), 1u);
        const TOutcome o = DecodeIn(pool, QStringLiteral("x.sbx-") + QLatin1String(action));
        if (SanitizerBuild() && o.Message == QLatin1String("refused")) {
            // Opening answers an error there: nothing was opened, the helper goes on.
            EXPECT_TRUE(std::strncmp(action, "open", 4) == 0);
            ExpectGood(DecodeIn(pool, QStringLiteral("next.sbx-good")));
            continue;
        }
        ExpectFault(o, forbidden);
        EXPECT_TRUE(pool.HelperPids().empty());
        ExpectGood(DecodeIn(pool, QStringLiteral("next.sbx-good")));
        ASSERT_EQ(pool.HelperPids().size(), 1u);
        EXPECT_NE(pool.HelperPids().front(), before.front());
    }
}

TEST(SandboxHelper, CrashesAndOtherEndsFailTheFileOnly)
{
    TDecoderPool pool(1);
    struct Case
    {
        const char *Name;
        QString Text;
    };
    // (Under the sanitizers a crash ends in their report and an abort.)
    const int segv = SanitizerBuild() ? SIGABRT : SIGSEGV;
    for (const Case &c : {Case{"x.sbx-crash", FaultText(TFault::Crashed, segv, false)},
                          Case{"x.sbx-abort", FaultText(TFault::Crashed, SIGABRT, false)},
                          Case{"x.sbx-stale", FaultText(TFault::Malformed, 0, false)}}) {
        SCOPED_TRACE(c.Name);
        ExpectFault(DecodeIn(pool, QString::fromLatin1(c.Name)), c.Text);
        ExpectGood(DecodeIn(pool, QStringLiteral("next.sbx-good")));
    }
    // Threads are allowed (Qt converts large pictures on several).
    ExpectGood(DecodeIn(pool, QStringLiteral("x.sbx-thread")));
}

TEST(SandboxHelper, HangingHelperIsStoppedAtTheTimeLimit)
{
    TDecoderPool pool(1);
    pool.SetTimeLimit(std::chrono::seconds(1)); // far above a good decode, even on a loaded machine
    ExpectGood(DecodeIn(pool, QStringLiteral("first.sbx-good")));
    const pid_t hung = pool.HelperPids().front();
    ExpectFault(DecodeIn(pool, QStringLiteral("x.sbx-hang")), FaultText(TFault::TimedOut, 0, false));
    EXPECT_NE(::kill(hung, 0), 0) << "the hung helper is gone";
    ExpectGood(DecodeIn(pool, QStringLiteral("next.sbx-good")));
}

TEST(SandboxHelper, HelperKilledFromOutsideDuringADecode)
{
    TDecoderPool pool(1);
    ExpectGood(DecodeIn(pool, QStringLiteral("first.sbx-good")));
    const pid_t helper = pool.HelperPids().front();
    std::future<TOutcome> hanging = std::async(std::launch::async, [&] { return DecodeIn(pool, QStringLiteral("x.sbx-hang")); });
    // The request has arrived once the helper sleeps in the decoder.
    for (int i = 0; i < 500; ++i) {
        QFile stat(QStringLiteral("/proc/%1/wchan").arg(helper));
        if (stat.open(QIODevice::ReadOnly) && stat.readAll().contains("nanosleep"))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(helper, SIGKILL);
    ExpectFault(hanging.get(), FaultText(TFault::Crashed, SIGKILL, false));
    ExpectGood(DecodeIn(pool, QStringLiteral("next.sbx-good")));

    // Killed while idle: the next file does not pay for it. (Once it has
    // ended: a helper that is still going down takes the request with it.)
    KillAndWaitForItsEnd(pool.HelperPids().front());
    ExpectGood(DecodeIn(pool, QStringLiteral("after-idle.sbx-good")));
}

TEST(SandboxHelper, MemoryBeyondTheLimitFailsLikeInProcessAndReplacesTheHelper)
{
    if (SanitizerBuild())
        GTEST_SKIP() << "no address space limit under the sanitizers (their shadow memory needs terabytes)";
    TDecoderPool pool(1);
    const TOutcome o = DecodeIn(pool, QStringLiteral("x.sbx-hog"));
    EXPECT_FALSE(o.Ok);
    EXPECT_EQ(o.ErrorType, typeid(std::bad_alloc).name());
    ExpectGood(DecodeIn(pool, QStringLiteral("next.sbx-good")));
    EXPECT_EQ(pool.HelpersStarted(), 2);
}

// Pictures that fit the helper's pixel window come through it, larger ones
// in a memfd of their own, one after the other from the same helper, each
// whole and right.
// Pictures of a slide's size, smaller and larger ones, and one beyond a slot
// of the window (sent in a memfd of its own), one after another through the
// same slot: each comes back with its own pixels, never with those a kept
// page held from the one before.
TEST(SandboxHelper, PixelsThroughTheWindowAndBeyondIt)
{
    TDecoderPool pool(1);
    ExpectGood(DecodeIn(pool, QStringLiteral("first.sbx-good")));
    EXPECT_TRUE(pool.LastHello().PixelWindow);
    const QSize sizes[] = {{2000, 1500}, {600, 500}, {2000, 1500}, {1024, 2000}, {4200, 4000}, {2000, 1500}, {3, 2}};
    static_assert(4200LL * 4000 * 4 > PixelSlotBytes && 2000LL * 1500 * 4 < PixelSlotBytes);
    int round = 0;
    for (const QSize size : sizes) {
        ExpectGood(DecodeIn(pool, QStringLiteral("small.sbx-good")));
        const char first = char(0x40 + round++);
        const char header[] = {first, char(size.width() >> 8), char(size.width()), char(size.height() >> 8),
                               char(size.height())};
        const QByteArray bytes(header, sizeof header);
        const TOutcome big = DecodeIn(pool, QStringLiteral("big.sbx-big"), bytes);
        ASSERT_TRUE(big.Ok) << big.ErrorType << ": " << big.Message.toStdString();
        ASSERT_EQ(big.Picture.Image.size(), size);
        const int w = size.width() - 1, h = size.height() - 1;
        for (const QPoint p : {QPoint(0, 0), QPoint(w, 0), QPoint(w / 2, h / 2), QPoint(0, h), QPoint(w, h)})
            EXPECT_EQ(big.Picture.Image.pixel(p), qRgb(uchar(first), p.x() & 0xff, p.y() & 0xff))
                << size.width() << "x" << size.height() << " at " << p.x() << "," << p.y();
    }
    EXPECT_EQ(pool.HelpersStarted(), 1);
}

// For a slide, the helper hands out the picture reduced to the slide's
// rectangle as the program would reduce it, and the whole picture where the
// slide does not area-reduce it; a helper that fails fails the file as ever.
TEST(SandboxHelper, APictureForASlideComesOutReducedToItsRectangle)
{
    TDecoderPool pool(1);
    const auto bigFile = [](QSize size) {
        const char header[] = {char(0x55), char(size.width() >> 8), char(size.width()), char(size.height() >> 8),
                               char(size.height())};
        return QByteArray(header, sizeof header);
    };
    struct Row { QSize picture; TSlideFrame slide; QSize sent; };
    const Row rows[] = {
        {{4000, 3000}, {QSize(1024, 768), 2}, {2048, 1536}},
        {{2001, 1499}, {QSize(1024, 768), 1}, {1024, 767}},
        {{999, 777}, {QSize(200, 150), 1.5}, {289, 225}},
        {{4000, 3000}, TSlideFrame(), {4000, 3000}},     // no slide
        {{300, 200}, {QSize(200, 150), 2}, {300, 200}},  // smaller than its rectangle
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.picture.width() << "x" << r.picture.height() << " for a slide of "
                                        << r.slide.Size.width() << "x" << r.slide.Size.height() << " at "
                                        << r.slide.Ratio);
        const TOutcome o = DecodeIn(pool, QStringLiteral("p.sbx-big"), bigFile(r.picture), r.slide);
        ASSERT_TRUE(o.Ok) << o.ErrorType << ": " << o.Message.toStdString();
        EXPECT_EQ(QSize(o.Picture.Width, o.Picture.Height), r.picture);
        ASSERT_EQ(o.Picture.Image.size(), r.sent);
        QImage whole(r.picture, QImage::Format_RGB32);
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x)
                whole.setPixel(x, y, qRgb(0x55, x & 0xff, y & 0xff));
        EXPECT_EQ(o.Picture.Image, r.sent == r.picture ? whole : AreaReduce(whole, r.sent));
    }
    const TSlideFrame slide{QSize(1024, 768), 2};
    const int segv = SanitizerBuild() ? SIGABRT : SIGSEGV;
    ExpectFault(DecodeIn(pool, QStringLiteral("x.sbx-crash"), QByteArrayLiteral("\x10\x20"), slide),
                FaultText(TFault::Crashed, segv, false));
    ExpectGood(DecodeIn(pool, QStringLiteral("next.sbx-good"), QByteArrayLiteral("\x10\x20"), slide));
}

namespace {

// A picture sent through a queue, and what came back for it.
struct TQueued
{
    std::unique_ptr<TOpenFile> File;
    QByteArray Bytes;
};

TQueued Queued(const QString &name, const QByteArray &bytes)
{
    return {std::make_unique<TOpenFile>(name, bytes), bytes};
}

bool SendTo(TDecoderPool::TQueue &queue, const TQueued &q)
{
    return queue.Send(q.File->Fd(), q.Bytes.size(), q.File->Name(), QSize());
}

TOutcome TakeFrom(TDecoderPool::TQueue &queue)
{
    TOutcome o;
    try {
        o.Picture = queue.Take(TFaultStyle{TErrorClass::InvalidGraphic, false});
        o.Ok = true;
    } catch (const std::exception &e) {
        o.ErrorType = typeid(e).name();
        o.Message = MessageOf(e);
    }
    return o;
}

// The 2 x 1 picture of the test decoder for those two bytes.
void ExpectPixels(const TOutcome &o, uchar first, uchar second)
{
    ASSERT_TRUE(o.Ok) << o.ErrorType << ": " << o.Message.toStdString();
    ASSERT_EQ(o.Picture.Image.size(), QSize(2, 1));
    EXPECT_EQ(o.Picture.Image.pixel(0, 0), qRgb(first, first, first));
    EXPECT_EQ(o.Picture.Image.pixel(1, 0), qRgb(second, second, second));
}

} // namespace

// A queue holds two pictures at most, each decoded into its own slot of the
// window (or beyond it), and gives each back in the order sent, its own
// pixels or its own error, while the next one is already on its way.
TEST(SandboxHelper, QueuedPicturesComeBackInOrderEachWithItsOwnPixels)
{
    TDecoderPool pool(1);
    TDecoderPool::TQueue queue(pool);
    std::vector<TQueued> files;
    for (int i = 0; i < 6; ++i)
        files.push_back(Queued(QStringLiteral("p%1.sbx-good").arg(i), QByteArray(1, char(0x10 * i + 1)) + char(0x10 * i + 2)));
    files.push_back(Queued(QStringLiteral("big.sbx-big"), QByteArray(2, char(0x41))));
    files.push_back(Queued(QStringLiteral("short.sbx-good"), QByteArray(1, '\x01'))); // the decoder's error
    files.push_back(Queued(QStringLiteral("last.sbx-good"), QByteArrayLiteral("\x71\x72")));

    ASSERT_TRUE(SendTo(queue, files[0]));
    ASSERT_TRUE(SendTo(queue, files[1]));
    EXPECT_FALSE(SendTo(queue, files[2])); // full
    EXPECT_EQ(queue.Count(), 2);
    size_t sent = 2;
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i);
        const TOutcome o = TakeFrom(queue);
        // Sent while the one before it is still in the queue.
        if (sent < files.size()) {
            ASSERT_TRUE(SendTo(queue, files[sent++]));
        }
        if (i < 6) {
            ExpectPixels(o, uchar(0x10 * i + 1), uchar(0x10 * i + 2));
        } else if (i == 6) {
            ASSERT_TRUE(o.Ok);
            EXPECT_EQ(o.Picture.Image.size(), QSize(600, 500));
            EXPECT_EQ(o.Picture.Image.pixel(599, 499), qRgb(0x41, 599 & 0xff, 499 & 0xff));
        } else if (i == 7) {
            EXPECT_FALSE(o.Ok);
            EXPECT_EQ(o.Message.toStdString(), "short file");
        } else {
            ExpectPixels(o, 0x71, 0x72);
        }
    }
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_EQ(pool.HelpersStarted(), 1);
}

// A helper that fails a queued picture fails that picture alone: the one
// sent behind it goes to the helper that replaces it. A queue given up with
// pictures in it leaves the helper ready for the next decode.
TEST(SandboxHelper, AFailureInAQueueFailsThatPictureOnly)
{
    TDecoderPool pool(1);
    const TQueued crash = Queued(QStringLiteral("x.sbx-crash"), QByteArrayLiteral("\x10\x20"));
    const TQueued good = Queued(QStringLiteral("y.sbx-good"), QByteArrayLiteral("\x33\x44"));
    {
        TDecoderPool::TQueue queue(pool);
        ASSERT_TRUE(SendTo(queue, crash));
        ASSERT_TRUE(SendTo(queue, good));
        const TOutcome failed = TakeFrom(queue);
        EXPECT_FALSE(failed.Ok);
        EXPECT_EQ(failed.ErrorType, typeid(EInvalidGraphic).name());
        EXPECT_TRUE(failed.Message.startsWith(QStringLiteral("Unreadable picture: the decoder crashed")))
            << failed.Message.toStdString();
        ExpectPixels(TakeFrom(queue), 0x33, 0x44);
    }
    EXPECT_EQ(pool.HelpersStarted(), 2);
    {
        TDecoderPool::TQueue queue(pool);
        ASSERT_TRUE(SendTo(queue, good));
        ASSERT_TRUE(SendTo(queue, good));
    }
    ExpectGood(DecodeIn(pool, QStringLiteral("z.sbx-good")));
    EXPECT_EQ(pool.HelpersStarted(), 2);
}

// A helper killed from outside while a queue holds a picture it had: the
// picture sent next finds it ended, and its successor gets both, in order.
TEST(SandboxHelper, AHelperKilledWhileAQueueHoldsAPictureIsReplacedForIt)
{
    TDecoderPool pool(1);
    const TQueued first = Queued(QStringLiteral("a.sbx-good"), QByteArrayLiteral("\x51\x52"));
    const TQueued second = Queued(QStringLiteral("b.sbx-good"), QByteArrayLiteral("\x61\x62"));
    TDecoderPool::TQueue queue(pool);
    ASSERT_TRUE(SendTo(queue, first));
    KillAndWaitForItsEnd(pool.HelperPids().front());
    ASSERT_TRUE(SendTo(queue, second));
    ExpectPixels(TakeFrom(queue), 0x51, 0x52);
    ExpectPixels(TakeFrom(queue), 0x61, 0x62);
    EXPECT_EQ(pool.HelpersStarted(), 2);
}

// As many helpers as decoding threads, started once and then reused.
TEST(SandboxHelper, HelpersAreReused)
{
    TDecoderPool pool(3);
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i)
                ExpectGood(DecodeIn(pool, QStringLiteral("x.sbx-good")));
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_LE(pool.HelpersStarted(), 3);
    EXPECT_EQ(pool.HelperPids().size(), size_t(pool.HelpersStarted()));
}

TEST(SandboxHelper, OwnNamespacesWhereTheKernelAllowsThem)
{
    TDecoderPool pool(1);
    ExpectGood(DecodeIn(pool, QStringLiteral("x.sbx-good")));
    const THello hello = pool.LastHello();
    const pid_t helper = pool.HelperPids().front();
    const auto ns = [](const QString &pid, const char *kind) {
        char target[256];
        const QByteArray link = QStringLiteral("/proc/%1/ns/%2").arg(pid, QLatin1String(kind)).toLocal8Bit();
        const ssize_t n = ::readlink(link.constData(), target, sizeof target);
        return n > 0 ? QString::fromLatin1(target, int(n)) : QString(); // "net:[4026531840]"
    };
    const QString self = QStringLiteral("self"), child = QString::number(helper);
    // (The helper's links cannot be read from everywhere: then what it says is taken.)
    for (const auto &[kind, got] : {std::pair{"net", hello.NetworkNamespace}, std::pair{"mnt", hello.MountNamespace},
                                    std::pair{"user", hello.UserNamespace}}) {
        if (!ns(child, kind).isEmpty()) {
            EXPECT_EQ(ns(self, kind) != ns(child, kind), got) << kind;
        }
    }
    if (hello.EmptyRoot) {
        EXPECT_TRUE(hello.MountNamespace);
    }
    EXPECT_EQ(hello.MemoryLimit, !SanitizerBuild());
    std::printf("helper: user namespace %d, network namespace %d, mount namespace %d, empty root %d\n",
                hello.UserNamespace, hello.NetworkNamespace, hello.MountNamespace, hello.EmptyRoot);
}
