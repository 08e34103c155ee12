// The helpers themselves (their start, stop, socket and pixel window) are
// HelperProcess.h's; this is the pool that shares them among the program's
// decoding threads.
#include "platform/sandbox/DecoderPool.h"

#include "platform/graphics/Graphics.h"
#include "platform/sandbox/DecoderHelper.h"
#include "platform/sandbox/SandboxSocket.h"

#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <new>

#include <sys/mman.h>

extern char **environ;

namespace Sandbox {

QString FaultText(TFault fault, int signal, bool french)
{
    if (french) {
        QString why;
        switch (fault) {
        case TFault::Crashed: why = QStringLiteral("le décodeur s'est arrêté sur une erreur (signal %1)").arg(signal); break;
        case TFault::Forbidden: why = QStringLiteral("le décodeur a tenté une opération interdite"); break;
        case TFault::TimedOut: why = QStringLiteral("pas de réponse du décodeur en %1 s").arg(DecodeTimeLimit.count() / 1000); break;
        case TFault::Ended: why = QStringLiteral("le décodeur s'est terminé en cours de route"); break;
        case TFault::Malformed: why = QStringLiteral("réponse du décodeur incorrecte"); break;
        case TFault::NotStarted: why = QStringLiteral("le décodeur n'a pas pu démarrer"); break;
        }
        return QStringLiteral("Image illisible : %1").arg(why);
    }
    QString why;
    switch (fault) {
    case TFault::Crashed: why = QStringLiteral("the decoder crashed (signal %1)").arg(signal); break;
    case TFault::Forbidden: why = QStringLiteral("the decoder attempted a forbidden operation"); break;
    case TFault::TimedOut: why = QStringLiteral("no answer from the decoder within %1 s").arg(DecodeTimeLimit.count() / 1000); break;
    case TFault::Ended: why = QStringLiteral("the decoder ended unexpectedly"); break;
    case TFault::Malformed: why = QStringLiteral("malformed answer from the decoder"); break;
    case TFault::NotStarted: why = QStringLiteral("the decoder could not be started"); break;
    }
    return QStringLiteral("Unreadable picture: %1.").arg(why);
}

TFaultStyle FaultStyleFor(const QString &fileName)
{
    const std::unique_ptr<TGraphic> decoder = TPicture::DecoderFor(fileName);
    const TGraphic::TErrors errors = decoder ? decoder->Errors() : TGraphic::TErrors();
    switch (errors.Class) {
    case TGraphic::TErrors::JPEG:
        return {TErrorClass::JPEG, errors.French};
    case TGraphic::TErrors::GIF:
        return {TErrorClass::GIF, errors.French};
    case TGraphic::TErrors::PNG:
        return {TErrorClass::PNG, errors.French};
    case TGraphic::TErrors::InvalidGraphic:
        break;
    }
    return {TErrorClass::InvalidGraphic, errors.French};
}

TDecoderPool &TDecoderPool::Instance()
{
    static TDecoderPool pool(std::max(1, QThread::idealThreadCount()) * HelperLoadsPerCore);
    return pool;
}

TDecoderPool::TDecoderPool(int helpers)
{
    // The helpers' environment: the program's as it is now, with one thread
    // for MagickCore's OpenMP loops, as its loads have in the program
    // (ThreadResource 1), and those threads asleep rather than spinning
    // between loops. Copied here, on the thread that makes the pool, because
    // helpers are started on threads of their own, where reading environ
    // while the program changes a variable would read freed memory.
    static const char *const own[] = {"OMP_NUM_THREADS=1", "OMP_WAIT_POLICY=PASSIVE", "MAGICK_THREAD_LIMIT=1"};
    for (char **e = environ; e && *e; ++e) {
        bool replaced = false;
        for (const char *o : own)
            replaced = replaced || std::strncmp(*e, o, size_t(std::strchr(o, '=') - o + 1)) == 0;
        // A slot in the ledger is each helper's own (Start).
        replaced = replaced || std::strncmp(*e, HelperSlotVariable, sizeof HelperSlotVariable - 1) == 0;
        if (!replaced)
            FEnvironment.emplace_back(*e);
    }
    for (const char *o : own)
        FEnvironment.emplace_back(o);
    FHelpers.reserve(size_t(std::max(1, helpers)));
    for (int i = 0; i < std::max(1, helpers); ++i) {
        FHelpers.push_back(std::make_unique<Helper>());
        FHelpers.back()->Slot = i < PixelLedgerSlots ? i : -1;
    }
    // Helpers are started without it when it cannot be made.
    FLedgerFd = SealedMemfd("vortane-ledger", qint64(sizeof(TPixelLedger)));
    if (FLedgerFd >= 0) {
        void *p = ::mmap(nullptr, sizeof(TPixelLedger), PROT_READ | PROT_WRITE, MAP_SHARED, FLedgerFd, 0);
        if (p == MAP_FAILED)
            CloseFd(FLedgerFd);
        else
            FLedger = new (p) TPixelLedger(DefaultPixelBudget());
    }
}

TDecoderPool::~TDecoderPool()
{
    WaitForStarts();
    std::lock_guard guard(FLock);
    for (auto &h : FHelpers)
        if (!h->Busy && h->Pid > 0) {
            int signal = 0;
            Stop(*h, signal);
        }
    // The helpers map it themselves: a helper still running keeps its own.
    if (FLedger) {
        FLedger->~TPixelLedger();
        ::munmap(FLedger, sizeof(TPixelLedger));
    }
    CloseFd(FLedgerFd);
}

void TDecoderPool::StartAll()
{
    std::vector<Helper *> idle;
    {
        std::lock_guard guard(FLock);
        for (auto &h : FHelpers)
            if (!h->Busy && h->Pid < 0) {
                h->Busy = true;
                idle.push_back(h.get());
            }
    }
    if (idle.empty())
        return;
    WaitForStarts(); // the threads of earlier starts, long done
    std::lock_guard starters(FStartersLock);
    for (Helper *h : idle)
        FStarters.emplace_back([this, h] {
            TFault fault;
            int signal = 0;
            Start(*h, fault, signal); // a failure is met again by the decode that needs it
            Release(h);
        });
}

void TDecoderPool::WaitForStarts()
{
    std::vector<std::thread> starters;
    {
        std::lock_guard guard(FStartersLock);
        starters.swap(FStarters);
    }
    for (std::thread &t : starters)
        t.join();
}

void TDecoderPool::SetTimeLimit(std::chrono::milliseconds limit)
{
    std::lock_guard guard(FLock);
    FTimeLimit = limit;
}

void TDecoderPool::SetPixelBudget(qint64 bytes)
{
    if (FLedger)
        FLedger->Budget.store(bytes);
}

void TDecoderPool::SetHelperLimits(const THelperLimits &limits)
{
    std::lock_guard guard(FLock);
    FLimits = limits;
}

void TDecoderPool::CountPicture(Helper &helper)
{
    THelperLimits limits;
    {
        std::lock_guard guard(FLock);
        limits = FLimits;
    }
    ++helper.Decoded;
    const qint64 now = MemoryCheckDue(helper.Decoded, limits) ? PrivateResidentBytes(helper.Pid) : -1;
    helper.WornOut = helper.WornOut || IsWornOut(helper.Decoded, helper.StartBytes, now, limits);
}

std::vector<pid_t> TDecoderPool::HelperPids() const
{
    std::lock_guard guard(FLock);
    std::vector<pid_t> pids;
    for (const auto &h : FHelpers)
        if (h->Pid > 0)
            pids.push_back(h->Pid);
    return pids;
}

int TDecoderPool::HelpersStarted() const
{
    std::lock_guard guard(FLock);
    return FStarted;
}

THello TDecoderPool::LastHello() const
{
    std::lock_guard guard(FLock);
    return FHello;
}

TDecoderPool::Helper *TDecoderPool::Acquire()
{
    std::unique_lock guard(FLock);
    for (;;) {
        // A running helper first, then a slot to start one in.
        Helper *idle = nullptr;
        for (auto &h : FHelpers)
            if (!h->Busy && (!idle || (idle->Pid < 0 && h->Pid > 0)))
                idle = h.get();
        if (idle) {
            idle->Busy = true;
            return idle;
        }
        FFree.wait(guard);
    }
}

void TDecoderPool::Release(Helper *helper)
{
    {
        std::lock_guard guard(FLock);
        helper->Busy = false;
    }
    FFree.notify_one();
}

void TDecoderPool::Stop(Helper &helper, int &signal)
{
    StopHelper(helper, signal);
    // Whatever it held, however it ended.
    if (FLedger)
        FLedger->Release(helper.Slot);
}

bool TDecoderPool::Start(Helper &helper, TFault &fault, int &signal)
{
    fault = TFault::NotStarted;
    signal = 0;
    if (!SpawnHelper(helper, FEnvironment, FLedgerFd, helper.Slot))
        return false;
    std::chrono::milliseconds limit;
    {
        std::lock_guard guard(FLock);
        limit = FTimeLimit;
        ++FStarted;
    }
    bool timedOut = false;
    TPacket hello = ReceiveFrom(helper, std::max(limit, DecodeTimeLimit), timedOut);
    CloseFd(hello.Fd);
    const std::optional<THello> h = hello.Ok ? DecodeHello(hello.Bytes) : std::nullopt;
    if (!h) {
        Stop(helper, signal);
        return false;
    }
    helper.Decoded = 0;
    helper.WornOut = false;
    helper.StartBytes = PrivateResidentBytes(helper.Pid);
    std::lock_guard guard(FLock);
    FHello = *h;
    return true;
}

std::chrono::milliseconds TDecoderPool::TimeLimit() const
{
    std::lock_guard guard(FLock);
    return FTimeLimit;
}

TDecoded TDecoderPool::ReceiveReply(Helper &helper, quint64 serial, int slot, TFaultStyle style)
{
    int signal = 0;
    const auto fail = [&](TFault f) -> TDecoded {
        Stop(helper, signal);
        if (f == TFault::Ended && signal != 0)
            f = signal == SIGSYS ? TFault::Forbidden : TFault::Crashed;
        Raise(style.ErrorClass, FaultText(f, signal, style.French));
    };

    bool timedOut = false;
    TPacket packet = ReceiveFrom(helper, TimeLimit(), timedOut);
    if (!packet.Ok)
        return fail(timedOut ? TFault::TimedOut : TFault::Ended);
    const std::optional<TReply> reply = DecodeReply(packet.Bytes);
    if (!reply || reply->Serial != serial) {
        CloseFd(packet.Fd);
        return fail(TFault::Malformed);
    }
    CountPicture(helper);
    if (!reply->Ok) {
        CloseFd(packet.Fd);
        if (reply->ErrorClass == TErrorClass::BadAlloc) // the helper ends after it
            Stop(helper, signal);
        Raise(reply->ErrorClass, reply->Message);
    }

    TDecoded decoded;
    decoded.Width = reply->Width;
    decoded.Height = reply->Height;
    if (reply->ImageWidth > 0 && reply->InWindow) {
        // Checked by DecodeReply to fit a slot.
        if (packet.Fd >= 0 || helper.Window < 0) {
            CloseFd(packet.Fd);
            return fail(TFault::Malformed);
        }
        decoded.Image = ReadRows(*reply, helper.Window, qint64(slot) * PixelSlotBytes);
        if (decoded.Image.isNull())
            return fail(TFault::Malformed);
    } else if (reply->ImageWidth > 0) {
        if (packet.Fd < 0)
            return fail(TFault::Malformed);
        decoded.Image = ReadPixels(*reply, packet.Fd);
        CloseFd(packet.Fd);
        if (decoded.Image.isNull())
            return fail(TFault::Malformed);
    } else if (packet.Fd >= 0) {
        CloseFd(packet.Fd);
        return fail(TFault::Malformed);
    }
    return decoded;
}

// --------------------------------------------------------------------------- TQueue

TDecoderPool::TQueue::TQueue(TDecoderPool &pool)
    : FPool(pool)
{
}

TDecoderPool::TQueue::~TQueue()
{
    while (!FSent.empty()) {
        try {
            Take(TFaultStyle());
        } catch (...) {
        }
    }
    ReleaseWhenEmpty();
}

bool TDecoderPool::TQueue::SendAgain(TFault &fault, int &signal)
{
    // From the first picture the helper as it runs now has not had, in
    // order. A helper found ended on the way (killed from outside) is
    // replaced once, and the new one gets them all again, in order too.
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool ended = false;
        for (TSent &sent : FSent) {
            if (FHelper->Pid > 0 && sent.Started == FHelper->Starts)
                continue;
            if (FHelper->Pid < 0 && !FPool.Start(*FHelper, fault, signal))
                return false;
            sent.Serial = ++FPool.FSerial;
            const TRequest request{sent.Name, sent.Size, sent.ShownWithin, sent.Serial, sent.Slot, sent.Slide};
            if (!SendPacket(FHelper->Socket, EncodeRequest(request), sent.Fd)) {
                FPool.Stop(*FHelper, signal);
                ended = true;
                break;
            }
            sent.Started = FHelper->Starts;
        }
        if (!ended)
            return true;
    }
    fault = TFault::NotStarted;
    return false;
}

bool TDecoderPool::TQueue::Send(int fd, qint64 size, const QString &name, QSize shownWithin, const TSlideFrame &slide)
{
    if (int(FSent.size()) >= PixelWindowSlots)
        return false;
    if (!FHelper)
        FHelper = FPool.Acquire();
    // The slot the oldest picture in the queue does not use.
    static_assert(PixelWindowSlots == 2);
    const int slot = FSent.empty() ? 0 : 1 - FSent.front().Slot;
    FSent.push_back(TSent{fd, size, name, shownWithin, slide, slot, 0, 0}); // sent to no helper yet
    if (FHelper->WornOut && FHelper->Pid > 0) {
        // Nothing more for a worn-out helper: once it has answered what it
        // has, it is replaced, and its successor gets this picture (Take).
        if (FSent.size() > 1)
            return true;
        int ended = 0;
        FPool.Stop(*FHelper, ended);
    }
    TFault fault = TFault::NotStarted;
    int signal = 0;
    if (!SendAgain(fault, signal)) {
        FSent.pop_back();
        ReleaseWhenEmpty();
        return false;
    }
    return true;
}

TDecoded TDecoderPool::TQueue::Take(TFaultStyle style)
{
    struct Done
    {
        TQueue *Queue;
        ~Done() { Queue->ReleaseWhenEmpty(); }
    } done{this};
    // Sent to a helper that has failed since: sent again to its successor,
    // with those behind it.
    if (FHelper->Pid < 0 || FSent.front().Started != FHelper->Starts) {
        TFault fault = TFault::NotStarted;
        int signal = 0;
        if (!SendAgain(fault, signal)) {
            FSent.pop_front();
            Raise(style.ErrorClass, FaultText(TFault::NotStarted, 0, style.French));
        }
    }
    const TSent sent = FSent.front();
    FSent.pop_front();
    struct Renew
    {
        TQueue *Queue;
        // After the reply (or the error it raises): a worn-out helper with
        // nothing of the queue's left in it is replaced at once, and what
        // the queue holds goes to its successor, which then decodes while
        // the caller uses this picture.
        ~Renew()
        {
            Helper *h = Queue->FHelper;
            if (!h->WornOut || h->Pid < 0)
                return;
            for (const TSent &s : Queue->FSent)
                if (s.Started == h->Starts)
                    return;
            int ended = 0;
            Queue->FPool.Stop(*h, ended);
            if (!Queue->FSent.empty()) {
                TFault fault = TFault::NotStarted;
                int signal = 0;
                try {
                    Queue->SendAgain(fault, signal); // a failure is met again by Take
                } catch (...) {
                }
            }
        }
    } renew{this};
    return FPool.ReceiveReply(*FHelper, sent.Serial, sent.Slot, style);
}

bool TDecoderPool::TQueue::Send(const TPictureFile &file, QSize shownWithin)
{
    return Send(file.Descriptor, file.Size, file.Name, shownWithin);
}

void TDecoderPool::TQueue::Take(const TPictureFile &file, TDecodedPixels &decoded)
{
    decoded = Take(FaultStyleFor(file.Name));
}

void TDecoderPool::TQueue::ReleaseWhenEmpty()
{
    if (FHelper && FSent.empty()) {
        FPool.Release(FHelper);
        FHelper = nullptr;
    }
}

// --------------------------------------------------------------------------- one picture

TDecoded TDecoderPool::Decode(int fd, qint64 size, const QString &name, QSize shownWithin, TFaultStyle style,
                              const TSlideFrame &slide)
{
    TQueue queue(*this);
    if (!queue.Send(fd, size, name, shownWithin, slide))
        Raise(style.ErrorClass, FaultText(TFault::NotStarted, 0, style.French));
    return queue.Take(style);
}

} // namespace Sandbox
