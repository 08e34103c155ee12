// The loading of an open: every picture of a folder into its cell, on all
// the loading pool's threads at once, each with a picture, a bitmap and a
// decode-ahead queue of its own, the scaled pictures kept in the store.
#pragma once

#include "app/CellCache.h"
#include "app/CellStyle.h"

#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

class QThreadPool;
class TThumbnail;
class TThumbnailStore;

// Renders paths[i] into cells[i] for every i, and keeps the scaled pictures
// in `store`. With a cache, matching entries are used in place of decoding,
// and the cells that had to be decoded are added to `pending`. Returns when
// every cell is rendered. Meanwhile `progress(done, total)` is called from
// the calling thread every few tenths of a second; no event is handled.
// `meanwhile`, when given, is run once on the calling thread as soon as the
// pool's threads have their work (work of the caller's that does not touch
// the cells, done while it would only wait). An error other than a picture
// that fails to load is raised again here, once every thread is done.
void RenderThumbnails(const QStringList &paths, const std::vector<TThumbnail *> &cells,
                      const TThumbnailStyle &style, TThumbnailStore &store, QThreadPool &pool,
                      const std::function<void(int done, int total)> &progress,
                      const TThumbnailCaching &caching = {}, std::vector<TPendingEntry> *pending = nullptr,
                      const std::function<void()> &meanwhile = {});

// The workers of one RenderThumbnails: each takes the next picture not
// taken until none is left. The first error of a worker stops the others
// after their current picture; Join raises it (before any error of the
// caller's own, given to Fail).
class TThumbnailLoaders
{
public:
    TThumbnailLoaders(const QStringList &paths, const std::vector<TThumbnail *> &cells,
                      const TThumbnailStyle &style, TThumbnailStore &store, const TThumbnailCaching &caching,
                      std::vector<TPendingEntry> *pending);
    int Total() const { return FTotal; }
    // Starts one worker per thread of the pool, at most one per picture.
    void Start(QThreadPool &pool);
    // Waits for every worker, calling tick every tenth of a second until
    // they are done (not again once it has failed), then raises the error.
    void Join(const std::function<void(int done, int total)> &progress);
    // Keeps an error of the caller's, raised by Join unless a worker failed.
    void Fail(std::exception_ptr error);

private:
    struct TWorker;
    struct TTaken;
    void Work();
    void Load(TWorker &worker);
    TTaken Take(TWorker &worker);
    void Finish(TWorker &worker, TTaken &taken);
    void KeepLarge(TWorker &worker, TPendingEntry &entry);
    void Keep(std::exception_ptr error, bool fromWorker);

    const QStringList &FPaths;
    const std::vector<TThumbnail *> &FCells;
    const TThumbnailStyle &FStyle;
    TThumbnailStore &FStore;
    const TThumbnailCaching &FCaching;
    const TThumbnailCache *FCache = nullptr; // nullptr: no cache
    std::vector<TPendingEntry> *FPending;
    const int FTotal;
    std::atomic<int> FNext{0};
    std::atomic<int> FDone{0};
    std::mutex FLock;
    std::condition_variable FFinished;
    int FRunning = 0;
    std::exception_ptr FError;
    bool FErrorIsWorkers = false;
};
