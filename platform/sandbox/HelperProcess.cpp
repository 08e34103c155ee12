#include "platform/sandbox/HelperProcess.h"

#include "platform/sandbox/DecoderHelper.h"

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

namespace Sandbox {

namespace {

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

// A helper's pixel window, sealed at its size; -1 when none can be made (the
// helper then sends every picture in a memfd of its own).
int MakeWindow()
{
    return SealedMemfd("vortane-window", PixelWindowBytes);
}

// A picture of tens of megabytes (a slide's, decoded whole for a screen
// of ratio 2: 48 MB) takes some twelve thousand page faults in 4 KiB pages,
// about 17 ms here; in 2 MiB pages, two dozen. Only the whole 2 MiB pages
// inside the buffer are asked for.
void AskForLargePages(void *start, qint64 size)
{
    constexpr quintptr Large = quintptr(2) << 20;
    if (size < qint64(4 * Large))
        return;
    const quintptr from = (quintptr(start) + Large - 1) & ~(Large - 1);
    const quintptr to = (quintptr(start) + quintptr(size)) & ~(Large - 1);
    if (to > from)
        ::madvise(reinterpret_cast<void *>(from), size_t(to - from), MADV_HUGEPAGE);
}

} // namespace

void CloseFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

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

TPacket ReceiveFrom(THelperProcess &helper, std::chrono::milliseconds limit, bool &timedOut)
{
    return Receive(helper.Socket, limit, helper.ReceiveLimit, timedOut);
}

// The reply's pixels, read from fd into the program's own memory at once,
// with no mapping: mapping and unmapping tens of megabytes takes the
// process's memory map lock, which the other threads' page faults (the
// slideshow painting its first step) would wait for; and a kept shared
// mapping gives its pages back slowly. A null image when fd holds too few.
QImage ReadRows(const TReply &reply, int fd, qint64 offset)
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
        AskForLargePages(image.bits(), size);
        for (qint64 at = 0; at < size; at += 4096)
            bytes[at] = 0;
    }
    const qint64 row = qint64(reply.ImageWidth) * (image.depth() / 8);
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

void StopHelper(THelperProcess &helper, int &signal)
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
}


bool SpawnHelper(THelperProcess &helper, const std::vector<std::string> &environment, int ledgerFd,
                 int ledgerSlot)
{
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
    const bool ledger = window >= 0 && ledgerFd >= 0 && ledgerSlot >= 0;
    if (window >= 0)
        posix_spawn_file_actions_adddup2(&actions, window, HelperWindow);
    if (ledger)
        posix_spawn_file_actions_adddup2(&actions, ledgerFd, HelperLedger);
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
    env.reserve(environment.size() + 2);
    for (const std::string &e : environment)
        env.push_back(const_cast<char *>(e.c_str())); // posix_spawn only reads them
    std::string slot = std::string(HelperSlotVariable) + "=" + std::to_string(ledgerSlot);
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
    helper.ReceiveLimit = std::chrono::milliseconds(-1); // a new socket
    return true;
}

} // namespace Sandbox
