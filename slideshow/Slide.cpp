/*
 * Makes a slide in two stages: a decoded picture is first laid on white where it has transparency,
 * then fitted into a coloured bitmap measured in device pixels. The bound for decoding is worked
 * out here too, for use before either stage. Nothing is kept between calls.
 */
#include "slideshow/Slide.h"

#include "platform/graphics/AreaReduce.h"

#include "platform/graphics/DevicePixels.h"
#include "platform/graphics/Graphics.h"

#include <QPainter>

QImage FlattenOnWhite(const TGraphic &picture)
{
    if (picture.Empty())
        return QImage();
    const QImage &pixels = picture.Image();
    if (!pixels.hasAlphaChannel())
        return pixels;
    QImage flat(pixels.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, pixels);
    return flat;
}

QSize SlideDecodeSize(QSize slideSize, qreal ratio)
{
    // One more device pixel each way: the decoders fit by truncating, the
    // slide's rectangle rounds to the nearest.
    return DeviceSize(slideSize, ratio) + QSize(1, 1);
}

QImage ComposeSlide(const QImage &flattened, QSize slideSize, const QColor &colour, qreal ratio, QSize fullSize)
{
    QImage slide(DeviceSize(slideSize, ratio), QImage::Format_RGB32);
    slide.fill(colour);
    slide.setDevicePixelRatio(ratio);
    if (!fullSize.isValid() || flattened.isNull())
        fullSize = flattened.size();
    const QRect target = SlideTarget(fullSize, TSlideFrame{slideSize, ratio});
    if (target.isEmpty())
        return slide;
    // The target is in device pixels while the slide carries a ratio, so painting goes through
    // this view.
    QImage pixels = DevicePixelView(slide);
    QPainter painter(&pixels);
    const TSlideDraw draw = SlideDrawFor(flattened, target.size());
    if (draw == TSlideDraw::Copy) {
        painter.drawImage(target.topLeft(), flattened);
        return slide;
    }
    if (draw == TSlideDraw::AreaReduce) {
        const QImage reduced = AreaReduce(flattened, target.size());
        // A null reduction is not an error: drawing falls through to the painter's own smooth
        // scaling below.
        if (!reduced.isNull()) {
            painter.drawImage(target.topLeft(), reduced);
            return slide;
        }
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, draw != TSlideDraw::Squares);
    painter.drawImage(QRectF(target), flattened, QRectF(flattened.rect()));
    return slide;
}
