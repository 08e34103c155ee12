// The persistent thumbnail cache as the grid uses it: the private chunk an
// entry carries (the cell's own scaled picture, so that the next open shows
// exactly what this one showed), the look-up of a cell's entry, and the
// reading again of a cell whose picture stays in its entry.
#pragma once

#include "app/CellRender.h"
#include "app/CellStyle.h"
#include "platform/graphics/ThumbnailCache.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

class TBitmap;

// The persistent thumbnail cache as the grid uses it, for one open.
struct TThumbnailCaching
{
    const TThumbnailCache *Cache = nullptr; // nullptr or off: no cache
    QString Folder;    // the folder as opened: the start of every path
    QString Canonical; // the same folder with its links resolved, for the entries' URIs
};

// A cell whose picture was decoded: its entry is to be written.
struct TPendingEntry
{
    int Index = 0;
    QString Path; // as the entry names it
    qint64 MTime = 0, Size = 0;
    bool Failed = false;
    bool Opaque = true;
    // The entry's picture made from the open's own decode, when that had
    // pixels enough for it: kept in the grid's store (LargeSlot, of
    // LargeSize) or, with an alpha channel, here (Large). Neither: the
    // picture is decoded again for its entry.
    QSize Full; // the picture's own size
    QSize LargeSize;
    qint64 LargeSlot = -1;
    QImage Large;
};

// The private chunk of an entry: the cell's scaled picture with what it was
// made for. Empty when it cannot be made.
QByteArray EncodeCellChunk(const QImage &picture, const TThumbnailStyle &style, bool opaque);
// The scaled picture of a private chunk, when it was made for a cell of this
// style and geometry; null otherwise. A chunk written before pictures were
// shown in their own colours counts only for the picture at picturePath
// when that picture carries no colour profile (its header is read then).
QImage DecodeCellChunk(const QByteArray &chunk, const TThumbnailStyle &style, const TThumbnailGeometry &g,
                       const QString &picturePath = QString());

// The same straight into `picture`, made beforehand at the size the chunk
// must hold, in Format_RGB888 or Format_RGB32; false when the chunk does not
// give it (`picture` is then in any state).
bool DecodeCellChunkInto(const QByteArray &chunk, const TThumbnailStyle &style, const TThumbnailGeometry &g,
                         QImage &picture, const QString &picturePath = QString());

// Whether a private chunk was made for a cell of this style and geometry
// (its header alone is read: its picture may still turn out damaged).
bool CellChunkFits(const QByteArray &chunk, const TThumbnailStyle &style, const TThumbnailGeometry &g,
                   const QString &picturePath = QString());

// The path a cell's entry is named by: under the folder's canonical path.
QString EntryPathOf(const QString &path, const TThumbnailCaching &caching);

// What one cell shows, from the cache when it has a matching entry (found
// true); otherwise the cell is to be decoded.
TCellPicture CellFromCache(const TThumbnailCache &cache, const TThumbnailSource &source,
                           const TThumbnailStyle &style, TBitmap &bitmap, bool &found);

// Reads a cell's picture again, for a store's entry slots
// (TThumbnailStore::Reload): from the entry of paths[index] when it still
// matches the cell's size, otherwise from the picture itself. Copies what it
// needs, so that it outlives the open; safe from any thread.
class TEntryReload
{
public:
    TEntryReload(QStringList paths, const TThumbnailCache &cache, const TThumbnailCaching &caching,
                 const TThumbnailStyle &style);
    QImage operator()(int index, QSize size) const;
    // The picture straight into `into` (made at its size), when the entry
    // still gives it; false otherwise (the call above then).
    bool Into(int index, QImage &into) const;

private:
    QStringList FPaths;
    TThumbnailCache FCache;
    TThumbnailCaching FNames; // the folder's names alone
    TThumbnailStyle FStyle;
    // The entry of paths[index] when it matches.
    TThumbnailEntry Entry(int index) const;
};
