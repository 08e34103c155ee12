// Helpers are started as the program's own executable again (posix_spawn of
// /proc/self/exe with HelperFlag; see HelperEntry.cpp), never by a bare
// fork of this multithreaded process: posix_spawn's child only executes,
// and the new image starts clean, with its own address space layout. The
// program, the tests, the benchmarks and the fuzz targets all link the entry
// hook, so each of them is its own helper.
#include "platform/sandbox/DecoderPool.h"

#include "platform/sandbox/DecoderHelper.h"
#include "platform/sandbox/SandboxSocket.h"

#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace Sandbox {

namespace {

void CloseFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Waits up to limit for one packet, in one blocking receive that the
// socket's receive time-out ends (set here when the limit is not the one
// the socket has). Ok false on time-out (timedOut set), end of stream or a
// malformed packet.
TPacket Receive(int socket, std::chrono::milliseconds limit, std::chrono::milliseconds &socketLimit,
                bool &timedOut)
{
    timedOut = false;
    if (limit.count() <= 0) {
        timedOut = true;
        return TPacket();
    }
    if (limit != socketLimit) {
        timeval tv{};
        tv.tv_sec = time_t(limit.count() / 1000);
        tv.tv_usec = suseconds_t(limit.count() % 1000 * 1000);
        if (::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0)
            return TPacket();
        socketLimit = limit;
    }
    TPacket p = ReceivePacket(socket, 0);
    timedOut = p.TimedOut;
    return p;
}

// The reply's pixels, read from fd into the program's own memory at once,
// with no mapping: mapping and unmapping tens of megabytes takes the
// process's memory map lock, which the other threads' page faults (the
// slideshow painting its first step) would wait for; and a kept shared
// mapping gives its pages back slowly. A null image when fd holds too few.
QImage ReadRows(const TReply &reply, int fd, qint64 offset = 0)
{
    QImage image(reply.ImageWidth, reply.ImageHeight, reply.Format);
    if (image.isNull())
        return QImage();
    // Each page of the new picture is touched here first. Fresh pages that
    // are first met inside pread fault there, and with the loading threads
    // of an open all starting at once such faults took 6 to 16 ms for the
    // first picture of each thread (well under a millisecond touched here).
    {
        auto *bytes = reinterpret_cast<volatile uchar *>(image.bits());
        const qint64 size = image.sizeInBytes();
        for (qint64 at = 0; at < size; at += 4096)
            bytes[at] = 0;
    }
    const qint64 row = qint64(reply.ImageWidth) * 4;
    const auto readAll = [fd, offset](void *to, qint64 n, qint64 at) {
        auto *p = static_cast<char *>(to);
        at += offset;
        while (n > 0) {
            const ssize_t got = ::pread(fd, p, size_t(n), off_t(at));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            p += got;
            n -= got;
            at += got;
        }
        return true;
    };
    if (reply.BytesPerLine == image.bytesPerLine())
        return readAll(image.bits(), PixelBytes(reply), 0) ? image : QImage();
    for (int y = 0; y < reply.ImageHeight; ++y)
        if (!readAll(image.scanLine(y), row, qint64(y) * reply.BytesPerLine))
            return QImage();
    return image;
}

// The reply's pixels from a memfd of their own, which must be sealed against
// any change and hold them all; a null image when it is not so.
QImage ReadPixels(const TReply &reply, int fd)
{
    constexpr int needed = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL;
    struct stat st;
    const int seals = ::fcntl(fd, F_GET_SEALS);
    const qint64 bytes = PixelBytes(reply);
    if (seals < 0 || (seals & needed) != needed || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)
        || qint64(st.st_size) < bytes || bytes <= 0)
        return QImage();
    return ReadRows(reply, fd);
}

// A memfd sealed at its size; -1 when none can be made. Its descriptor is
// above the helper's fixed ones, so that handing them to the helper never
// overwrites one with another.
int SealedMemfd(const char *name, qint64 bytes)
{
    int fd = ::memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd >= 0 && fd <= HelperLedger) {
        const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, HelperLedger + 1);
        ::close(fd);
        fd = moved;
    }
    if (fd < 0)
        return -1;
    if (::ftruncate(fd, off_t(bytes)) != 0
        || ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int MakeWindow()
{
    return SealedMemfd("vortane-window", PixelWindowBytes);
}

} // namespace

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
    signal = 0;
    if (helper.Pid > 0) {
        // Killed in any case: a helper that closed its socket may still run.
        // One that already ended keeps the status it ended with.
        ::kill(helper.Pid, SIGKILL);
        int status = 0;
        pid_t r;
        do
            r = ::waitpid(helper.Pid, &status, 0);
        while (r < 0 && errno == EINTR);
        if (r == helper.Pid && WIFSIGNALED(status))
            signal = WTERMSIG(status);
    }
    CloseFd(helper.Socket);
    CloseFd(helper.Window);
    helper.Pid = -1;
    // Whatever it held, however it ended.
    if (FLedger)
        FLedger->Release(helper.Slot);
}

bool TDecoderPool::Start(Helper &helper, TFault &fault, int &signal)
{
    fault = TFault::NotStarted;
    signal = 0;
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0)
        return false;
    // Above the helper's fixed descriptors: dup2 onto itself would keep
    // close-on-exec, and onto the window's place would close it first.
    if (sv[1] <= HelperLedger) {
        const int moved = ::fcntl(sv[1], F_DUPFD_CLOEXEC, HelperLedger + 1);
        ::close(sv[1]);
        sv[1] = moved;
        if (moved < 0) {
            ::close(sv[0]);
            return false;
        }
    }
    const int window = MakeWindow();

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, sv[1], HelperSocket);
    // Nothing else reaches the helper, whatever the program has open. The
    // ledger goes beside a window only, so that a helper never finds at
    // the window's place anything but its window.
    const bool ledger = window >= 0 && FLedgerFd >= 0 && helper.Slot >= 0;
    if (window >= 0)
        posix_spawn_file_actions_adddup2(&actions, window, HelperWindow);
    if (ledger)
        posix_spawn_file_actions_adddup2(&actions, FLedgerFd, HelperLedger);
    posix_spawn_file_actions_addclosefrom_np(
        &actions, ledger ? HelperLedger + 1 : window >= 0 ? HelperWindow + 1 : HelperSocket + 1);
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    char name[] = "vortane-decoder";
    char flag[sizeof HelperFlag];
    std::memcpy(flag, HelperFlag, sizeof HelperFlag);
    char *argv[] = {name, flag, nullptr};
    std::vector<char *> env;
    env.reserve(FEnvironment.size() + 2);
    for (const std::string &e : FEnvironment)
        env.push_back(const_cast<char *>(e.c_str())); // posix_spawn only reads them
    std::string slot = std::string(HelperSlotVariable) + "=" + std::to_string(helper.Slot);
    if (ledger)
        env.push_back(slot.data());
    env.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, "/proc/self/exe", &actions, &attr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(sv[1]);
    if (spawned != 0) {
        ::close(sv[0]);
        if (window >= 0)
            ::close(window);
        return false;
    }
    helper.Pid = pid;
    helper.Socket = sv[0];
    helper.Window = window;
    ++helper.Starts;

    std::chrono::milliseconds limit;
    {
        std::lock_guard guard(FLock);
        limit = FTimeLimit;
        ++FStarted;
    }
    bool timedOut = false;
    helper.ReceiveLimit = std::chrono::milliseconds(-1); // a new socket
    TPacket hello = Receive(helper.Socket, std::max(limit, DecodeTimeLimit), helper.ReceiveLimit, timedOut);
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
    TPacket packet = Receive(helper.Socket, TimeLimit(), helper.ReceiveLimit, timedOut);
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
            const TRequest request{sent.Name, sent.Size, sent.ShownWithin, sent.Serial, sent.Slot};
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

bool TDecoderPool::TQueue::Send(int fd, qint64 size, const QString &name, QSize shownWithin)
{
    if (int(FSent.size()) >= PixelWindowSlots)
        return false;
    if (!FHelper)
        FHelper = FPool.Acquire();
    // The slot the oldest picture in the queue does not use.
    static_assert(PixelWindowSlots == 2);
    const int slot = FSent.empty() ? 0 : 1 - FSent.front().Slot;
    FSent.push_back(TSent{fd, size, name, shownWithin, slot, 0, 0}); // sent to no helper yet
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

void TDecoderPool::TQueue::ReleaseWhenEmpty()
{
    if (FHelper && FSent.empty()) {
        FPool.Release(FHelper);
        FHelper = nullptr;
    }
}

// --------------------------------------------------------------------------- one picture

TDecoded TDecoderPool::Decode(int fd, qint64 size, const QString &name, QSize shownWithin, TFaultStyle style)
{
    TQueue queue(*this);
    if (!queue.Send(fd, size, name, shownWithin))
        Raise(style.ErrorClass, FaultText(TFault::NotStarted, 0, style.French));
    return queue.Take(style);
}

} // namespace Sandbox
