#include "app/CellCache.h"

#include "platform/graphics/ColourTagged.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/PackedRows.h"
#include "platform/graphics/PngBytes.h"

#include <QDataStream>
#include <QDir>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Every cell in view is read from its entry as it is painted, so its
// picture is kept in the form quickest to read back at little room: a
// "VCL5" cell holds, after the header, the rows told by their left
// neighbours under zstd (PackedRows.h), about the room of a PNG at libpng's
// fastest settings, read in a fifth of the time a PNG takes (a screen of
// cells after a jump). Written before: a "VCL4" cell holds a PNG of the
// picture, a "VCL3" cell the rows as they are; since the decoders convert
// pictures into sRGB by their colour profiles, all three are sRGB. A "VCL2"
// cell was made before that, and shows a picture that carries a profile in
// the wrong colours (its file's header tells).
constexpr quint32 CellChunkMagic = 0x56434c35;     // "VCL5"
constexpr quint32 PngChunkMagic = 0x56434c34;      // "VCL4"
constexpr quint32 RowsChunkMagic = 0x56434c33;     // "VCL3"
constexpr quint32 OldCellChunkMagic = 0x56434c32;  // "VCL2"
constexpr int CellChunkHeader = 4 + 4 + 4 + 4 + 1 + 4;

// zstd's fastest level: the higher ones take little less room for the
// pictures of cells (bench/entry_png.cpp).
constexpr int CellPackLevel = 1;

} // namespace

QByteArray EncodeCellChunk(const QImage &picture, const TThumbnailStyle &style, bool opaque)
{
    if (picture.isNull())
        return QByteArray();
    const QImage pixels = picture.convertToFormat(QImage::Format_RGB888);
    const QByteArray packed = PackRows(pixels, CellPackLevel);
    if (packed.isEmpty())
        return QByteArray();
    QByteArray chunk;
    {
        QDataStream out(&chunk, QIODevice::WriteOnly);
        out.setByteOrder(QDataStream::BigEndian);
        out << CellChunkMagic << qint32(style.DeviceCell()) << qint32(pixels.width()) << qint32(pixels.height())
            << quint8(opaque ? 1 : 0) << quint32(opaque ? 0 : style.Background.rgb());
    }
    chunk.append(packed);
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
    const bool current = magic == CellChunkMagic || magic == PngChunkMagic || magic == RowsChunkMagic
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
    if (h.Magic == CellChunkMagic)
        return UnpackRows(chunk.constData() + header, chunk.size() - header, QSize(width, height));
    if (h.Magic == PngChunkMagic) {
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

bool DecodeCellChunkInto(const QByteArray &chunk, const TThumbnailStyle &style, const TThumbnailGeometry &g,
                         QImage &picture, const QString &picturePath)
{
    TCellChunkHeader h;
    if (!ReadCellChunkHeader(chunk, style, g, picturePath, h) || picture.size() != QSize(h.Width, h.Height))
        return false;
    if (h.Magic == CellChunkMagic)
        return UnpackRowsInto(chunk.constData() + CellChunkHeader, chunk.size() - CellChunkHeader, picture);
    // Those written before, by way of a picture of their own.
    const QImage decoded = DecodeCellChunk(chunk, style, g, picturePath);
    if (decoded.size() != picture.size())
        return false;
    picture = decoded.convertToFormat(picture.format());
    return !picture.isNull();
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

TThumbnailEntry TEntryReload::Entry(int index) const
{
    TThumbnailEntry entry = FCache.Lookup(FCache.Source(EntryPathOf(FPaths.at(index), FNames)), false);
    if (entry.Kind != TThumbnailEntry::ekHit || !entry.ImageSize.isValid())
        entry.Kind = TThumbnailEntry::ekMiss;
    return entry;
}

bool TEntryReload::Into(int index, QImage &into) const
{
    if (index < 0 || index >= FPaths.size())
        return false;
    const TThumbnailEntry entry = Entry(index);
    return entry.Kind == TThumbnailEntry::ekHit &&
           DecodeCellChunkInto(entry.Private, FStyle,
                               ThumbnailGeometry(entry.ImageSize.width(), entry.ImageSize.height(), FStyle.CellSize),
                               into, FPaths.at(index));
}

QImage TEntryReload::operator()(int index, QSize size) const
{
    if (index < 0 || index >= FPaths.size())
        return QImage();
    const QString &path = FPaths.at(index);
    const TThumbnailEntry entry = Entry(index);
    if (entry.Kind == TThumbnailEntry::ekHit) {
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
