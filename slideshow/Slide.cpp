#include "slideshow/Slide.h"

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
    const bool fullSize = pixels.width() == picture.Width() && pixels.height() == picture.Height();
    if (!pixels.hasAlphaChannel() && fullSize)
        return pixels;
    QImage flat(picture.Width(), picture.Height(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    picture.Draw(painter, 0, 0);
    return flat;
}

QImage ComposeSlide(const QImage &flattened, QSize slideSize, const QColor &colour, qreal ratio)
{
    QImage slide(DeviceSize(slideSize, ratio), QImage::Format_RGB32);
    slide.fill(colour);
    slide.setDevicePixelRatio(ratio);
    const TSlideRect r = SlideRect(flattened.width(), flattened.height(), slideSize.width(), slideSize.height());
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
        painter.setRenderHint(QPainter::SmoothPixmapTransform, !whole);
        painter.drawImage(QRectF(target), flattened, QRectF(flattened.rect()));
    }
    return slide;
}
