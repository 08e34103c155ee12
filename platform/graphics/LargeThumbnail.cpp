/*
 * Derives the thumbnail's size from the full picture, never from the decoded one, so a reduced
 * decode ends at the same size as a full one.
 */
#include "platform/graphics/LargeThumbnail.h"

#include "platform/graphics/AreaReduce.h"
#include "platform/graphics/ThumbnailCache.h"

QSize LargeThumbnailSizeOf(QSize full)
{
    if (full.isEmpty())
        return QSize();
    // 100 x 50 grows to 256 x 128 and is bounded back; 10000 x 20 gives 256 x 0, raised to 256 x
    // 1.
    return full.scaled(LargeThumbnailSize, LargeThumbnailSize, Qt::KeepAspectRatio)
        .boundedTo(full)
        .expandedTo(QSize(1, 1));
}

bool GivesLargeThumbnail(QSize decoded, QSize full)
{
    const QSize wanted = LargeThumbnailSizeOf(full);
    // An empty full size gives -1 x -1, which any decoded size would cover without the validity
    // test.
    return wanted.isValid() && decoded.width() >= wanted.width() && decoded.height() >= wanted.height();
}

QImage LargeThumbnailOf(const QImage &decoded, QSize full)
{
    if (decoded.isNull() || !GivesLargeThumbnail(decoded.size(), full))
        return QImage();
    const QSize size = LargeThumbnailSizeOf(full);
    if (!decoded.hasAlphaChannel()) {
        // Nearly every picture: an opaque one made smaller, by exact area
        // averaging as the cells are.
        const QImage opaque = decoded.format() == QImage::Format_RGB32 ? decoded
                                                                       : decoded.convertToFormat(QImage::Format_RGB32);
        if (AreaReduces(opaque, size))
            return AreaReduce(opaque, size);
        // The aspect is already in the size; keeping the decoded picture's, perhaps rounded, could
        // miss it by a pixel.
        return opaque.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGB888);
    }
    if (decoded.size() == size)
        return decoded.convertToFormat(QImage::Format_ARGB32);
    return decoded.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_ARGB32);
}
