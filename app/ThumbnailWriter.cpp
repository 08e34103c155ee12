/*
 * Writes cache entries behind an open, on a small pool of low-priority threads. A start copies all
 * it needs into one shared job; each worker then claims entry after entry from it through an
 * atomic counter, until none is left or the job is cancelled. The last worker to finish wakes
 * whoever waits for the job, while the pool's threads stay for the next one.
 */
#include "app/ThumbnailWriter.h"

#include "app/ThumbnailStore.h"
#include "app/Vignettes.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/LargeThumbnail.h"
#include "platform/graphics/ThumbnailCache.h"
#include "platform/system/HeapTrim.h"
#include "platform/system/ReadyThreads.h"

#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <mutex>



struct TThumbnailWriter::TJob
{
    // Fixed before the first worker starts, as are the cells and the style: the workers read them
    // without a lock.
    std::vector<TPendingEntry> Pending;
    TThumbnailCache Cache;
    std::shared_ptr<TThumbnailStore> Store;
    std::vector<TThumbnail> Cells; // copies: the grid's cells may go first
    TThumbnailStyle Style;
    std::atomic<size_t> Next{0};
    std::atomic<bool> Cancelled{false};
    std::atomic<int> Running{0};
    std::mutex DoneLock;
    std::condition_variable Done; // Running has come to 0

    void WriteOne(const TPendingEntry &item, TPicture &picture)
    {
        // A file changed since it was decoded is left for the next open.
        const TThumbnailSource source = Cache.Source(item.Path);
        // Checked before the failure is stored too, so that an old failure is not recorded against
        // a changed file.
        if (!source.Valid || source.MTime != item.MTime || source.Size != item.Size)
            return;
        if (item.Failed) {
            Cache.StoreFailure(source);
            return;
        }
        // The picture the open made for the entry, else the picture decoded
        // again for it.
        QSize full = item.Full;
        // A slot that reads back null is treated like no picture at all: the file is decoded
        // again.
        QImage large = item.LargeSlot != TThumbnailStore::NoSlot ? Store->Read(item.LargeSlot, item.LargeSize)
                                                                  : item.Large;
        if (large.isNull()) {
            try {
                picture.LoadFromFile(item.Path, QSize(LargeThumbnailSize, LargeThumbnailSize));
            } catch (...) {
                return;
            }
            full = QSize(picture.Width(), picture.Height());
            const QImage &image = picture.Graphic()->Image();
            if (full.isEmpty() || image.isNull())
                return;
            large = LargeThumbnailOf(image, full);
            if (large.isNull())
                return;
        }
        QByteArray chunk;
        // The index counts in the whole list given to Start, so that list must keep the order the
        // entries were numbered in.
        const TThumbnail &cell = Cells[size_t(item.Index)];
        // Read and not Get, which belongs to the user-interface thread. For a cell showing no
        // picture the chunk stays empty and the entry is stored all the same.
        if (cell.Shows == TThumbnail::tsPicture)
            chunk = EncodeCellChunk(Store->Read(cell.Slot, Style.DevicePicture(cell.PictureRect()).size()), Style,
                                    item.Opaque);
        Cache.Store(source, large, full, chunk);
    }
};

// Defined here, where QThreadPool and TJob are complete: the header only declares them.
TThumbnailWriter::TThumbnailWriter() = default;

TThumbnailWriter::~TThumbnailWriter()
{
    Stop();
}

void TThumbnailWriter::Start(std::vector<TPendingEntry> pending, const TThumbnailCache &cache,
                             std::shared_ptr<TThumbnailStore> store, const std::vector<TThumbnail *> &cells,
                             const TThumbnailStyle &style)
{
    // Comes before the test for work, so that a start with nothing pending still ends the previous
    // job.
    Stop();
    if (pending.empty() || !cache.Enabled())
        return;
    MakePool();
    auto job = std::make_shared<TJob>();
    job->Pending = std::move(pending);
    job->Cache = cache;
    job->Store = std::move(store);
    job->Cells.reserve(cells.size());
    for (const TThumbnail *cell : cells)
        job->Cells.push_back(*cell);
    job->Style = style;
    FJob = job;
    // With 8 threads and 3 entries, 3 workers; with 100 entries, 8.
    const int workers = int(std::min<size_t>(size_t(FPool->maxThreadCount()), job->Pending.size()));
    // Set to the full count before any worker starts: counted up one by one, it could fall to 0
    // while others were still to come.
    job->Running = workers;
    for (int w = 0; w < workers; ++w)
        FPool->start([job] {
            {
                // One for each worker, cleared between entries and destroyed with this block,
                // before the heaps are trimmed.
                TPicture picture;
                for (size_t i = job->Next++; i < job->Pending.size() && !job->Cancelled; i = job->Next++) {
                    // An entry that throws is given up alone; the worker goes on and still counts
                    // itself out of Running.
                    try {
                        job->WriteOne(job->Pending[i], picture);
                    } catch (...) {
                    }
                    picture.Clear();
                }
            }
            if (--job->Running > 0)
                return;
            // What the decoding freed goes back to the system.
            TrimHeaps();
            // Running fell outside the lock. Taking it here keeps the notification from slipping
            // between a waiter's test and its sleep.
            std::lock_guard guard(job->DoneLock);
            job->Done.notify_all();
        });
}

void TThumbnailWriter::MakePool()
{
    if (FPool)
        return;
    FPool = std::make_unique<QThreadPool>();
    // Half the machine, at idle priority: the user keeps the rest.
    FPool->setMaxThreadCount(std::max(1, QThread::idealThreadCount() / 2));
    FPool->setThreadPriority(QThread::IdlePriority);
}

void TThumbnailWriter::Ready()
{
    MakePool();
    StartEveryThread(*FPool);
}

void TThumbnailWriter::Stop()
{
    // Workers look at this between entries, so one already begun is finished.
    if (FJob)
        FJob->Cancelled = true;
    Wait();
    FJob.reset();
}

void TThumbnailWriter::Wait()
{
    // The job's own end, not the pool's waitForDone(), which also ends the
    // pool's threads: they stay for the next open.
    if (!FJob)
        return;
    std::unique_lock guard(FJob->DoneLock);
    FJob->Done.wait(guard, [this] { return FJob->Running == 0; });
}
