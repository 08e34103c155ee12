// The decoder helper: lockdown, then one decode per request.
//
// Lockdown, in this order, before any picture is read:
// 1. Its pixel window (descriptor 4) is mapped and closed; only its socket
//    (descriptor 3) is kept; 0, 1 and 2 become /dev/null
//    (2 stays the program's standard error in sanitizer builds and with
//    VORTANE_SANDBOX_DEBUG, for their reports).
// 2. While it has one thread: its own user, network and mount namespaces when
//    the kernel allows them; without user namespaces, network and mount
//    namespaces alone where it may (as root); else none.
// 3. The decoding libraries set up (MagickCore with its configuration and
//    coder modules, Qt's image readers), since nothing can be opened later.
//    Their own module (DecoderModule.h) is loaded before step 2.
// 4. In a mount namespace, the file system becomes an empty read-only tmpfs.
// 5. Limits: address space (RLIMIT_AS, not in sanitizer builds, whose
//    shadow memory needs terabytes of it), no core files, a bounded number of
//    descriptors.
// 6. No new privileges, then the seccomp filter (SeccompPolicy.cpp). A helper
//    whose filter the kernel refuses ends without decoding anything.
#include "platform/sandbox/DecoderHelper.h"

#include "platform/graphics/DecoderModule.h"
#include "platform/graphics/LentPixels.h"
#include "platform/graphics/SlideFit.h"
#include "platform/graphics/WholePictureGate.h"
#include "platform/sandbox/PixelBudget.h"

#include "platform/sandbox/SandboxSocket.h"
#include "platform/sandbox/SeccompPolicy.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(VORTANE_SANITIZER_BUILD) && __has_include(<sanitizer/common_interface_defs.h>)
#include <sanitizer/common_interface_defs.h>
#define VORTANE_HAVE_SANITIZER_INTERFACE 1
#endif

namespace Sandbox {

namespace {

struct ExtraDecoder
{
    const char *Extension;
    TDecodeFunction Decode;
};
ExtraDecoder ExtraDecoders[32];
int ExtraDecoderCount = 0;

// The pixel window, mapped for the helper's life (none when the program gave
// none: only a memfd sealed at the size agreed is taken for one).
char *Window = nullptr;

// The memfd at fd mapped shared, when it is one sealed at exactly `bytes`;
// nullptr otherwise.
void *MapSealed(int fd, qint64 bytes)
{
    constexpr int sealed = F_SEAL_SHRINK | F_SEAL_GROW;
    struct stat st;
    const int seals = ::fcntl(fd, F_GET_SEALS);
    if (seals < 0 || (seals & sealed) != sealed || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)
        || qint64(st.st_size) != bytes)
        return nullptr;
    void *p = ::mmap(nullptr, size_t(bytes), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return p == MAP_FAILED ? nullptr : p;
}

void MapWindow()
{
    Window = static_cast<char *>(MapSealed(HelperWindow, PixelWindowBytes));
}

// The pool's ledger, shared with the program and the other helpers, and
// this helper's slot in it (none when the program gave no ledger).
TPixelLedger *Ledger = nullptr;
int LedgerSlot = -1;

void MapLedger()
{
    const char *slot = std::getenv(HelperSlotVariable);
    const int n = slot ? std::atoi(slot) : -1;
    if (n < 0 || n >= PixelLedgerSlots)
        return;
    Ledger = static_cast<TPixelLedger *>(MapSealed(HelperLedger, qint64(sizeof(TPixelLedger)))); // made by the program
    LedgerSlot = Ledger ? n : -1;
}

// Before a whole picture: waits while the others' pictures leave no room for
// it, but no longer than part of the picture's time limit, after which it
// goes ahead (a helper that never lets go of its slot cannot hold the others
// up for good; the program frees the slot once it stops that helper).
void HoldInLedger(qint64 bytes)
{
    if (Ledger)
        Ledger->HoldFor(LedgerSlot, bytes, LedgerWaitLimit);
}

bool DebugMode()
{
    const char *v = std::getenv("VORTANE_SANDBOX_DEBUG");
    return v && *v && std::strcmp(v, "0") != 0;
}

void ToDevNull(int fd)
{
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0)
        _exit(2);
    if (null != fd) {
        ::dup2(null, fd); // no close-on-exec on the copy: nothing is executed anyway
        ::close(null);
    }
}

bool WriteFile(const char *path, const char *text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t n = ::write(fd, text, std::strlen(text));
    ::close(fd);
    return n == ssize_t(std::strlen(text));
}

void EnterNamespaces(THello &hello)
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET | CLONE_NEWNS) == 0) {
        hello.UserNamespace = hello.NetworkNamespace = hello.MountNamespace = true;
        // The same ids inside, so that files keep their owners for the set-up.
        char map[64];
        std::snprintf(map, sizeof map, "%u %u 1\n", unsigned(uid), unsigned(uid));
        WriteFile("/proc/self/uid_map", map);
        WriteFile("/proc/self/setgroups", "deny");
        std::snprintf(map, sizeof map, "%u %u 1\n", unsigned(gid), unsigned(gid));
        WriteFile("/proc/self/gid_map", map);
        return;
    }
    if (::unshare(CLONE_NEWNET | CLONE_NEWNS) == 0)
        hello.NetworkNamespace = hello.MountNamespace = true;
    else if (::unshare(CLONE_NEWNET) == 0)
        hello.NetworkNamespace = true;
}

// The file system seen by the helper becomes an empty read-only tmpfs.
bool EmptyRoot()
{
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    if (::mount("none", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=4k,nr_inodes=2,mode=0500") != 0)
        return false;
    if (::chdir("/tmp") != 0 || ::syscall(SYS_pivot_root, ".", ".") != 0) {
        ::umount2("/tmp", MNT_DETACH);
        return false;
    }
    // The old root, stacked on the new one, goes.
    if (::umount2(".", MNT_DETACH) != 0 || ::chdir("/") != 0)
        return false;
    ::mount(nullptr, "/", nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY | MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr);
    return true;
}

void Limit(int resource, rlim_t value)
{
    const rlimit r{value, value};
    ::setrlimit(resource, &r);
}

// The next request and its descriptor; false when the program has gone or
// sent something else than a request with one descriptor.
bool ReceiveRequest(TRequest &request, int &fd)
{
    TPacket p = ReceivePacket(HelperSocket, 0);
    fd = p.Fd;
    if (!p.Ok || fd < 0)
        return false;
    const std::optional<TRequest> r = DecodeRequest(p.Bytes);
    if (!r)
        return false;
    request = *r;
    return true;
}

TDecodeFunction DecoderFor(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0 && name.indexOf(QLatin1Char('/'), dot) < 0) {
        const QString extension = name.mid(dot + 1);
        for (int i = 0; i < ExtraDecoderCount; ++i)
            if (extension.compare(QLatin1String(ExtraDecoders[i].Extension), Qt::CaseInsensitive) == 0)
                return ExtraDecoders[i].Decode;
    }
    return &DecodeWithContainer;
}

// The pixels in a sealed memfd: no one can change or shorten them after the
// program is given them. Written with pwrite rather than through a mapping:
// for the many small pictures of a folder, mapping and unmapping costs more
// than the copy.
int PixelsMemfd(const QImage &image)
{
    const qint64 bytes = qint64(image.bytesPerLine()) * image.height();
    const int fd = ::memfd_create("vortane-pixels", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return -1;
    bool written = ::ftruncate(fd, off_t(bytes)) == 0;
    const char *from = reinterpret_cast<const char *>(image.constBits());
    for (qint64 at = 0; written && at < bytes;) {
        const ssize_t n = ::pwrite(fd, from + at, size_t(std::min<qint64>(bytes - at, 1 << 30)), off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        at += n > 0 ? n : 0;
    }
    if (written && ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) == 0)
        return fd;
    ::close(fd);
    return -1;
}

// After a picture of `used` bytes at the slot's start (0 when it is
// elsewhere): the slot keeps the pages that picture used, at least
// PixelSlotKeptBytes, and gives back the rest of what it had touched. A
// picture decoded in place touched the slot up to its size only; one decoded
// elsewhere and copied, or none, may have had the slot lent to a larger
// picture that was then reduced or failed.
void KeepSlotPages(char *slot, qint64 &touched, qint64 used, bool inPlace)
{
    const qint64 page = ::sysconf(_SC_PAGESIZE);
    const qint64 keep = std::min(PixelSlotBytes, std::max(PixelSlotKeptBytes, (used + page - 1) / page * page));
    const qint64 reached = inPlace ? std::max(touched, used) : PixelSlotBytes;
    if (reached > keep)
        ::madvise(slot + keep, size_t(reached - keep), MADV_REMOVE);
    touched = std::min(reached, keep);
}

void Serve()
{
    // How far into each slot pages may have been touched.
    qint64 slotTouched[PixelWindowSlots] = {};
    for (;;) {
        TRequest request;
        int fd = -1;
        if (!ReceiveRequest(request, fd))
            _exit(0);
        char *const slot = Window ? Window + qint64(request.WindowSlot) * PixelSlotBytes : nullptr;

        TReply reply;
        int pixels = -1;
        bool outOfMemory = false;
        bool inPlace = false;
        qint64 decodedInSlot = 0;
        try {
            // A picture that fits is decoded into the slot itself.
            TDecoded d;
            {
                TLentPixels lent(reinterpret_cast<uchar *>(slot), slot ? PixelSlotBytes : 0);
                d = DecoderFor(request.Name)(fd, request.Size, request.Name, request.ShownWithin);
            }
            // For a slide, only the pixels it shows go out, reduced here as
            // the slide would reduce them. The slot keeps the pages the whole
            // picture was decoded in: the next one of the show needs them.
            if (slot && d.Image.constBits() == reinterpret_cast<const uchar *>(slot))
                decodedInSlot = qint64(d.Image.bytesPerLine()) * d.Image.height();
            if (QImage reduced = ReducedForSlide(d.Image, QSize(d.Width, d.Height), request.Slide); !reduced.isNull())
                d.Image = std::move(reduced);
            reply.Ok = true;
            reply.Width = d.Width;
            reply.Height = d.Height;
            if (!d.Image.isNull()) {
                reply.ImageWidth = d.Image.width();
                reply.ImageHeight = d.Image.height();
                reply.Format = d.Image.format();
                reply.BytesPerLine = d.Image.bytesPerLine();
                const qint64 bytes = reply.BytesPerLine * reply.ImageHeight;
                if (slot && bytes <= PixelSlotBytes) {
                    inPlace = d.Image.constBits() == reinterpret_cast<const uchar *>(slot);
                    if (!inPlace)
                        std::memcpy(slot, d.Image.constBits(), size_t(bytes));
                    reply.InWindow = true;
                } else {
                    pixels = PixelsMemfd(d.Image);
                    if (pixels < 0)
                        throw std::bad_alloc();
                }
            }
        } catch (const std::exception &e) {
            reply = TReply();
            reply.ErrorClass = ClassOf(e);
            reply.Message = MessageOf(e);
            outOfMemory = reply.ErrorClass == TErrorClass::BadAlloc;
        } catch (...) {
            reply = TReply();
            reply.ErrorClass = TErrorClass::Other;
            reply.Message = QStringLiteral("unknown error");
        }
        ::close(fd);
        if (slot)
            KeepSlotPages(slot, slotTouched[request.WindowSlot],
                          std::max(decodedInSlot, reply.InWindow ? reply.BytesPerLine * reply.ImageHeight : 0),
                          inPlace || decodedInSlot > 0);
        if (Ledger)
            Ledger->Release(LedgerSlot); // the decoder's own copies are gone
        reply.Serial = request.Serial;
        const bool sent = SendPacket(HelperSocket, EncodeReply(reply), pixels);
        if (pixels >= 0)
            ::close(pixels);
        // A helper that ran out of memory starts again afresh.
        if (!sent || outOfMemory)
            _exit(0);
    }
}

void ReportRefusedCall(int, siginfo_t *info, void *)
{
    char text[64];
    const int n = std::snprintf(text, sizeof text, "decoder helper: system call %d refused\n", info->si_syscall);
    ::write(2, text, size_t(std::max(0, n)));
    _exit(111);
}

} // namespace

void AddHelperDecoder(const char *extension, TDecodeFunction decode)
{
    if (ExtraDecoderCount < int(std::size(ExtraDecoders)))
        ExtraDecoders[ExtraDecoderCount++] = {extension, decode};
}

void RunHelper()
{
    struct stat st;
    if (::fstat(HelperSocket, &st) != 0 || !S_ISSOCK(st.st_mode))
        _exit(2);
    MapWindow();
    MapLedger();
    ::close_range(HelperSocket + 1, ~0U, 0);
    ::fcntl(HelperSocket, F_SETFD, FD_CLOEXEC);
    const bool debug = DebugMode();
    ToDevNull(0);
    ToDevNull(1);
    if (!SanitizerBuild() && !debug)
        ToDevNull(2);
    ::signal(SIGPIPE, SIG_IGN);

    // The decoding libraries, a module of their own, while every file can
    // still be opened.
    LoadOwnDecoders();
    THello hello;
    hello.PixelWindow = Window != nullptr;
    EnterNamespaces(hello);
    PrepareHelperDecoders();
    SetWholePictureGate(&HoldInLedger);
    if (hello.MountNamespace)
        hello.EmptyRoot = EmptyRoot();

    if (!SanitizerBuild()) {
        Limit(RLIMIT_AS, rlim_t(HelperMemoryLimit));
        hello.MemoryLimit = true;
    }
    // A fixed number of malloc arenas: the C library would otherwise read
    // the number of processors from /sys when a thread first needs one, and
    // each arena holds address space.
    ::mallopt(M_ARENA_MAX, 4);
    Limit(RLIMIT_CORE, 0);
    Limit(RLIMIT_NOFILE, 256); // Qt gives each of its threads a descriptor

#ifdef VORTANE_HAVE_SANITIZER_INTERFACE
    if (SanitizerBuild())
        __sanitizer_sandbox_on_notify(nullptr); // takes the module list while /proc is there
#endif
    if (debug) {
        struct sigaction sa{};
        sa.sa_sigaction = &ReportRefusedCall;
        sa.sa_flags = SA_SIGINFO;
        ::sigaction(SIGSYS, &sa, nullptr);
    }
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || !LoadDecoderFilter(HelperSocket, debug))
        _exit(3);

    if (!SendPacket(HelperSocket, EncodeHello(hello), -1))
        _exit(0);
    Serve();
    _exit(0);
}

} // namespace Sandbox
