// The persistent thumbnail cache shared with the desktop, as the
// freedesktop.org Thumbnail Managing Standard lays it out:
//
//   $XDG_CACHE_HOME/thumbnails/large/<md5 of the file's URI>.png
//       256-pixel thumbnails, with the text chunks Thumb::URI, Thumb::MTime,
//       Thumb::Size, Thumb::Image::Width and Thumb::Image::Height;
//   $XDG_CACHE_HOME/thumbnails/fail/vortane-1.1/<md5>.png
//       the files this program could not decode.
//
// ($XDG_CACHE_HOME defaults to ~/.cache.) An entry counts only while its
// URI, modification time and (when the entry has it) size match the file.
// Entries are written under a temporary name and then renamed, files 0600 in
// folders 0700. A cache folder that is missing, unreadable, read-only or full
// makes lookups miss and writes fail, silently: the caller goes on as without
// a cache. All of it is safe from any number of threads at once.
//
// Beside the standard's picture, an entry may carry one private ancillary
// chunk of the caller's own bytes, which other programs pass over.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// The thumbnail side of a "large" entry.
inline constexpr int LargeThumbnailSize = 256;

// What tells which file an entry is for, and whether it still is that file.
struct TThumbnailSource
{
    bool Valid = false; // false: the file is not to be cached (see Source)
    QString Path;       // absolute path of the file
    QByteArray Uri;     // file:// URI made from the path's bytes
    qint64 MTime = 0;   // modification time, whole seconds
    qint64 Size = 0;    // bytes
};

// What a lookup found.
struct TThumbnailEntry
{
    enum TKind {
        ekMiss,   // nothing that matches the file: decode it
        ekHit,    // a matching entry
        ekFailed, // a matching failure entry: the file could not be decoded
    };
    TKind Kind = ekMiss;
    QSize ImageSize;     // the picture's own size (Thumb::Image::Width/Height); invalid if absent
    QByteArray Private;  // the private chunk, empty when the entry has none
    QImage Thumbnail;    // the entry's picture, when it was asked for
};

class TThumbnailCache
{
public:
    // A cache at `root` (the "thumbnails" folder); an empty root is a cache
    // that is off: every lookup misses, nothing is written.
    explicit TThumbnailCache(const QString &root = QString());

    // The cache of the user's session: $XDG_CACHE_HOME/thumbnails (or
    // ~/.cache/thumbnails), or off when VORTANE_NO_THUMBNAIL_CACHE is set to
    // anything but "" or "0".
    static TThumbnailCache FromEnvironment();

    bool Enabled() const { return !FRoot.isEmpty(); }
    const QString &Root() const { return FRoot; }

    // The identity of the file at `path` (absolute, cleaned, links of its
    // folder resolved by the caller if wanted). Not valid when the cache is
    // off, when the file cannot be examined or is not a regular file, and
    // for every file inside the cache folder, which is never thumbnailed.
    TThumbnailSource Source(const QString &path) const;

    // Looks the file up. With `wantThumbnail` false and an entry holding a
    // private chunk, the entry's picture is not decoded.
    TThumbnailEntry Lookup(const TThumbnailSource &source, bool wantThumbnail) const;

    // Writes the entry for `source`: `thumbnail` (at most 256 pixels a side)
    // for a picture of `imageSize`, and `privateChunk` when not empty.
    // Returns false when it could not be written.
    bool Store(const TThumbnailSource &source, const QImage &thumbnail, QSize imageSize,
               const QByteArray &privateChunk = QByteArray()) const;
    // Writes the failure entry for `source`.
    bool StoreFailure(const TThumbnailSource &source) const;

    // Where the entries of a URI live.
    QString EntryPath(const QByteArray &uri) const;
    QString FailurePath(const QByteArray &uri) const;

    // file:// followed by the path's bytes, every byte other than letters,
    // digits and !$&'()*+,-./:=@_~ written as %XX.
    static QByteArray FileUri(const QByteArray &pathBytes);
    // The bytes a path names on the file system (names that are not UTF-8
    // included, see platform/system/FileName.h).
    static QByteArray PathBytes(const QString &path);

private:
    bool Write(const QString &folder, const QString &target, const TThumbnailSource &source,
               const QImage &image, QSize imageSize, const QByteArray &privateChunk) const;

    QString FRoot;       // the thumbnails folder, cleaned; empty: off
    QByteArray FInside;  // its canonical bytes followed by '/'
};
