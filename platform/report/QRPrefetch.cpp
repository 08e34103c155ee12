#include "platform/report/QRPrefetch.h"

#include "platform/system/FileName.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// A decoded picture whose pixels were reduced after decoding; it keeps the
// full picture's size.
class TReducedGraphic : public TGraphicClone<TReducedGraphic>
{
public:
    TReducedGraphic(QImage image, int fullWidth, int fullHeight) { SetImage(std::move(image), fullWidth, fullHeight); }
    void LoadFromFile(const TPictureFile &file, QSize shownWithin) override
    {
        TPicture picture;
        picture.LoadFromOpenFile(file, shownWithin);
        if (const TGraphic *g = picture.Graphic())
            SetImage(g->Image(), g->Width(), g->Height());
    }
};

} // namespace

TQRPicturePrefetch::TQRPicturePrefetch()
{
    const int threads = std::max(1, QThread::idealThreadCount());
    FPool.setMaxThreadCount(threads);
    FDepth = std::max(4, threads * 2);
}

TQRPicturePrefetch::~TQRPicturePrefetch()
{
    Drop(FEntries.begin(), FEntries.end());
    FPool.waitForDone();
}

void TQRPicturePrefetch::Drop(std::map<int, Entry>::iterator first, std::map<int, Entry>::iterator last)
{
    for (auto it = first; it != last; ++it)
        it->second.Result.cancel(); // not started yet: never runs
    FEntries.erase(first, last);
}

void TQRPicturePrefetch::Reset(QSize shownWithin)
{
    // The decoders' one-time set-up happens here, on the user-interface
    // thread, before any worker decodes.
    PrepareDecoders();
    Drop(FEntries.begin(), FEntries.end());
    FWithin = shownWithin;
}

void TQRPicturePrefetch::WaitForDone()
{
    FPool.waitForDone();
}

void TQRPicturePrefetch::Reduce(TPicture &picture, QSize shownWithin)
{
    const TGraphic *g = picture.Graphic();
    if (!g || g->Empty() || shownWithin.isEmpty())
        return;
    const QSize full(g->Width(), g->Height());
    const QSize fitted = full.scaled(shownWithin, Qt::KeepAspectRatio);
    const QImage &image = g->Image();
    if (fitted.width() >= full.width() || (image.width() <= fitted.width() && image.height() <= fitted.height()))
        return; // shown at least at full size, or already small enough
    // Smooth scaling needs true colour: palette and one-bit pictures are
    // turned into it first.
    const QImage source = image.depth() >= 24 ? image
                          : image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                          : QImage::Format_RGB32);
    QImage reduced = source.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    picture.SetGraphic(std::make_unique<TReducedGraphic>(std::move(reduced), full.width(), full.height()));
}

void TQRPicturePrefetch::Schedule(int index, const QString &fileName)
{
    const QString path = AbsolutePath(fileName);
    const auto it = FEntries.find(index);
    if (it != FEntries.end()) {
        if (it->second.Path == path)
            return;
        it->second.Result.cancel();
        FEntries.erase(it);
    }
    const QSize within = FWithin;
    // The file as it is now, before it is read: its cell takes the picture
    // only if the file is still the same then.
    Entry entry{path, TFileStamp::Of(path), {}};
    entry.Result = QtConcurrent::run(&FPool, [path, within]() -> std::shared_ptr<TGraphic> {
        try {
            TPicture picture;
            picture.LoadFromFile(path, within);
            Reduce(picture, within);
            return picture.Graphic() ? std::shared_ptr<TGraphic>(picture.Graphic()->Clone()) : nullptr;
        } catch (...) {
            return nullptr; // the report's own load raises the error, in order
        }
    });
    FEntries.emplace(index, std::move(entry));
}

void TQRPicturePrefetch::Load(int index, const QString &fileName, TPicture &picture)
{
    Drop(FEntries.begin(), FEntries.lower_bound(index));
    const auto it = FEntries.find(index);
    if (it != FEntries.end()) {
        Entry entry = std::move(it->second);
        FEntries.erase(it);
        const QString path = AbsolutePath(fileName);
        if (entry.Path == path) {
            std::shared_ptr<TGraphic> graphic = entry.Result.result();
            // The file as it is now: one deleted or rewritten since it was
            // scheduled is loaded again (and a file gone stops the run).
            if (graphic && TFileStamp::Of(path).SameAs(entry.Stamp)) {
                picture.SetGraphic(graphic->Clone());
                return;
            }
        }
    }
    // Not decoded ahead, decoded from another file, changed since, or
    // failed: load it here, which raises the load's own error.
    TPicture loaded;
    loaded.LoadFromFile(fileName, FWithin);
    Reduce(loaded, FWithin);
    picture.Assign(loaded);
}
