/*
 * Draws a gauge whose filled part is a list of spans measured from the bar's start. The setters
 * store a value and request a repaint; the paint handler draws the frame, gets the spans from
 * FilledSpans, then paints the inactive remainder and the filled spans through PaintSpan.
 * Positions along the bar stay independent of orientation until PaintSpan turns them into a
 * rectangle. ColorAt picks each filled span's colour from its place on the bar.
 */
#include "platform/controls/QProgressBar.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

TQProgressBar::TQProgressBar(QWidget *parent)
    : QWidget(parent)
{
}

// Generates setters that skip the repaint when the value is unchanged. They store values as given,
// so properties that need a lower limit have handwritten setters below.
#define VORTANE_SETTER(Name, Type, Field)                                                                   \
    void TQProgressBar::Set##Name(Type value)                                                              \
    {                                                                                                      \
        if (Field == value)                                                                                \
            return;                                                                                        \
        Field = value;                                                                                     \
        update();                                                                                          \
    }

VORTANE_SETTER(Orientation, Qt::Orientation, FOrientation)
VORTANE_SETTER(BarKind, TQBarKind, FBarKind)
VORTANE_SETTER(BarLook, TQBarLook, FBarLook)
VORTANE_SETTER(RoundCorner, bool, FRoundCorner)
VORTANE_SETTER(ShapeColor, const QColor &, FShapeColor)
VORTANE_SETTER(BackgroundColor, const QColor &, FBackgroundColor)
VORTANE_SETTER(ShowFullBlock, bool, FShowFullBlock)
VORTANE_SETTER(ShowInactivePos, bool, FShowInactivePos)
VORTANE_SETTER(InactiveColor, const QColor &, FInactiveColor)
VORTANE_SETTER(Position, int, FPosition)
VORTANE_SETTER(BarColor, const QColor &, FBarColor)
VORTANE_SETTER(StartColor, const QColor &, FStartColor)
VORTANE_SETTER(FinalColor, const QColor &, FFinalColor)
#undef VORTANE_SETTER

void TQProgressBar::SetBlockSize(int size)
{
    // FilledSpans and the paint handler step by block plus space; keeping both sizes from going
    // negative means that step is positive whenever there are blocks.
    FBlockSize = std::max(0, size);
    update();
}

void TQProgressBar::SetSpaceSize(int size)
{
    FSpaceSize = std::max(0, size);
    update();
}

void TQProgressBar::SetMaximum(int maximum)
{
    // The maximum is a divisor in FilledSpans, so it must never reach 0.
    FMaximum = std::max(1, maximum);
    update();
}

// With length 100, maximum 100, blocks of 8 and spaces of 2, position 45 fills 45 pixels. Blocks
// start at 0, 10, 20, 30 and 40; the one at 40 would end at 48, so ShowFullBlock drops it and
// leaves four, while otherwise it is cut to 5 pixels.
std::vector<TQProgressBar::Span> TQProgressBar::FilledSpans(int length) const
{
    std::vector<Span> spans;
    if (length <= 0 || FPosition <= 0)
        return spans;
    // The product is taken in 64 bits because length times position may exceed an int. The
    // division rounds down, so a small position can fill 0 pixels: 1 of 1000 on a length of 100
    // does.
    const int filled = FPosition >= FMaximum
                           ? length
                           : static_cast<int>(static_cast<qint64>(length) * FPosition / FMaximum);
    if (FBlockSize <= 0) {
        if (filled > 0)
            spans.push_back({0, filled});
        return spans;
    }
    for (int start = 0; start < length; start += FBlockSize + FSpaceSize) {
        const int whole = std::min(FBlockSize, length - start); // a block cut by the bar's end is not whole
        if (FShowFullBlock) {
            if (whole < FBlockSize || start + FBlockSize > filled)
                break;
            spans.push_back({start, FBlockSize});
        } else {
            if (start >= filled)
                break;
            spans.push_back({start, std::min(whole, filled - start)});
        }
    }
    return spans;
}

QColor TQProgressBar::ColorAt(int offset, int length) const
{
    const QColor start = FStartColor.isValid() ? FStartColor : FBarColor;
    const QColor final = FFinalColor.isValid() ? FFinalColor : start;
    // Dividing by length - 1 gives the last pixel exactly the final colour. At length 101, offset
    // 50 gives t = 0.5, so a channel running from 0 to 255 becomes 128. A length of 1 or less
    // would divide by zero or below and takes the start colour.
    const double t = length <= 1 ? 0.0 : std::clamp(double(offset) / double(length - 1), 0.0, 1.0);
    auto mix = [t](int a, int b) { return qRound(a + (b - a) * t); };
    return QColor(mix(start.red(), final.red()), mix(start.green(), final.green()), mix(start.blue(), final.blue()));
}

QRect TQProgressBar::BarArea() const
{
    // One pixel of outline and one of background around the blocks.
    return rect().adjusted(2, 2, -2, -2);
}

void TQProgressBar::PaintSpan(QPainter &painter, const QRect &area, const Span &span, const QColor &color) const
{
    const bool vertical = FOrientation == Qt::Vertical;
    // A vertical bar grows upwards. QRect::bottom() is the last row inside the area, hence the +
    // 1: with bottom 97, a span at 0 of length 8 covers rows 90 to 97.
    const QRect block = vertical ? QRect(area.left(), area.bottom() - span.Start - span.Length + 1, area.width(), span.Length)
                                 : QRect(area.left() + span.Start, area.top(), span.Length, area.height());
    const int thickness = vertical ? block.width() : block.height();
    // The radius is limited by both the thickness and the span's length, so a short piece still
    // forms a proper shape: a span of 3 pixels gets at most 1.5.
    const qreal radius = FRoundCorner ? std::min<qreal>({4.0, thickness / 4.0, span.Length / 2.0}) : 0.0;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(block), radius, radius);

    if (FBarKind == TQBarKind::bkFlat) {
        painter.fillPath(shape, color);
        return;
    }
    // A cylinder: shaded across the bar's thickness, darkest at the rims.
    const QPointF from = vertical ? QPointF(block.left(), 0) : QPointF(0, block.top());
    // right() and bottom() name the last pixel, so one more reaches the far edge and the gradient
    // covers the full thickness.
    const QPointF to = vertical ? QPointF(block.right() + 1, 0) : QPointF(0, block.bottom() + 1);
    QLinearGradient body(from, to);
    body.setColorAt(0.0, color.darker(170));
    body.setColorAt(0.3, color.lighter(125));
    body.setColorAt(0.55, color);
    body.setColorAt(1.0, color.darker(190));
    painter.fillPath(shape, body);

    // Flat bars have returned by now, so the look affects cylinders alone.
    if (FBarLook == TQBarLook::blGlass) {
        // Glass: a soft white reflection along the lit side.
        QLinearGradient shine(from, to);
        shine.setColorAt(0.0, QColor(255, 255, 255, 0));
        shine.setColorAt(0.12, QColor(255, 255, 255, 150));
        shine.setColorAt(0.38, QColor(255, 255, 255, 60));
        shine.setColorAt(0.5, QColor(255, 255, 255, 0));
        shine.setColorAt(1.0, QColor(255, 255, 255, 0));
        painter.fillPath(shape, shine);
        painter.setPen(QPen(color.darker(220), 0.8));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
        // Puts back the state the paint handler set before painting the spans.
        painter.setPen(Qt::NoPen);
    }
}

void TQProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Moving the outline in by half a pixel centres the antialiased line on whole pixels; on the
    // pixel edges it would blur over two.
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = FRoundCorner ? 5.0 : 0.0;
    painter.setPen(FShapeColor);
    painter.setBrush(FBackgroundColor);
    painter.drawRoundedRect(outline, radius, radius);
    painter.setPen(Qt::NoPen);

    const QRect area = BarArea();
    const int length = FOrientation == Qt::Vertical ? area.height() : area.width();
    const std::vector<Span> spans = FilledSpans(length);

    if (FShowInactivePos) {
        const int pitch = FBlockSize > 0 ? FBlockSize + FSpaceSize : length;
        const int size = FBlockSize > 0 ? FBlockSize : length;
        // Inactive slots continue on the same grid as the filled blocks, starting one pitch after
        // the last filled one, or at 0 when nothing is filled.
        int start = spans.empty() ? 0 : spans.back().Start + pitch;
        if (!spans.empty() && spans.back().Length < size) // a cut block: the rest of it
            PaintSpan(painter, area, {spans.back().Start + spans.back().Length, size - spans.back().Length}, FInactiveColor);
        // ShowFullBlock admits just the slots that fit whole; otherwise a last slot is cut at the
        // bar's end.
        for (; start + size <= length || (!FShowFullBlock && start < length); start += pitch)
            PaintSpan(painter, area, {start, std::min(size, length - start)}, FInactiveColor);
    }
    // Each span has a single colour, taken at its middle: a block at 40 of length 8 uses the
    // colour at offset 44.
    for (const Span &span : spans)
        PaintSpan(painter, area, span, ColorAt(span.Start + span.Length / 2, length));
}
