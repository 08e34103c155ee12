// The picture container with its decoders in the helpers: the same pictures
// and errors as in the program, the other decoders left in the program,
// failed helpers, queues of loads, and one load a core.
#include "app/CellStyle.h"
#include "app/RenderThumbnails.h"
#include "app/ThumbnailStore.h"
#include "app/Vignettes.h"
#include "platform/graphics/Graphics.h"
#include "platform/sandbox/ContainerRoute.h"
#include "platform/sandbox/DecoderPool.h"
#include "platform/sandbox/SandboxProtocol.h"

#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFont>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>

using namespace Sandbox;

namespace {

class ScopedInProcess
{
public:
    ScopedInProcess() { qputenv("VORTANE_DECODE_IN_PROCESS", "1"); }
    ~ScopedInProcess() { qunsetenv("VORTANE_DECODE_IN_PROCESS"); }
};

struct TLoad
{
    bool Ok = false;
    int Width = 0, Height = 0;
    QImage Image;
    std::string ErrorType;
    QString Message;
};

// What load loads into a new container.
TLoad Loaded(const std::function<void(TPicture &)> &load)
{
    TLoad l;
    TPicture picture;
    try {
        load(picture);
        l.Ok = true;
        l.Width = picture.Width();
        l.Height = picture.Height();
        if (picture.Graphic())
            l.Image = picture.Graphic()->Image();
    } catch (const std::exception &e) {
        l.ErrorType = typeid(e).name();
        l.Message = MessageOf(e);
    }
    return l;
}

TLoad Load(const QString &path, QSize within)
{
    return Loaded([&](TPicture &picture) { picture.LoadFromFile(path, within); });
}

// Every sample and every picture fixture, sorted.
QStringList SamplesAndFixtures()
{
    QStringList files;
    for (const QString &folder : {SamplesDir(), FixturesDir() + QStringLiteral("/graphics")}) {
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
    }
    files.sort();
    return files;
}

void ExpectSame(const TLoad &a, const TLoad &b)
{
    ASSERT_EQ(a.Ok, b.Ok) << a.Message.toStdString() << " / " << b.Message.toStdString();
    EXPECT_EQ(a.ErrorType, b.ErrorType);
    EXPECT_EQ(a.Message.toStdString(), b.Message.toStdString());
    EXPECT_EQ(a.Width, b.Width);
    EXPECT_EQ(a.Height, b.Height);
    EXPECT_EQ(a.Image.format(), b.Image.format());
    EXPECT_TRUE(a.Image == b.Image);
}

} // namespace

// Every sample and every damaged or unusual fixture gives the same picture,
// or the same error, sandboxed as in the program.
TEST(SandboxedContainer, SameOutcomeAsInProcess)
{
    ASSERT_FALSE(InProcessDecoding());
    const QStringList files = SamplesAndFixtures();
    ASSERT_GT(files.size(), 40);
    int decoded = 0;
    for (const QString &file : files) {
        if (!TPicture::HasFileFormat(FileExtension(file)))
            continue;
        for (const QSize within : {QSize(), QSize(159, 159)}) {
            SCOPED_TRACE(file.toStdString() + (within.isValid() ? " reduced" : " full"));
            const TLoad sandboxed = Load(file, within);
            TLoad inProcess;
            {
                ScopedInProcess local;
                inProcess = Load(file, within);
            }
            ExpectSame(sandboxed, inProcess);
            decoded += sandboxed.Ok;
        }
    }
    EXPECT_GT(decoded, 20);
}

// A decoder registered by anyone else runs in the program: the helpers know
// only the program's own.
TEST(SandboxedContainer, OtherDecodersRunInTheProgram)
{
    class TLocal : public TGraphicClone<TLocal>
    {
    public:
        void LoadFromFile(const TPictureFile &, QSize) override { SetImage(QImage(5, 4, QImage::Format_RGB32)); }
    };
    const TPicture::Factory previous =
        TPicture::RegisterFileFormat(QStringLiteral("sbxlocal"), QString(), [] { return std::make_unique<TLocal>(); });
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.sbxlocal"));
    WriteBytes(path, QByteArrayLiteral("x"));
    const TLoad l = Load(path, QSize());
    TPicture::UnregisterFileFormat(QStringLiteral("sbxlocal"));
    ASSERT_TRUE(l.Ok) << l.Message.toStdString();
    EXPECT_EQ(l.Width, 5);
}

// A helper that fails a picture (here: no answer within a time limit of
// nothing) fails the load with the error class and language of the file's
// decoder; the container keeps what it held, and the grid shows its error cell.
TEST(SandboxedContainer, AFailedHelperFailsTheLoadWithTheDecodersErrorClass)
{
    TDecoderPool::Instance().SetTimeLimit(std::chrono::milliseconds(0));
    struct Restore
    {
        ~Restore() { TDecoderPool::Instance().SetTimeLimit(DecodeTimeLimit); }
    } restore;
    struct Case
    {
        const char *File;
        std::string Type;
        bool French;
    };
    const TThumbnailStyle style = MakeThumbnailStyle(159, Qt::white, Qt::black, QFont());
    for (const Case &c : {Case{"paysage.jpg", typeid(EJPEG).name(), true},
                          Case{"mosaique.bmp", typeid(EInvalidGraphic).name(), true},
                          Case{"etoile.gif", typeid(EGIFException).name(), false},
                          Case{"disques.png", typeid(EPNGError).name(), false},
                          Case{"degrade.tif", typeid(EInvalidGraphic).name(), false},
                          Case{"dessin.pcx", typeid(EInvalidGraphic).name(), false}}) {
        SCOPED_TRACE(c.File);
        const QString path = SamplesDir() + QLatin1Char('/') + QLatin1String(c.File);
        TPicture picture;
        picture.SetGraphic(std::make_unique<TBitmap>(1, 1));
        try {
            picture.LoadFromFile(path, QSize(159, 159));
            ADD_FAILURE() << "no error";
        } catch (const std::exception &e) {
            EXPECT_EQ(typeid(e).name(), c.Type);
            EXPECT_EQ(MessageOf(e).toStdString(), FaultText(TFault::TimedOut, 0, c.French).toStdString());
        }
        EXPECT_EQ(picture.Width(), 1);

        TThumbnail cell;
        TThumbnailStore store;
        QThreadPool pool;
        RenderThumbnails({path}, {&cell}, style, store, pool, [](int, int) {});
        EXPECT_TRUE(cell.Failed);
        EXPECT_EQ(cell.Shows, TThumbnail::tsError);
    }
}

// Pictures loaded through a queue, one ahead as the grid loads them, are
// what LoadFromFile loads, errors included: sandboxed and in the program,
// for every sample and fixture, a missing file, an unknown extension and a
// decoder that runs in the program.
TEST(SandboxedContainer, AQueueLoadsWhatLoadFromFileLoads)
{
    class TLocal : public TGraphicClone<TLocal>
    {
    public:
        void LoadFromFile(const TPictureFile &, QSize) override
        {
            QImage image(5, 4, QImage::Format_RGB32);
            image.fill(Qt::blue);
            SetImage(image);
        }
    };
    TPicture::RegisterFileFormat(QStringLiteral("sbxlocal"), QString(), [] { return std::make_unique<TLocal>(); });
    QTemporaryDir dir;
    WriteBytes(dir.filePath(QStringLiteral("a.sbxlocal")), QByteArrayLiteral("x"));
    QStringList files = SamplesAndFixtures();
    files << dir.filePath(QStringLiteral("missing.jpg")) << dir.filePath(QStringLiteral("a.sbxlocal"))
          << dir.filePath(QStringLiteral("a.unknown")) << dir.path() + QStringLiteral("/.jpg");

    for (const bool inProcess : {false, true}) {
        std::unique_ptr<ScopedInProcess> local(inProcess ? new ScopedInProcess : nullptr);
        TPictureQueue queue;
        int next = 0;
        const auto add = [&] {
            if (next < files.size())
                queue.Add(files.at(next++), QSize(159, 159));
        };
        add();
        for (const QString &file : files) {
            SCOPED_TRACE(file.toStdString() + (inProcess ? " in the program" : " sandboxed"));
            add();
            const TLoad queued = Loaded([&](TPicture &picture) { queue.Take(picture); });
            ExpectSame(queued, Load(file, QSize(159, 159)));
        }
        EXPECT_TRUE(queue.Empty());
    }
    TPicture::UnregisterFileFormat(QStringLiteral("sbxlocal"));
}

// A picture that cannot be opened, or that another decoder reads, holds
// none of those behind it back from the helpers.
TEST(SandboxedContainer, AQueueHandsOverPastFilesItCannotHandOver)
{
    QTemporaryDir dir;
    TPictureQueue queue;
    queue.Add(dir.filePath(QStringLiteral("missing.jpg")));
    queue.Add(dir.filePath(QStringLiteral("a.unknown")));
    queue.Add(SamplesDir() + QStringLiteral("/paysage.jpg"));
    queue.Add(SamplesDir() + QStringLiteral("/etoile.gif"));
    EXPECT_EQ(queue.Handed(), 2);
    for (int i = 0; i < 2; ++i) {
        TPicture picture;
        EXPECT_ANY_THROW(queue.Take(picture));
    }
    TPicture picture;
    queue.Take(picture);
    EXPECT_GT(picture.Width(), 0);
    queue.Add(SamplesDir() + QStringLiteral("/disques.png"));
    EXPECT_EQ(queue.Handed(), 2);
}

// One loading thread a core, sandboxed or not, and a helper for each.
TEST(SandboxedContainer, OneLoadACore)
{
    const int cores = std::max(1, QThread::idealThreadCount());
    EXPECT_EQ(ParallelLoads(), cores * HelperLoadsPerCore);
    {
        ScopedInProcess inProcess;
        EXPECT_EQ(ParallelLoads(), cores);
    }
    TDecoderPool::Instance().StartAll();
    TDecoderPool::Instance().WaitForStarts();
    EXPECT_EQ(int(TDecoderPool::Instance().HelperPids().size()), cores * HelperLoadsPerCore);
}
