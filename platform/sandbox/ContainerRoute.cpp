#include "platform/sandbox/ContainerRoute.h"

#include "platform/graphics/DecoderModule.h"
#include "platform/graphics/DecoderTable.h"
#include "platform/graphics/Graphics.h"
#include "platform/sandbox/DecoderHelper.h"
#include "platform/sandbox/DecoderPool.h"

#include <QByteArray>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

namespace Sandbox {

namespace {

// A child made by fork() (the program makes none; some tests do) shares its
// parent's helpers and may hold the pool's lock as one of the parent's
// threads left it: it never touches the pool, and decodes in-process.
std::atomic<bool> ForkedChild{false};

bool SandboxRoute(const TPictureFile &file, QSize shownWithin, const TSlideFrame &slide, TDecodedPixels &decoded)
{
    if (InProcessDecoding() || ForkedChild.load())
        return false;
    decoded = TDecoderPool::Instance().Decode(file.Descriptor, file.Size, file.Name, shownWithin,
                                              FaultStyleFor(file.Name), slide);
    return true;
}

// The pictures of one loading thread, each sent to a helper as soon as it is
// known.
std::unique_ptr<TDecodeQueue> MakeSandboxQueue()
{
    if (InProcessDecoding() || ForkedChild.load())
        return nullptr;
    return std::make_unique<TDecoderPool::TQueue>(TDecoderPool::Instance());
}

// Runs each decoder once over a few bytes that are no picture, in a memfd:
// what a library loads or opens on its first use (MagickCore's coder
// modules and message tables, Qt's image reader plugins) is then loaded.
void FirstUse(const QString &extension)
{
    const int fd = ::memfd_create("vortane-first-use", MFD_CLOEXEC);
    if (fd < 0)
        return;
    static const char bytes[64] = {};
    if (::write(fd, bytes, sizeof bytes) == ssize_t(sizeof bytes)) {
        try {
            DecodeWithContainer(fd, sizeof bytes, QStringLiteral("first-use.") + extension, QSize());
        } catch (...) {
        }
        try {
            DecodeWithContainer(fd, sizeof bytes, QStringLiteral("first-use.") + extension, QSize(159, 159));
        } catch (...) {
        }
    }
    ::close(fd);
}

} // namespace

bool InProcessDecoding()
{
    // Read under Qt's environment lock: decodes ask from their own threads
    // while the program (or a test) may be setting a variable.
    const QByteArray v = qgetenv("VORTANE_DECODE_IN_PROCESS");
    return !v.isEmpty() && v != "0";
}

void InstallContainerRoute()
{
    ::pthread_atfork(nullptr, nullptr, [] { ForkedChild.store(true); });
    TDecodeRouteHooks hooks;
    hooks.Route = &SandboxRoute;
    hooks.MakeQueue = &MakeSandboxQueue;
    hooks.Prepare = [] {
        if (!InProcessDecoding() && !ForkedChild.load())
            TDecoderPool::Instance().StartAll();
        else
            OwnDecoders(); // loaded and set up on this thread, ahead of the decodes
    };
    hooks.LoadsPerCore = [] { return InProcessDecoding() || ForkedChild.load() ? 1 : HelperLoadsPerCore; };
    SetDecodeRoute(hooks);
}

void PrepareHelperDecoders()
{
    PrepareDecoders();
    if (const TDecoderTable *decoders = OwnDecoders())
        decoders->PrepareHelper();
    for (const QString &extension : TPicture::StandardExtensions())
        FirstUse(extension);
}

TDecoded DecodeWithContainer(int fd, qint64 size, const QString &name, QSize shownWithin)
{
    TPicture picture;
    picture.LoadFromOpenFile(TPictureFile{fd, size, name}, shownWithin);
    TDecoded d;
    if (const TGraphic *g = picture.Graphic())
        d = TDecoded{g->Image(), g->Width(), g->Height()};
    return d;
}

} // namespace Sandbox
