#include "platform/graphics/SlideFit.h"

#include "platform/graphics/AreaReduce.h"
#include "platform/graphics/DevicePixels.h"
#include "platform/graphics/WholePictureGate.h"

#include <cstdint>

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

QRect SlideTarget(QSize full, const TSlideFrame &frame)
{
    const TSlideRect r = SlideRect(full.width(), full.height(), frame.Size.width(), frame.Size.height());
    if (r.Width() <= 0 || r.Height() <= 0)
        return QRect();
    return DeviceRect(r.ToRect(), frame.Ratio);
}

TSlideDraw SlideDrawFor(const QImage &pixels, QSize target)
{
    if (target == pixels.size())
        return TSlideDraw::Copy;
    // A picture at its own size on a screen of a whole ratio keeps its
    // pixels crisp, each made a square of device pixels.
    const int k = pixels.width() > 0 ? target.width() / pixels.width() : 0;
    if (k >= 1 && target == pixels.size() * k)
        return TSlideDraw::Squares;
    // Made smaller, each device pixel is the mean of the picture's area it
    // covers: the same from the full picture as from one decoded at a
    // reduced scale.
    if (AreaReduces(pixels, target))
        return TSlideDraw::AreaReduce;
    return TSlideDraw::Smooth;
}

QImage ReducedForSlide(const QImage &pixels, QSize full, const TSlideFrame &frame)
{
    if (!frame.Valid() || pixels.isNull() || pixels.hasAlphaChannel())
        return QImage();
    const QRect target = SlideTarget(full, frame);
    if (target.isEmpty() || SlideDrawFor(pixels, target.size()) != TSlideDraw::AreaReduce)
        return QImage();
    GraphicsDetail::BeforeWholePicture(qint64(pixels.bytesPerLine()) * pixels.height()
                                       + GraphicsDetail::PictureBytes(target.width(), target.height(), 3));
    return AreaReduce(pixels, target.size());
}
