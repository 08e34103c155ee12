// libFuzzer target for the decoder sandbox: each input is decoded through the
// picture container twice (at full size or reduced, as its last byte says),
// in a helper process (the program's way) and in
// this process, and both outcomes must be the same: the same error class and
// message, or the same picture. A helper that fails on an input (crash,
// forbidden system call, time-out) is a fault as well: it is the decoder's.
// The decoder is chosen by the input's first bytes, so that every format's
// samples seed it. The coverage that guides the search comes from the
// in-process decode; the helpers are this program started again.
#include "platform/graphics/Graphics.h"
#include "platform/sandbox/ContainerRoute.h"
#include "platform/sandbox/SandboxProtocol.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <typeinfo>
#include <unistd.h>

namespace {

const char *ExtensionOf(const uint8_t *d, size_t n)
{
    const auto starts = [&](const char *magic, size_t len) { return n >= len && std::memcmp(d, magic, len) == 0; };
    if (starts("\xff\xd8", 2)) return "jpg";
    if (starts("\x89PNG", 4)) return "png";
    if (starts("GIF8", 4)) return "gif";
    if (starts("BM", 2)) return "bmp";
    if (starts("II*\0", 4) || starts("MM\0*", 4)) return "tif";
    if (starts("8BPS", 4)) return "psd";
    if (n > 0 && d[0] == 0x0a) return "pcx";
    if (n >= 2048 + 7 && std::memcmp(d + 2048, "PCD_IPI", 7) == 0) return "pcd";
    return "tga";
}

QString InputPath(const char *extension)
{
    static const QString dir = [] {
        const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        const QString d = base + QStringLiteral("/vortane-fuzz-sandbox-%1").arg(getpid());
        QDir().mkpath(d);
        return d;
    }();
    return dir + QStringLiteral("/input.") + QLatin1String(extension);
}

struct Outcome
{
    bool Ok = false;
    std::string Error;
    QString Message;
    int Width = 0, Height = 0;
    QImage Image;
};

Outcome Load(const QString &path, QSize within)
{
    Outcome o;
    TPicture picture;
    try {
        picture.LoadFromFile(path, within);
        o.Ok = true;
        o.Width = picture.Width();
        o.Height = picture.Height();
        if (picture.Graphic())
            o.Image = picture.Graphic()->Image();
    } catch (const std::exception &e) {
        o.Error = typeid(e).name();
        o.Message = Sandbox::MessageOf(e);
    }
    return o;
}

const bool Verbose = std::getenv("FUZZ_VERBOSE") != nullptr;

void Compare(const QString &path, QSize within)
{
    unsetenv("VORTANE_DECODE_IN_PROCESS");
    const Outcome sandboxed = Load(path, within);
    if (!sandboxed.Ok && (sandboxed.Message.startsWith(QLatin1String("Unreadable picture:"))
                          || sandboxed.Message.startsWith(QLatin1String("Image illisible :")))) {
        std::fprintf(stderr, "the helper failed: %s\n", qPrintable(sandboxed.Message));
        std::abort();
    }
    setenv("VORTANE_DECODE_IN_PROCESS", "1", 1);
    const Outcome local = Load(path, within);
    unsetenv("VORTANE_DECODE_IN_PROCESS");
    if (Verbose)
        std::fprintf(stderr, "within %dx%d: %s\n", within.width(), within.height(),
                     sandboxed.Ok ? "decoded" : qPrintable(sandboxed.Message));
    if (sandboxed.Ok != local.Ok || sandboxed.Error != local.Error || sandboxed.Message != local.Message
        || sandboxed.Width != local.Width || sandboxed.Height != local.Height || sandboxed.Image != local.Image) {
        std::fprintf(stderr, "sandboxed and in-process decoding differ: %s / %s\n", qPrintable(sandboxed.Message),
                     qPrintable(local.Message));
        std::abort();
    }
}

} // namespace

// The picture container's decoders go to the helpers, as in the program.
// The inputs are decoded one at a time, by one helper: it is started by a
// picture decoded before the first input, which would otherwise wait for it.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Sandbox::InstallContainerRoute();
    const QString path = InputPath("bmp");
    QImage(1, 1, QImage::Format_RGB32).save(path);
    Load(path, QSize());
    QFile::remove(path);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = InputPath(ExtensionOf(data, size));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    // At full size or reduced as the last byte says (FuzzDecoder.cpp).
    const bool full = size > 0 && (data[size - 1] & 1) != 0;
    Compare(path, full ? QSize() : QSize(159, 159));
    QFile::remove(path);
    return 0;
}
