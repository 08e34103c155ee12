// Decoders of the tests' own, registered in every helper the test program
// starts (by extension, before the helper locks itself down), each trying
// one thing a hostile picture could make a decoder do.
#include "platform/graphics/WholePictureGate.h"
#include "platform/sandbox/DecoderHelper.h"

#include <QImage>

#include <csignal>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <thread>
#include <time.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Sandbox::TDecoded;

// A sound 2 x 1 picture whose two pixels are the file's first two bytes (grey).
TDecoded Good(int fd, qint64, const QString &, QSize)
{
    unsigned char b[2] = {0, 0};
    if (::pread(fd, b, 2, 0) != 2)
        throw std::runtime_error("short file");
    QImage image(2, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(b[0], b[0], b[0]));
    image.setPixel(1, 0, qRgb(b[1], b[1], b[1]));
    return {image, 2, 1};
}

// A sound picture of the size its file gives: red is the file's first
// byte, green and blue the column and row; then its width and height, two
// bytes each, most significant first (600 x 500 when the file ends before).
TDecoded Big(int fd, qint64, const QString &, QSize)
{
    unsigned char b[5] = {};
    const ssize_t got = ::pread(fd, b, sizeof b, 0);
    if (got < 1)
        throw std::runtime_error("short file");
    const bool sized = got == ssize_t(sizeof b);
    const int width = sized ? b[1] << 8 | b[2] : 600, height = sized ? b[3] << 8 | b[4] : 500;
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = qRgb(b[0], x & 0xff, y & 0xff);
    }
    return {image, width, height};
}

// Each does its forbidden thing, then answers as a sound picture would when
// it got through (a helper that comes back from it was not stopped), or
// fails with "refused" when the call was refused without ending the helper
// (opening a file in sanitizer builds, see SeccompPolicy.cpp).
TDecoded Unless(bool refused, int fd, qint64 s, const QString &n, QSize w)
{
    if (refused)
        throw std::runtime_error("refused");
    return Good(fd, s, n, w);
}
TDecoded OpenPath(int fd, qint64 s, const QString &n, QSize w) { return Unless(::open("/etc/hostname", O_RDONLY) < 0, fd, s, n, w); }
TDecoded OpenAt(int fd, qint64 s, const QString &n, QSize w)
{
    return Unless(::openat(AT_FDCWD, ".", O_RDONLY | O_DIRECTORY) < 0, fd, s, n, w);
}
TDecoded MakeSocket(int fd, qint64 s, const QString &n, QSize w) { ::socket(AF_INET, SOCK_STREAM, 0); return Good(fd, s, n, w); }
TDecoded Connect(int fd, qint64 s, const QString &n, QSize w)
{
    // On the helper's own socket, whose send and receive alone are allowed.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::connect(Sandbox::HelperSocket, reinterpret_cast<sockaddr *>(&a), sizeof a);
    return Good(fd, s, n, w);
}
TDecoded Exec(int fd, qint64 s, const QString &n, QSize w) { ::execl("/bin/true", "true", nullptr); return Good(fd, s, n, w); }
TDecoded WriteStdout(int fd, qint64 s, const QString &n, QSize w) { (void)!::write(1, "x", 1); return Good(fd, s, n, w); }
TDecoded WriteSocket(int fd, qint64 s, const QString &n, QSize w) { (void)!::write(Sandbox::HelperSocket, "x", 1); return Good(fd, s, n, w); }
TDecoded Fork(int fd, qint64 s, const QString &n, QSize w)
{
    if (::fork() == 0)
        _exit(0);
    return Good(fd, s, n, w);
}
TDecoded Ptrace(int fd, qint64 s, const QString &n, QSize w) { ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr); return Good(fd, s, n, w); }
pid_t Program = 0; // the test program, taken before the helper locks itself down
TDecoded KillProgram(int fd, qint64 s, const QString &n, QSize w) { ::kill(Program, SIGCONT); return Good(fd, s, n, w); }
TDecoded ExecutableMemory(int fd, qint64 s, const QString &n, QSize w)
{
    static char page[8192];
    auto *p = reinterpret_cast<char *>((reinterpret_cast<uintptr_t>(page) + 4095) & ~uintptr_t(4095));
    ::mprotect(p, 4096, PROT_READ | PROT_EXEC);
    return Good(fd, s, n, w);
}

// A reply of its own before the real one, as a helper taken over could send
// to have the program show a picture for another file.
TDecoded StaleReply(int fd, qint64 s, const QString &n, QSize w)
{
    Sandbox::TReply fake;
    fake.ErrorClass = Sandbox::TErrorClass::InvalidGraphic;
    fake.Message = QStringLiteral("stale");
    const QByteArray bytes = Sandbox::EncodeReply(fake);
    iovec io{const_cast<char *>(bytes.constData()), size_t(bytes.size())};
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    ::sendmsg(Sandbox::HelperSocket, &msg, MSG_NOSIGNAL);
    return Good(fd, s, n, w);
}

// Faults of other kinds.
TDecoded Hang(int, qint64, const QString &, QSize)
{
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}
TDecoded Crash(int, qint64, const QString &, QSize)
{
    std::raise(SIGSEGV);
    return {};
}
TDecoded Abort(int, qint64, const QString &, QSize) { std::abort(); }
TDecoded Hog(int, qint64, const QString &, QSize)
{
    // More than the helper's address space may hold.
    void *p = std::malloc(size_t(Sandbox::HelperMemoryLimit) * 2);
    if (!p)
        throw std::bad_alloc();
    std::free(p);
    return {};
}
// A sound picture for which the decoder loses LeakBytes of memory it has
// written to, as a leaking library would.
constexpr size_t LeakBytes = size_t(4) << 20;
TDecoded Leak(int fd, qint64 s, const QString &n, QSize w)
{
    auto *lost = static_cast<char *>(std::malloc(LeakBytes));
    if (!lost)
        throw std::bad_alloc();
    for (size_t at = 0; at < LeakBytes; at += 4096)
        lost[at] = 1;
    return Good(fd, s, n, w);
}
// A decoder that says it holds a whole picture of 100 MiB (WholePictureGate.h)
// and takes 100 ms over it: a 4 x 1 picture whose first pixels are the
// monotonic clock's milliseconds (low 24 bits) when it began and ended.
TDecoded Whole(int, qint64, const QString &, QSize)
{
    const auto now = [] {
        timespec t{};
        ::clock_gettime(CLOCK_MONOTONIC, &t);
        return QRgb((qint64(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000) & 0xffffff) | 0xff000000u;
    };
    GraphicsDetail::BeforeWholePicture(qint64(100) << 20);
    const QRgb began = now();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    QImage image(4, 1, QImage::Format_RGB32);
    image.fill(0);
    image.setPixel(0, 0, began);
    image.setPixel(1, 0, now());
    return {image, 4, 1};
}
// A decoder that works on a thread of its own, as Qt does for large conversions.
TDecoded Threaded(int fd, qint64 s, const QString &n, QSize w)
{
    TDecoded d;
    std::thread t([&] { d = Good(fd, s, n, w); });
    t.join();
    return d;
}

__attribute__((constructor(150))) void RegisterTestDecoders()
{
    using Sandbox::AddHelperDecoder;
    Program = ::getppid();
    AddHelperDecoder("sbx-good", &Good);
    AddHelperDecoder("sbx-big", &Big);
    AddHelperDecoder("sbx-open", &OpenPath);
    AddHelperDecoder("sbx-openat", &OpenAt);
    AddHelperDecoder("sbx-socket", &MakeSocket);
    AddHelperDecoder("sbx-connect", &Connect);
    AddHelperDecoder("sbx-exec", &Exec);
    AddHelperDecoder("sbx-write", &WriteStdout);
    AddHelperDecoder("sbx-writesocket", &WriteSocket);
    AddHelperDecoder("sbx-fork", &Fork);
    AddHelperDecoder("sbx-ptrace", &Ptrace);
    AddHelperDecoder("sbx-kill", &KillProgram);
    AddHelperDecoder("sbx-exec-memory", &ExecutableMemory);
    AddHelperDecoder("sbx-hang", &Hang);
    AddHelperDecoder("sbx-crash", &Crash);
    AddHelperDecoder("sbx-abort", &Abort);
    AddHelperDecoder("sbx-hog", &Hog);
    AddHelperDecoder("sbx-thread", &Threaded);
    AddHelperDecoder("sbx-leak", &Leak);
    AddHelperDecoder("sbx-whole", &Whole);
    AddHelperDecoder("sbx-stale", &StaleReply);
}

} // namespace
