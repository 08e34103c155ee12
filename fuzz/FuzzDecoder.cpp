// libFuzzer target for one decoder: the input is written to a file with the
// decoder's extension and loaded by the picture container, at full size (as
// the slideshow's copy and print load pictures) or reduced (as the grid
// does), as its last byte says: one load an input, and a mutation of that
// byte takes an input from one way to the other. Built with
// FUZZ_REDUCED_ONLY, only reduced and in the file's own colours: for the
// Photo CD's headers, whose base picture lies
// 192 KB into the file and costs a decode of 11 MB of planes, while a cell's
// picture is read from the first 45 KB.
#include "platform/graphics/Graphics.h"
#include "platform/graphics/PCDGraphic.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

QString InputPath()
{
    static const QString path = [] {
        // Memory-backed when the system has it: one file write per input.
        const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        const QString dir = base + QStringLiteral("/vortane-fuzz-%1").arg(getpid());
        QDir().mkpath(dir);
        return dir + QStringLiteral("/input." FUZZ_EXTENSION);
    }();
    return path;
}

// FUZZ_VERBOSE=1 prints the outcome of each load, for looking into an input.
const bool Verbose = std::getenv("FUZZ_VERBOSE") != nullptr;

void Load(const QString &path, QSize within)
{
    // A failed load must leave the container holding what it held.
    TPicture picture;
    picture.SetGraphic(std::make_unique<TBitmap>(1, 1));
    try {
        picture.LoadFromFile(path, within);
    } catch (const Exception &e) {
        if (!picture.Graphic() || picture.Width() != 1 || picture.Height() != 1)
            std::abort();
        if (Verbose)
            std::fprintf(stderr, "load within %dx%d: refused: %s\n", within.width(), within.height(), e.what());
        return; // a refused file is the expected outcome for most inputs
    }
    if (Verbose)
        std::fprintf(stderr, "load within %dx%d: %d x %d, image %d x %d\n", within.width(), within.height(),
                     picture.Width(), picture.Height(), picture.Graphic()->Image().width(),
                     picture.Graphic()->Image().height());
    // A decoded picture must be consistent.
    const TGraphic *g = picture.Graphic();
    if (!g || g->Width() <= 0 || g->Height() <= 0 || g->Image().isNull())
        std::abort();
    if (qint64(g->Width()) * g->Height() > MaxDecodePixels)
        std::abort();
    if (g->Image().width() > g->Width() || g->Image().height() > g->Height())
        std::abort();
}

} // namespace

#ifdef FUZZ_REDUCED_ONLY
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The headers' target: the colour conversion's fixed cost stays out of
    // every input (see TPCDGraphic).
    TPCDGraphic::KeepPhotoYccForFuzzing = true;
    return 0;
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = InputPath();
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
#ifdef FUZZ_REDUCED_ONLY
    const bool full = false;
#else
    const bool full = size > 0 && (data[size - 1] & 1) != 0;
#endif
    Load(path, full ? QSize() : QSize(159, 159));
    return 0;
}
