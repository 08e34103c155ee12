// Writes the entries of the cells an open had to decode, after it, on
// threads of idle priority (half the machine): the standard's 256-pixel
// thumbnail, as the open made it from its own decode where that had pixels
// enough, else from the picture decoded again for it (a 640 x 480 JPEG,
// decoded at 1/4 for its cell: decoding it at 1/2 in the open would cost
// less processor time in all, but make the open itself half as slow again),
// and the cell's own scaled picture beside it (CellCache.h), so that the
// next open shows exactly what this one shows. A file changed since the open is left for the next one; an entry
// that cannot be written is skipped. Start, Stop and Wait belong to one
// thread (the user interface's).
#pragma once

#include "app/CellCache.h"
#include "app/CellStyle.h"

#include <memory>
#include <vector>

class QThreadPool;
class TThumbnail;
class TThumbnailCache;
class TThumbnailStore;

class TThumbnailWriter
{
public:
    TThumbnailWriter();
    ~TThumbnailWriter();
    // Stops what runs, and writes the entries of `pending` in the background;
    // the cells are copied (the grid's may go first), the store is shared.
    void Start(std::vector<TPendingEntry> pending, const TThumbnailCache &cache,
               std::shared_ptr<TThumbnailStore> store, const std::vector<TThumbnail *> &cells,
               const TThumbnailStyle &style);
    // Drops what has not started and waits for what has.
    void Stop();
    // Waits until every entry is written.
    void Wait();
    // Makes the writing threads now, so that the first open does not wait
    // for them to be made.
    void Ready();

private:
    struct TJob;
    void MakePool();
    std::unique_ptr<QThreadPool> FPool;
    std::shared_ptr<TJob> FJob;
};
