#include "app/CellCache.h"

#include "platform/graphics/ColourTagged.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/PngBytes.h"

#include <QDataStream>
#include <QDir>

#include <algorithm>
#include <cstring>

#include <png.h>
#include <zlib.h>
#include <utility>

namespace {

// A "VCL4" cell is a PNG of the cell's picture after the header: every cell
// in view is read from its entry, and inflating 157 x 118 pixels costs a
// fraction of a millisecond, where the rows as they are would take as much
// room on disk as the entry's own picture. A "VCL3" cell holds the rows
// as they are (written before); since the decoders convert pictures into
// sRGB by their colour profiles, both are sRGB. A "VCL2" cell was made
// before that, and shows a picture that carries a profile in the wrong
// colours (its file's header tells).
constexpr quint32 CellChunkMagic = 0x56434c34;     // "VCL4"
constexpr quint32 RowsChunkMagic = 0x56434c33;     // "VCL3"
constexpr quint32 OldCellChunkMagic = 0x56434c32;  // "VCL2"
constexpr int CellChunkHeader = 4 + 4 + 4 + 4 + 1 + 4;

// The cell's picture, of a third of the pixels of the entry's: each row
// told by its left neighbours, then run lengths (bench/entry_png.cpp):
// 1.09 times the room of libpng's default settings in a sixth of the time,
// and the quickest filter to undo when it is read at every paint.
constexpr TPngSettings CellPngSettings{1, PNG_FILTER_SUB, Z_RLE};

} // namespace

QByteArray EncodeCellChunk(const QImage &picture, const TThumbnailStyle &style, bool opaque)
{
    if (picture.isNull())
        return QByteArray();
    const QImage pixels = picture.convertToFormat(QImage::Format_RGB888);
    const QByteArray png = EncodePng(pixels, {}, CellPngSettings);
    if (png.isEmpty())
        return QByteArray();
    QByteArray chunk;
    {
        QDataStream out(&chunk, QIODevice::WriteOnly);
        out.setByteOrder(QDataStream::BigEndian);
        out << CellChunkMagic << qint32(style.DeviceCell()) << qint32(pixels.width()) << qint32(pixels.height())
            << quint8(opaque ? 1 : 0) << quint32(opaque ? 0 : style.Background.rgb());
    }
    chunk.append(png);
    return chunk;
}

namespace {

// The header of a private chunk, when the chunk was made for a cell of this
// style and geometry.
struct TCellChunkHeader
{
    quint32 Magic = 0;
    qint32 Width = 0, Height = 0;
};

bool ReadCellChunkHeader(const QByteArray &chunk, const TThumbnailStyle &style, const TThumbnailGeometry &g,
                         const QString &picturePath, TCellChunkHeader &header)
{
    if (chunk.size() <= CellChunkHeader || g.Kind != TThumbnailGeometry::tkPicture)
        return false;
    QDataStream in(chunk);
    in.setByteOrder(QDataStream::BigEndian);
    quint32 background = 0;
    qint32 cellSize = 0;
    quint8 opaque = 0;
    in >> header.Magic >> cellSize >> header.Width >> header.Height >> opaque >> background;
    const QSize wanted = style.DevicePicture(g).size();
    const quint32 magic = header.Magic;
    const bool current = magic == CellChunkMagic || magic == RowsChunkMagic
                         || (magic == OldCellChunkMagic && !picturePath.isEmpty() && !CarriesColourProfile(picturePath));
    return in.status() == QDataStream::Ok && current && cellSize == style.DeviceCell() &&
           header.Width == wanted.width() && header.Height == wanted.height() &&
           (opaque || background == style.Background.rgb());
}

} // namespace

bool CellChunkFits(const QByteArray &chunk, const TThumbnailStyle &style, const TThumbnailGeometry &g,
                   const QString &picturePath)
{
    TCellChunkHeader header;
    return ReadCellChunkHeader(chunk, style, g, picturePath, header);
}

QImage DecodeCellChunk(const QByteArray &chunk, const TThumbnailStyle &style, const TThumbnailGeometry &g,
                       const QString &picturePath)
{
    TCellChunkHeader h;
    if (!ReadCellChunkHeader(chunk, style, g, picturePath, h))
        return QImage();
    const int width = h.Width, height = h.Height;
    const int header = CellChunkHeader;
    if (h.Magic == CellChunkMagic) {
        QImage picture = DecodePng(QByteArray::fromRawData(chunk.constData() + header, chunk.size() - header),
                                   std::max(width, height), true);
        if (picture.format() != QImage::Format_RGB888 || picture.width() != width || picture.height() != height)
            return QImage();
        return picture;
    }
    const char *rows = chunk.constData() + header;
    if (chunk.size() - header != qsizetype(width) * 3 * height)
        return QImage();
    QImage picture(width, height, QImage::Format_RGB888);
    if (picture.isNull())
        return QImage();
    for (int y = 0; y < height; ++y)
        std::memcpy(picture.scanLine(y), rows + qsizetype(y) * width * 3, size_t(width) * 3);
    return picture;
}

TCellPicture CellFromCache(const TThumbnailCache &cache, const TThumbnailSource &source,
                           const TThumbnailStyle &style, TBitmap &bitmap, bool &found)
{
    TCellPicture result;
    found = false;
    const TThumbnailEntry entry = cache.Lookup(source, false);
    if (entry.Kind == TThumbnailEntry::ekFailed) {
        found = true;
        result.Shows = TThumbnail::tsError;
        return result;
    }
    if (entry.Kind != TThumbnailEntry::ekHit || !entry.ImageSize.isValid())
        return result;
    // The cell's place comes from the picture's own size, as when decoding.
    result.Geometry = ThumbnailGeometry(entry.ImageSize.width(), entry.ImageSize.height(), style.CellSize);
    switch (result.Geometry.Kind) {
    case TThumbnailGeometry::tkEmpty:
        return result;
    case TThumbnailGeometry::tkFrameOnly:
        found = true;
        result.Shows = TThumbnail::tsFrame;
        return result;
    case TThumbnailGeometry::tkPicture:
        break;
    }
    // A cell of ours is read from its entry as it is painted.
    result.FromEntry = CellChunkFits(entry.Private, style, result.Geometry, source.Path);
    if (!result.FromEntry) {
        if (!entry.Private.isEmpty())
            return result; // made for another cell: decode afresh
        // Another program's thumbnail: scaled into the cell as the picture would be.
        if (entry.Thumbnail.isNull())
            return result;
        result.Opaque = !entry.Thumbnail.hasAlphaChannel();
        result.Picture =
            ScaleIntoCell(entry.Thumbnail, style.DevicePicture(result.Geometry).size(), style.Background, bitmap);
    }
    found = true;
    result.Shows = TThumbnail::tsPicture;
    return result;
}

QString EntryPathOf(const QString &path, const TThumbnailCaching &caching)
{
    if (caching.Canonical.isEmpty() || !path.startsWith(caching.Folder))
        return path;
    return QDir::cleanPath(caching.Canonical + QLatin1Char('/') + path.mid(caching.Folder.size()));
}

TEntryReload::TEntryReload(QStringList paths, const TThumbnailCache &cache, const TThumbnailCaching &caching,
                           const TThumbnailStyle &style)
    : FPaths(std::move(paths)), FCache(cache), FStyle(style)
{
    FNames.Folder = caching.Folder;
    FNames.Canonical = caching.Canonical;
}

QImage TEntryReload::operator()(int index, QSize size) const
{
    if (index < 0 || index >= FPaths.size())
        return QImage();
    const QString &path = FPaths.at(index);
    const TThumbnailEntry entry = FCache.Lookup(FCache.Source(EntryPathOf(path, FNames)), false);
    if (entry.Kind == TThumbnailEntry::ekHit && entry.ImageSize.isValid()) {
        const QImage picture = DecodeCellChunk(
            entry.Private, FStyle,
            ThumbnailGeometry(entry.ImageSize.width(), entry.ImageSize.height(), FStyle.CellSize), path);
        if (picture.size() == size)
            return picture;
    }
    // The entry has changed since the open: the picture itself again.
    TPicture picture;
    TBitmap bitmap;
    const TCellPicture again = RenderCellPicture(path, FStyle, picture, bitmap);
    return again.Picture.size() == size ? again.Picture : QImage();
}
