#include "app/RenderThumbnails.h"

#include "app/CellRender.h"

#include "app/ThumbnailStore.h"
#include "app/Vignettes.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/LargeThumbnail.h"
#include "platform/graphics/ThumbnailCache.h"

#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <memory>

// What one worker holds: no more full pictures are alive at once than there
// are workers.
struct TThumbnailLoaders::TWorker
{
    explicit TWorker(TThumbnailStore &store)
        : Kept(store)
    {
    }
    TPicture Picture;
    TBitmap Bitmap;
    TPictureQueue Queue;
    TThumbnailStore::TBatch Kept;
    std::vector<TPendingEntry> Decoded;
};

// A picture a worker took: its entry looked up, and its file handed to the
// decoders when it has to be decoded.
struct TThumbnailLoaders::TTaken
{
    int Index = -1;
    TThumbnailSource Source;
    bool Found = false;
    TCellPicture Shown;
};

TThumbnailLoaders::TThumbnailLoaders(const QStringList &paths, const std::vector<TThumbnail *> &cells,
                                     const TThumbnailStyle &style, TThumbnailStore &store,
                                     const TThumbnailCaching &caching, std::vector<TPendingEntry> *pending)
    : FPaths(paths), FCells(cells), FStyle(style), FStore(store), FCaching(caching),
      FCache(caching.Cache && caching.Cache->Enabled() ? caching.Cache : nullptr), FPending(pending),
      FTotal(int(std::min<qsizetype>(paths.size(), qsizetype(cells.size()))))
{
}

void TThumbnailLoaders::Start(QThreadPool &pool)
{
    if (FTotal == 0)
        return;
    const int workers = std::max(1, std::min(pool.maxThreadCount(), FTotal));
    FRunning = workers;
    for (int w = 0; w < workers; ++w)
        pool.start([this] { Work(); });
}

void TThumbnailLoaders::Work()
{
    try {
        TWorker worker(FStore);
        Load(worker);
    } catch (...) {
        Keep(std::current_exception(), true);
        FNext = FTotal; // the others stop after their current picture
    }
    std::lock_guard guard(FLock);
    if (--FRunning == 0)
        FFinished.notify_all();
}

void TThumbnailLoaders::Load(TWorker &worker)
{
    // Each picture is taken one ahead of the one finished: the next one
    // decodes while this worker scales and keeps the last.
    TTaken current = Take(worker);
    while (current.Index >= 0) {
        TTaken following = Take(worker);
        Finish(worker, current);
        current = std::move(following);
    }
    worker.Kept.Flush();
    if (FPending && !worker.Decoded.empty()) {
        std::lock_guard guard(FLock);
        FPending->insert(FPending->end(), worker.Decoded.begin(), worker.Decoded.end());
    }
}

TThumbnailLoaders::TTaken TThumbnailLoaders::Take(TWorker &worker)
{
    TTaken t;
    t.Index = FNext++;
    if (t.Index >= FTotal) {
        t.Index = -1;
        return t;
    }
    const QString &path = FPaths.at(t.Index);
    if (FCache) {
        t.Source = FCache->Source(EntryPathOf(path, FCaching));
        if (t.Source.Valid)
            t.Shown = CellFromCache(*FCache, t.Source, FStyle, worker.Bitmap, t.Found);
    }
    if (!t.Found)
        worker.Queue.Add(path, CellDecodeSize(FStyle));
    return t;
}

void TThumbnailLoaders::Finish(TWorker &worker, TTaken &t)
{
    const int i = t.Index;
    TCellPicture &shown = t.Shown;
    if (!t.Found) {
        shown = RenderCellPicture(FPaths.at(i), FStyle, worker.Picture, worker.Bitmap, &worker.Queue);
        // A file that could not be opened may be readable later without
        // being changed: no failure entry.
        if (t.Source.Valid && !shown.CouldNotOpen && shown.Shows != TThumbnail::tsNothing) {
            TPendingEntry entry;
            entry.Index = i;
            entry.Path = t.Source.Path;
            entry.MTime = t.Source.MTime;
            entry.Size = t.Source.Size;
            entry.Failed = shown.Shows == TThumbnail::tsError;
            entry.Opaque = shown.Opaque;
            if (shown.Shows == TThumbnail::tsPicture)
                KeepLarge(worker, entry);
            worker.Decoded.push_back(std::move(entry));
        }
        // Let go of the decoded picture before the next one is taken.
        worker.Picture.Clear();
    }
    TThumbnail &cell = *FCells[size_t(i)];
    cell.Shows = shown.Shows;
    cell.Failed = shown.Shows == TThumbnail::tsError;
    if (shown.Shows == TThumbnail::tsPicture) {
        cell.PictureX = short(shown.Geometry.X);
        cell.PictureY = short(shown.Geometry.Y);
        cell.PictureWidth = short(shown.Geometry.Width);
        cell.PictureHeight = short(shown.Geometry.Height);
        // A picture of an entry of ours is read from it when painted; the
        // others are kept in the store.
        cell.Slot = shown.FromEntry ? TThumbnailStore::EntrySlot(i) : worker.Kept.Put(shown.Picture);
    }
    ++FDone;
}

void TThumbnailLoaders::KeepLarge(TWorker &worker, TPendingEntry &entry)
{
    // The entry's picture from this decode when it serves, rather than a
    // second decode for it after the open.
    const TGraphic *graphic = worker.Picture.Graphic();
    const QSize full(worker.Picture.Width(), worker.Picture.Height());
    if (!graphic || !GivesLargeThumbnail(graphic->Image().size(), full))
        return;
    QImage large = LargeThumbnailOf(graphic->Image(), full);
    if (large.isNull())
        return;
    entry.Full = full;
    entry.LargeSize = large.size();
    if (large.format() == QImage::Format_RGB888)
        entry.LargeSlot = worker.Kept.Put(large);
    else
        entry.Large = std::move(large);
}

void TThumbnailLoaders::Keep(std::exception_ptr error, bool fromWorker)
{
    std::lock_guard guard(FLock);
    if (!FError || (fromWorker && !FErrorIsWorkers)) {
        FError = std::move(error);
        FErrorIsWorkers = fromWorker;
    }
}

void TThumbnailLoaders::Fail(std::exception_ptr error)
{
    Keep(std::move(error), false);
}

void TThumbnailLoaders::Join(const std::function<void(int done, int total)> &progress)
{
    // Here, without handling events, with progress now and then.
    bool reporting = bool(progress);
    std::unique_lock guard(FLock);
    while (FRunning > 0) {
        FFinished.wait_for(guard, std::chrono::milliseconds(100));
        if (FRunning == 0 || !reporting)
            continue;
        guard.unlock();
        try {
            progress(FDone.load(), FTotal);
        } catch (...) {
            reporting = false;
            Fail(std::current_exception());
        }
        guard.lock();
    }
    if (FError)
        std::rethrow_exception(FError);
}

void RenderThumbnails(const QStringList &paths, const std::vector<TThumbnail *> &cells,
                      const TThumbnailStyle &style, TThumbnailStore &store, QThreadPool &pool,
                      const std::function<void(int done, int total)> &progress, const TThumbnailCaching &caching,
                      std::vector<TPendingEntry> *pending, const std::function<void()> &meanwhile)
{
    if (caching.Cache && caching.Cache->Enabled()) {
        const auto reload = std::make_shared<const TEntryReload>(paths, *caching.Cache, caching, style);
        store.Reload = [reload](int index, QSize size) { return (*reload)(index, size); };
        store.ReloadInto = [reload](int index, QImage &into) { return reload->Into(index, into); };
    }
    TThumbnailLoaders loaders(paths, cells, style, store, caching, pending);
    if (loaders.Total() == 0)
        return;
    loaders.Start(pool);
    if (meanwhile) {
        try {
            meanwhile();
        } catch (...) {
            loaders.Fail(std::current_exception());
        }
    }
    loaders.Join(progress);
}
