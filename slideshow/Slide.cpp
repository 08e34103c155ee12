#include "slideshow/Slide.h"

#include "platform/graphics/AreaReduce.h"

#include "platform/graphics/DevicePixels.h"
#include "platform/graphics/Graphics.h"

#include <QPainter>

int MulDivRound(int a, int b, int c)
{
    const std::int64_t product = std::int64_t(a) * b;
    // Round |product / c| half up, then put the sign back: halves go away from zero.
    const bool negative = (product < 0) != (c < 0);
    const std::uint64_t n = product < 0 ? std::uint64_t(-product) : std::uint64_t(product);
    const std::uint64_t d = c < 0 ? std::uint64_t(-std::int64_t(c)) : std::uint64_t(c);
    const std::uint64_t q = (2 * n + d) / (2 * d);
    return negative ? -int(q) : int(q);
}

TSlideRect SlideRect(int w, int h, int cw, int ch)
{
    TSlideRect r;
    if (w <= 0 || h <= 0 || cw <= 0 || ch <= 0)
        return r;
    if (w <= cw || h <= ch) {
        // Not larger in both directions: own size, centred (and cut).
        r.Left = (cw - w) / 2;
        r.Top = (ch - h) / 2;
        r.Right = r.Left + w;
        r.Bottom = r.Top + h;
        return r;
    }
    if (double(cw) / ch > double(w) / h) {
        // Relatively taller than the slide: fill the height.
        const int scaled = MulDivRound(ch, w, h);
        r.Top = 0;
        r.Bottom = ch;
        r.Left = (cw - scaled) / 2;
        r.Right = r.Left + scaled;
    } else {
        const int scaled = MulDivRound(cw, h, w);
        r.Left = 0;
        r.Right = cw;
        r.Top = (ch - scaled) / 2;
        r.Bottom = r.Top + scaled;
    }
    return r;
}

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
    const TSlideRect r = SlideRect(fullSize.width(), fullSize.height(), slideSize.width(), slideSize.height());
    if (r.Width() <= 0 || r.Height() <= 0)
        return slide;
    const QRect target = DeviceRect(r.ToRect(), ratio);
    QImage pixels = DevicePixelView(slide);
    QPainter painter(&pixels);
    if (target.size() == flattened.size()) {
        painter.drawImage(target.topLeft(), flattened);
    } else {
        // A picture at its own size on a screen of a whole ratio keeps its
        // pixels crisp, each made a square of device pixels; any other size
        // is resampled smooth.
        const int k = target.width() / flattened.width();
        const bool whole = k >= 1 && target.size() == flattened.size() * k;
        // Made smaller, each device pixel is the mean of the picture's area
        // it covers: the same from the full picture as from one decoded at a
        // reduced scale.
        if (!whole && AreaReduces(flattened, target.size())) {
            const QImage reduced = AreaReduce(flattened, target.size());
            if (!reduced.isNull()) {
                painter.drawImage(target.topLeft(), reduced);
                return slide;
            }
        }
        painter.setRenderHint(QPainter::SmoothPixmapTransform, !whole);
        painter.drawImage(QRectF(target), flattened, QRectF(flattened.rect()));
    }
    return slide;
}
