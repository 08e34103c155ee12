#include "app/CellCache.h"

#include "platform/graphics/Graphics.h"

#include <QDataStream>
#include <QDir>

#include <cstring>
#include <utility>

namespace {

// The rows are kept as they are: reading them back must cost no more than
// copying them, as every cell in view is read from its entry.
constexpr quint32 CellChunkMagic = 0x56434c32; // "VCL2"

} // namespace

QByteArray EncodeCellChunk(const QImage &picture, const TThumbnailStyle &style, bool opaque)
{
    if (picture.isNull())
        return QByteArray();
    const QImage pixels = picture.convertToFormat(QImage::Format_RGB888);
    QByteArray rows;
    rows.reserve(qsizetype(pixels.width()) * 3 * pixels.height());
    for (int y = 0; y < pixels.height(); ++y)
        rows.append(reinterpret_cast<const char *>(pixels.constScanLine(y)), qsizetype(pixels.width()) * 3);
    QByteArray chunk;
    {
        QDataStream out(&chunk, QIODevice::WriteOnly);
        out.setByteOrder(QDataStream::BigEndian);
        out << CellChunkMagic << qint32(style.DeviceCell()) << qint32(pixels.width()) << qint32(pixels.height())
            << quint8(opaque ? 1 : 0) << quint32(opaque ? 0 : style.Background.rgb());
    }
    chunk.append(rows);
    return chunk;
}

QImage DecodeCellChunk(const QByteArray &chunk, const TThumbnailStyle &style, const TThumbnailGeometry &g)
{
    constexpr int header = 4 + 4 + 4 + 4 + 1 + 4;
    if (chunk.size() <= header || g.Kind != TThumbnailGeometry::tkPicture)
        return QImage();
    QDataStream in(chunk);
    in.setByteOrder(QDataStream::BigEndian);
    quint32 magic = 0, background = 0;
    qint32 cellSize = 0, width = 0, height = 0;
    quint8 opaque = 0;
    in >> magic >> cellSize >> width >> height >> opaque >> background;
    const QSize wanted = style.DevicePicture(g).size();
    if (in.status() != QDataStream::Ok || magic != CellChunkMagic || cellSize != style.DeviceCell() ||
        width != wanted.width() || height != wanted.height() || (!opaque && background != style.Background.rgb()))
        return QImage();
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
    result.Picture = DecodeCellChunk(entry.Private, style, result.Geometry);
    result.FromEntry = !result.Picture.isNull();
    if (result.Picture.isNull()) {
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
            ThumbnailGeometry(entry.ImageSize.width(), entry.ImageSize.height(), FStyle.CellSize));
        if (picture.size() == size)
            return picture;
    }
    // The entry has changed since the open: the picture itself again.
    TPicture picture;
    TBitmap bitmap;
    const TCellPicture again = RenderCellPicture(path, FStyle, picture, bitmap);
    return again.Picture.size() == size ? again.Picture : QImage();
}
