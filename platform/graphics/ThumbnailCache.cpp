// The thumbnail cache on libpng: entries are read up to their picture data
// first (the texts and the private chunk come before it), and the picture is
// decoded only when it is needed.
//
// Thread safety: every call works on its own png_struct and FILE; errors come
// back by longjmp to the call that owns them, and no object with a destructor
// lives between a setjmp and a longjmp.
#include "platform/graphics/ThumbnailCache.h"

#include "platform/graphics/PngBytes.h"
#include "platform/system/FileName.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The private chunk: ancillary, private, not safe to copy (it belongs with
// the picture the entry was made from).
constexpr png_byte PrivateChunkName[5] = {'v', 'c', 'E', 'L', '\0'};
// An entry larger than this is no thumbnail of ours or anyone's.
constexpr png_uint_32 MaxEntrySide = 4096;
// Given to libpng as its limit for the memory of a single chunk, so a damaged length cannot make a
// lookup claim more.
constexpr png_alloc_size_t MaxChunkBytes = png_alloc_size_t(8) << 20;

// How an entry's picture is compressed, chosen by processor time against
// size (bench/entry_png.cpp): photo-like 256 x 192 pictures find next to no
// repeated strings for zlib, so run lengths alone after libpng's choice of
// filter for each row take 0.99 times the room of libpng's default settings
// in a fifth of their time.
constexpr TPngSettings EntryPngSettings{1, PNG_ALL_FILTERS, Z_RLE};

// Failures are kept apart under the program's own name and version, so what this version cannot
// read does not count as failed for others.
const char FailFolder[] = "fail/vortane-1.1";
const char Software[] = "VORTANE 1.1";

// libpng requires that an error handler does not return. The jump lands at the setjmp in
// ReadEntry, and the message is dropped because a damaged entry is simply treated as stale.
[[noreturn]] void Error(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// Stands in for libpng's own handler, which would print to stderr.
void Warning(png_structp, png_const_charp) {}

// Owns what one ReadEntry call opens. It is made before the setjmp, so its destructor runs on each
// way out, including after an error has jumped back.
struct Reader
{
    FILE *file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    QImage image;
    // Held here and not beside its use, where a longjmp would skip the vector's destructor.
    std::vector<png_bytep> rows;
    ~Reader()
    {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        if (file)
            std::fclose(file);
    }
};

// Takes a whole decimal number and leaves value untouched on failure, so defaults such as width =
// -1 survive. Empty text, "12x" and numbers beyond 64 bits are refused.
bool ParseInteger(const char *text, qint64 &value)
{
    if (!text || !*text)
        return false;
    char *end = nullptr;
    // strtoll reports overflow through errno alone and does not clear it on success, so it has to
    // be zero beforehand.
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0')
        return false;
    value = v;
    return true;
}

// The texts of an entry that tell which file it is for.
struct EntryTexts
{
    QByteArray uri;
    bool haveMTime = false, haveSize = false;
    qint64 mtime = 0, size = 0, width = -1, height = -1;

    // May run twice on one entry, before and after the picture; a later text with the same key
    // replaces the earlier value.
    void Read(png_structp png, png_infop info)
    {
        png_textp text = nullptr;
        int count = 0;
        png_get_text(png, info, &text, &count);
        for (int i = 0; i < count; ++i) {
            const char *key = text[i].key;
            const char *value = text[i].text ? text[i].text : "";
            if (std::strcmp(key, "Thumb::URI") == 0)
                uri = QByteArray(value);
            else if (std::strcmp(key, "Thumb::MTime") == 0)
                haveMTime = ParseInteger(value, mtime);
            else if (std::strcmp(key, "Thumb::Size") == 0)
                haveSize = ParseInteger(value, size);
            else if (std::strcmp(key, "Thumb::Image::Width") == 0)
                ParseInteger(value, width);
            else if (std::strcmp(key, "Thumb::Image::Height") == 0)
                ParseInteger(value, height);
        }
    }

    // The standard's rule: the URI and the time must match, and the size
    // too when the entry gives it.
    bool Match(const TThumbnailSource &source) const
    {
        // The URI is compared although the file name is its hash, so two URIs with the same hash
        // cannot share a picture. A missing or unreadable time is a mismatch.
        return !uri.isEmpty() && uri == source.Uri && haveMTime && mtime == source.MTime &&
               (!haveSize || size == source.Size);
    }
};

enum class ReadOutcome { Missing, Stale, Match };

// Reads the entry at `path`; on a match, fills `entry` (its picture only when
// `wantThumbnail`, or when it has no private chunk and `thumbnailIfNoPrivate`).
ReadOutcome ReadEntry(const QString &path, const TThumbnailSource &source, bool wantThumbnail,
                      bool thumbnailIfNoPrivate, TThumbnailEntry &entry)
{
    Reader r;
    r.file = std::fopen(TThumbnailCache::PathBytes(path).constData(), "rbe");
    if (!r.file)
        return ReadOutcome::Missing;
    // Checked by hand before any libpng structure is made, so an empty or foreign file costs 8
    // bytes of reading.
    png_byte signature[8];
    if (std::fread(signature, 1, 8, r.file) != 8 || png_sig_cmp(signature, 0, 8) != 0)
        return ReadOutcome::Stale;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Error, Warning);
    if (!r.png)
        return ReadOutcome::Stale;
    r.info = png_create_info_struct(r.png);
    if (!r.info)
        return ReadOutcome::Stale;

    // Changed after setjmp and read after a possible longjmp; without volatile its value would
    // then be indeterminate. It stays Stale until everything needed has been read, so an error
    // partway gives Stale.
    volatile ReadOutcome outcome = ReadOutcome::Stale;
    // The pointer itself is volatile, so that the delete at the end sees it after a jump too.
    EntryTexts *volatile texts = new EntryTexts; // no destructor may be skipped by a longjmp
    QByteArray *volatile privateChunk = new QByteArray;
    if (setjmp(png_jmpbuf(r.png)) == 0) {
        png_init_io(r.png, r.file);
        // Tells libpng that the signature has already been taken from the file; otherwise it would
        // look for it again at byte 8.
        png_set_sig_bytes(r.png, 8);
        png_set_user_limits(r.png, MaxEntrySide, MaxEntrySide);
        png_set_chunk_malloc_max(r.png, MaxChunkBytes);
        // Order matters: first all unknown chunks are dropped, then the private one is excepted.
        // Both calls must come before png_read_info, which meets the chunks.
        png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
        png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_ALWAYS, PrivateChunkName, 1);
        png_read_info(r.png, r.info);
        texts->Read(r.png, r.info);
        png_unknown_chunkp unknown = nullptr;
        const int unknowns = png_get_unknown_chunks(r.png, r.info, &unknown);
        for (int i = 0; i < unknowns; ++i)
            if (std::memcmp(unknown[i].name, PrivateChunkName, 4) == 0)
                *privateChunk = QByteArray(reinterpret_cast<const char *>(unknown[i].data), qsizetype(unknown[i].size));

        // Texts written after the picture are found only past it.
        const bool textsBefore = !texts->uri.isEmpty();
        // A mismatch is settled here without decompressing any picture data.
        if (textsBefore && !texts->Match(source)) {
            outcome = ReadOutcome::Stale;
        } else {
            // Without a URI in front of the picture, the decision depends on texts behind it, and
            // the picture has to be read to reach them.
            const bool decode = wantThumbnail || !textsBefore || (thumbnailIfNoPrivate && privateChunk->isEmpty());
            if (decode) {
                // This and the next two calls bring palette, low-depth, 16-bit and grey pictures
                // to 8-bit RGB, with any tRNS transparency expanded to an alpha channel.
                png_set_expand(r.png);
                png_set_strip_16(r.png);
                png_set_gray_to_rgb(r.png);
                png_set_interlace_handling(r.png);
                const png_byte type = png_get_color_type(r.png, r.info);
                const bool alpha = (type & PNG_COLOR_MASK_ALPHA) || png_get_valid(r.png, r.info, PNG_INFO_tRNS);
                // QImage keeps a pixel as one 32-bit number 0xAARRGGBB, which lies in memory as B,
                // G, R, A on little-endian machines and as A, R, G, B on big-endian ones. The
                // filler supplies the fourth byte where there is no alpha.
                if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
                    png_set_bgr(r.png);
                    if (!alpha)
                        png_set_filler(r.png, 0xff, PNG_FILLER_AFTER);
                } else {
                    png_set_swap_alpha(r.png);
                    if (!alpha)
                        png_set_filler(r.png, 0xff, PNG_FILLER_BEFORE);
                }
                // Applies the transformations to info; before this call png_get_rowbytes would
                // describe the rows as stored in the file.
                png_read_update_info(r.png, r.info);
                const png_uint_32 w = png_get_image_width(r.png, r.info);
                const png_uint_32 h = png_get_image_height(r.png, r.info);
                r.image = QImage(int(w), int(h), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
                // libpng writes rowbytes bytes into each row without knowing the image's size, so
                // the two must agree. png_error leaves through the same jump as a damaged file.
                if (r.image.isNull() || png_get_rowbytes(r.png, r.info) != png_size_t(r.image.bytesPerLine()))
                    png_error(r.png, "unexpected layout");
                r.rows.resize(h);
                for (png_uint_32 y = 0; y < h; ++y)
                    r.rows[y] = r.image.scanLine(int(y));
                png_read_image(r.png, r.rows.data());
                if (!textsBefore) {
                    // Reads the chunks behind the picture into info, after which the texts are
                    // collected again and can be matched.
                    png_read_end(r.png, r.info);
                    texts->Read(r.png, r.info);
                }
            }
            outcome = texts->Match(source) ? ReadOutcome::Match : ReadOutcome::Stale;
        }
    }
    if (outcome == ReadOutcome::Match) {
        // Sizes that are absent, zero, negative or too large for int give an invalid QSize instead
        // of a truncated one.
        entry.ImageSize = texts->width > 0 && texts->height > 0 && texts->width <= std::numeric_limits<int>::max() &&
                                  texts->height <= std::numeric_limits<int>::max()
                              ? QSize(int(texts->width), int(texts->height))
                              : QSize();
        entry.Private = *privateChunk;
        entry.Thumbnail = std::move(r.image);
    }
    delete texts;
    delete privateChunk;
    return outcome;
}

// Creates `folder` and the folders above it that are missing, 0700 each.
bool MakeFolders(const QByteArray &folder)
{
    struct stat info;
    if (::stat(folder.constData(), &info) == 0)
        return S_ISDIR(info.st_mode);
    // Parents come first: for /a/b/c with only /a present, the recursion makes /a/b, then this
    // call makes c. It ends at a folder that exists or at the root.
    const qsizetype slash = folder.lastIndexOf('/');
    if (slash > 0 && !MakeFolders(folder.left(slash)))
        return false;
    // EEXIST counts as success, since another process may have made the folder after the stat
    // above.
    return ::mkdir(folder.constData(), 0700) == 0 || errno == EEXIST;
}

} // namespace

TThumbnailCache::TThumbnailCache(const QString &root)
{
    if (root.isEmpty())
        return;
    FRoot = QDir::cleanPath(root);
    QByteArray bytes = PathBytes(FRoot);
    // Needs the folder to exist; when it does not, the cleaned path is used as it stands.
    if (char *real = ::realpath(bytes.constData(), nullptr)) {
        bytes = real;
        std::free(real);
    }
    // The closing slash keeps a neighbour such as "thumbnails2" from counting as inside the cache.
    FInside = bytes + '/';
}

TThumbnailCache TThumbnailCache::FromEnvironment()
{
    const QByteArray off = qgetenv("VORTANE_NO_THUMBNAIL_CACHE");
    // Any value but an empty one or "0" turns the cache off.
    if (!off.isEmpty() && off != "0")
        return TThumbnailCache();
    QString base = DecodeFileName(qgetenv("XDG_CACHE_HOME"));
    // The standard asks for an absolute path; anything else is ignored.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.cache");
    return TThumbnailCache(base + QStringLiteral("/thumbnails"));
}

QByteArray TThumbnailCache::PathBytes(const QString &path)
{
    return EncodeFileName(path);
}

// Works on the bytes of the name, not its characters, so names that are not valid UTF-8 get a URI
// too. The result is hashed for the entry's name, so a change in which bytes are escaped would
// orphan the existing entries.
QByteArray TThumbnailCache::FileUri(const QByteArray &pathBytes)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray uri("file://");
    uri.reserve(7 + pathBytes.size() * 3);
    for (const char ch : pathBytes) {
        const unsigned char c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           std::strchr("!$&'()*+,-./:=@_~", c) != nullptr;
        // strchr also finds the string's closing zero, so a zero byte would pass as plain without
        // the second test.
        if (plain && c != 0) {
            uri.append(ch);
        } else {
            uri.append('%');
            uri.append(hex[c >> 4]);
            uri.append(hex[c & 15]);
        }
    }
    return uri;
}

QString TThumbnailCache::EntryPath(const QByteArray &uri) const
{
    return FRoot + QStringLiteral("/large/") +
           QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) +
           QStringLiteral(".png");
}

QString TThumbnailCache::FailurePath(const QByteArray &uri) const
{
    return FRoot + QLatin1Char('/') + QLatin1String(FailFolder) + QLatin1Char('/') +
           QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) +
           QStringLiteral(".png");
}

// Valid is set last, after each check has passed; Lookup, Store and StoreFailure do nothing for a
// source without it.
TThumbnailSource TThumbnailCache::Source(const QString &path) const
{
    TThumbnailSource source;
    if (!Enabled())
        return source;
    const QByteArray bytes = PathBytes(path);
    // Relative paths have no file URI. Files under the cache folder, by its resolved or its given
    // path, are left out so that the cache does not make entries for its own entries.
    if (bytes.isEmpty() || bytes.at(0) != '/' || bytes.startsWith(FInside) ||
        bytes.startsWith(PathBytes(FRoot) + '/'))
        return source;
    struct stat info;
    // stat follows symbolic links, so time and size are those of the file that holds the picture.
    // Folders, pipes and devices are refused.
    if (::stat(bytes.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return source;
    source.Valid = true;
    source.Path = path;
    source.Uri = FileUri(bytes);
    source.MTime = qint64(info.st_mtim.tv_sec);
    source.Size = qint64(info.st_size);
    return source;
}

TThumbnailEntry TThumbnailCache::Lookup(const TThumbnailSource &source, bool wantThumbnail) const
{
    TThumbnailEntry entry;
    if (!Enabled() || !source.Valid)
        return entry;
    // ReadEntry fills entry on a match and otherwise leaves it alone, so it can still be returned
    // as a miss or a failure.
    if (ReadEntry(EntryPath(source.Uri), source, wantThumbnail, true, entry) == ReadOutcome::Match) {
        entry.Kind = TThumbnailEntry::ekHit;
        return entry;
    }
    // A separate entry, so that the data of a failure record does not reach the caller; just the
    // kind is passed on.
    TThumbnailEntry failure;
    if (ReadEntry(FailurePath(source.Uri), source, false, false, failure) == ReadOutcome::Match)
        entry.Kind = TThumbnailEntry::ekFailed;
    return entry;
}

bool TThumbnailCache::Store(const TThumbnailSource &source, const QImage &thumbnail, QSize imageSize,
                            const QByteArray &privateChunk) const
{
    if (!Enabled() || !source.Valid || thumbnail.isNull())
        return false;
    return Write(FRoot + QStringLiteral("/large"), EntryPath(source.Uri), source, thumbnail, imageSize, privateChunk);
}

bool TThumbnailCache::StoreFailure(const TThumbnailSource &source) const
{
    if (!Enabled() || !source.Valid)
        return false;
    // A PNG needs at least one pixel. The record's meaning lies in its folder and texts, and the
    // invalid QSize below makes Write leave out the picture's dimensions.
    QImage dot(1, 1, QImage::Format_ARGB32);
    dot.fill(Qt::transparent);
    return Write(FRoot + QLatin1Char('/') + QLatin1String(FailFolder), FailurePath(source.Uri), source, dot, QSize(),
                 QByteArray());
}

bool TThumbnailCache::Write(const QString &folder, const QString &target, const TThumbnailSource &source,
                            const QImage &image, QSize imageSize, const QByteArray &privateChunk) const
{
    const QByteArray folderBytes = PathBytes(folder);
    // The temporary file lies beside its target, hence on the same file system, where rename
    // replaces an old entry in one step. Another process reading the cache sees the old entry or
    // the complete new one.
    const QByteArray pattern = PathBytes(target) + ".vortane-XXXXXX";
    QByteArray temporary = pattern;
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    // Folders are made when the first attempt finds them missing, which spares the usual store a
    // check.
    if (fd < 0 && errno == ENOENT && MakeFolders(folderBytes)) {
        temporary = pattern; // a failed call may have changed it
        fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    }
    if (fd < 0)
        return false;
    ::fchmod(fd, 0600);

    const QByteArray mtime = QByteArray::number(source.MTime);
    std::vector<TPngText> texts{{"Thumb::URI", source.Uri}, {"Thumb::MTime", mtime},
                                {"Thumb::Size", QByteArray::number(source.Size)}};
    if (imageSize.isValid()) {
        texts.push_back({"Thumb::Image::Width", QByteArray::number(imageSize.width())});
        texts.push_back({"Thumb::Image::Height", QByteArray::number(imageSize.height())});
    }
    texts.push_back({"Software", QByteArray(Software)});
    std::vector<TPngChunk> chunks;
    if (!privateChunk.isEmpty()) {
        chunks.emplace_back();
        // Five bytes, the four letters and the closing zero.
        std::memcpy(chunks.back().Name, PrivateChunkName, 5);
        chunks.back().Data = privateChunk;
    }
    const QByteArray bytes = EncodePng(image, texts, EntryPngSettings, chunks);
    bool written = !bytes.isEmpty();
    // write may take less than it was given, so the loop goes on from the byte reached; an
    // interrupted call is repeated, and any other error or a count of 0 ends it as a failure.
    for (qsizetype at = 0; written && at < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + at, size_t(bytes.size() - at));
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        at += n > 0 ? qsizetype(n) : 0;
    }
    // Some file systems report a failed write only on close, so its result decides too, before the
    // rename makes the entry visible.
    if (::close(fd) != 0)
        written = false;
    // After a failure the temporary file is removed and an earlier entry at the target stays as it
    // was.
    if (!written || ::rename(temporary.constData(), PathBytes(target).constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}
