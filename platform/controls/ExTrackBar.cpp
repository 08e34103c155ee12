/*
 * Draws a horizontal slider by hand and turns mouse positions into values. PositionX maps a value
 * to a pixel and PositionAt maps a pixel back, both over the width left between the two margins,
 * so ticks, thumb, labels and clicks agree. The value, its range and the change signals stay in
 * QAbstractSlider. TrackBarTicks and TrackBarLabels choose the marked positions without needing a
 * widget.
 */
#include "platform/controls/ExTrackBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

namespace {

// The vertical constants keep the parts apart: ticks fill rows 1 to 5, the thumb runs from 6 to
// 26, and labels start at 29.
constexpr int Margin = 12;     // from each side to the first and last position
constexpr int TickTop = 1;
constexpr int TickLength = 5;
constexpr int TrackY = 16;     // centre line of the track
constexpr int ThumbWidth = 11;
constexpr int ThumbHeight = 20;
constexpr int LabelTop = 29;

} // namespace

// Steps from min and adds max when the steps miss it: 0 to 10 by 3 gives 0, 3, 6, 9, 10. A
// frequency below 1 or a reversed range gives no ticks.
QList<int> TrackBarTicks(int min, int max, int frequency)
{
    QList<int> ticks;
    if (frequency < 1 || max < min)
        return ticks;
    for (int p = min; p <= max; p += frequency)
        ticks.append(p);
    if (ticks.isEmpty() || ticks.last() != max)
        ticks.append(max);
    return ticks;
}

// Counts multiples of the interval from zero, not steps from min: 1 to 10 by 5 gives 1, 5, 10. The
// loop leaves out both ends, so neither is listed twice. An interval below 1 leaves only the ends
// and never reaches the division.
QList<int> TrackBarLabels(int min, int max, int interval)
{
    QList<int> labels;
    if (max < min)
        return labels;
    labels.append(min);
    if (interval >= 1)
        for (int p = min + 1; p < max; ++p)
            if (p % interval == 0)
                labels.append(p);
    if (max != min)
        labels.append(max);
    return labels;
}

TExTrackBar::TExTrackBar(QWidget *parent)
    : QAbstractSlider(parent)
{
    // QAbstractSlider starts out vertical.
    setOrientation(Qt::Horizontal);
    setFocusPolicy(Qt::StrongFocus);
    setPageStep(5);
}

void TExTrackBar::SetFrequency(int frequency)
{
    // Stored as given; a value below 1 is dealt with when the ticks are listed.
    FFrequency = frequency;
    update();
}

void TExTrackBar::SetLabelInterval(int interval)
{
    FLabelInterval = interval;
    update();
}

void TExTrackBar::SetLabelFactor(int factor)
{
    FLabelFactor = factor;
    update();
}

int TExTrackBar::PositionX(int position) const
{
    const int span = width() - 2 * Margin;
    // An empty range or a control no wider than its margins puts every position at the left margin
    // and avoids dividing by zero.
    if (maximum() <= minimum() || span <= 0)
        return Margin;
    // Adding half the range rounds to the nearest pixel. At width 200 the span is 176, so position
    // 3 of 0 to 10 gives (528 + 5) / 10 = 53, plus 12 = 65. The 64-bit product keeps large ranges
    // from overflowing.
    return Margin + int((qint64(position - minimum()) * span + (maximum() - minimum()) / 2)
                        / (maximum() - minimum()));
}

int TExTrackBar::PositionAt(int x) const
{
    const int span = width() - 2 * Margin;
    if (maximum() <= minimum() || span <= 0)
        return minimum();
    const double f = double(x - Margin) / span;
    // The inverse of PositionX: x = 65 gives 53 / 176 * 10 + 0.5 = 3.51, hence 3. Points beyond
    // the ends are clamped to the range.
    return qBound(minimum(), minimum() + int(f * (maximum() - minimum()) + 0.5), maximum());
}

void TExTrackBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractSlider::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    // The thumb jumps straight to the pointer instead of moving by a page.
    setValue(PositionAt(event->position().toPoint().x()));
    event->accept();
}

void TExTrackBar::mouseMoveEvent(QMouseEvent *event)
{
    // Moves keep arriving while the button is held, even outside the control; PositionAt then
    // holds the value at an end.
    if (event->buttons() & Qt::LeftButton) {
        setValue(PositionAt(event->position().toPoint().x()));
        event->accept();
    }
}

void TExTrackBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette &pal = palette();

    // Ticks along the top edge.
    painter.setPen(pal.color(QPalette::WindowText));
    for (int p : TrackBarTicks(minimum(), maximum(), FFrequency)) {
        const int x = PositionX(p);
        painter.drawLine(x, TickTop, x, TickTop + TickLength - 1);
    }

    // The track: a sunken channel.
    const QRect track(Margin - 4, TrackY - 2, width() - 2 * Margin + 8, 4);
    painter.setPen(pal.color(QPalette::Dark));
    painter.setBrush(pal.color(QPalette::Base));
    // An outline one pixel wide covers one more pixel than the rectangle's size, hence the
    // reduction by 1.
    painter.drawRect(track.adjusted(0, 0, -1, -1));
    painter.setPen(pal.color(QPalette::Light));
    painter.drawLine(track.left(), track.bottom(), track.right(), track.bottom());

    // The thumb, pointing up towards the ticks.
    const int x = PositionX(value());
    // 16 - 10 = 6, just below the last tick row.
    const int top = TrackY - ThumbHeight / 2;
    QPainterPath thumb;
    thumb.moveTo(x, top);
    thumb.lineTo(x + ThumbWidth / 2, top + 5);
    thumb.lineTo(x + ThumbWidth / 2, top + ThumbHeight);
    thumb.lineTo(x - ThumbWidth / 2, top + ThumbHeight);
    thumb.lineTo(x - ThumbWidth / 2, top + 5);
    thumb.closeSubpath();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(hasFocus() ? pal.color(QPalette::Highlight) : pal.color(QPalette::Shadow));
    painter.setBrush(isSliderDown() ? pal.color(QPalette::Midlight) : pal.color(QPalette::Button).lighter(108));
    painter.drawPath(thumb);
    painter.setRenderHint(QPainter::Antialiasing, false);

    // Values below the track.
    painter.setPen(pal.color(QPalette::WindowText));
    const QFontMetrics fm(font());
    for (int p : TrackBarLabels(minimum(), maximum(), FLabelInterval)) {
        // Widened before multiplying, so a large position times the factor does not overflow an
        // int.
        const QString text = QString::number(qint64(p) * FLabelFactor);
        const int w = fm.horizontalAdvance(text);
        // Text is drawn from its baseline, so the ascent is added to put its top at LabelTop.
        painter.drawText(PositionX(p) - w / 2, LabelTop + fm.ascent(), text);
    }
}
