#include "app/CellRender.h"

#include "platform/graphics/AreaReduce.h"
#include "platform/graphics/Graphics.h"

#include <QPainter>

QImage ScaleIntoCell(const QImage &source, QSize size, const QColor &background, TBitmap &bitmap)
{
    const int width = size.width(), height = size.height();
    // Scale once into the work bitmap, on the background colour (transparent
    // parts show it). Area averaging keeps the small picture free of the
    // aliasing a point-sampled reduction would give.
    if (!source.hasAlphaChannel()) {
        // Nothing of the background shows through: the scaled picture alone,
        // as drawing it over the background would give it. The reductions
        // nearly every picture needs (a decoded JPEG into its cell) are made
        // in one go to 24 bits, by exact area averaging: 1.2 to 2 times as
        // fast as Qt's smooth scaling and conversion, which average likewise
        // (bench/reduce.cpp).
        if (AreaReduces(source, size)) {
            QImage reduced = AreaReduce(source, size);
            if (!reduced.isNull())
                return reduced;
        }
        const QImage scaled = source.width() == width && source.height() == height
                                  ? source
                                  : source.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return scaled.convertToFormat(QImage::Format_RGB888);
    }
    bitmap.SetSize(width, height);
    QImage &scaled = bitmap.Canvas();
    scaled.fill(background);
    {
        QPainter painter(&scaled);
        if (source.width() == width && source.height() == height)
            painter.drawImage(0, 0, source);
        else
            painter.drawImage(0, 0, source.scaled(width, height, Qt::IgnoreAspectRatio,
                                                  Qt::SmoothTransformation));
    }
    return scaled.copy();
}

void WarmUpThumbnailLoader()
{
    QImage picture(160, 120, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    TBitmap bitmap;
    ScaleIntoCell(picture, QSize(157, 117), Qt::white, bitmap);
}

TCellPicture RenderCellPicture(const QString &fileName, const TThumbnailStyle &style, TPicture &picture,
                               TBitmap &bitmap, TPictureQueue *queue)
{
    const int size = style.CellSize;
    TCellPicture result;
    try {
        if (queue)
            queue->Take(picture);
        else
            picture.LoadFromFile(fileName, CellDecodeSize(style));
    } catch (const EFOpenError &) {
        result.Shows = TThumbnail::tsError;
        result.CouldNotOpen = true;
        return result;
    } catch (...) {
        result.Shows = TThumbnail::tsError;
        return result;
    }

    result.Geometry = ThumbnailGeometry(picture.Width(), picture.Height(), size);
    switch (result.Geometry.Kind) {
    case TThumbnailGeometry::tkEmpty:
        result.Shows = TThumbnail::tsNothing;
        return result;
    case TThumbnailGeometry::tkFrameOnly:
        result.Shows = TThumbnail::tsFrame;
        return result;
    case TThumbnailGeometry::tkPicture:
        break;
    }
    const QImage &source = picture.Graphic()->Image();
    result.Shows = TThumbnail::tsPicture;
    result.Opaque = !source.hasAlphaChannel();
    result.Picture = ScaleIntoCell(source, style.DevicePicture(result.Geometry).size(), style.Background, bitmap);
    return result;
}
