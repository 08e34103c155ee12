/*
 * Draws a stack of text lines over optional layers, painted in a fixed order: background, fill,
 * outline, shadow, text. LinePitch fits the lines to the height and LineScale fits each one to the
 * width; both are computed from the current font and size at each paint, so nothing is cached.
 */
#include "platform/controls/LabelExtra.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

TLabelExtra::TLabelExtra(QWidget *parent)
    : QWidget(parent)
{
}

void TLabelExtra::SetLines(const QStringList &lines)
{
    FLines = lines;
    update();
}

void TLabelExtra::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!Transparent)
        painter.fillRect(rect(), palette().color(QPalette::Button));
    if (Filled)
        painter.fillRect(rect(), FillColor);
    if (Outlined) {
        painter.setPen(OutlineColor);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    painter.setFont(font());
    const int pitch = LinePitch();
    const int block = pitch * int(FLines.size());
    const int top = AutoCenter ? (height() - block) / 2 : 0;
    const int flags = Qt::TextSingleLine | Qt::AlignVCenter | (AutoCenter ? Qt::AlignHCenter : Qt::AlignLeft);
    // Draws the whole block shifted by (dx, dy) in the current pen, so the shadow and the text
    // share one layout.
    auto drawLines = [&](int dx, int dy) {
        for (int i = 0; i < FLines.size(); ++i) {
            const QRect box(dx, top + i * pitch + dy, width(), pitch);
            const qreal squeeze = LineScale(i);
            if (squeeze >= 1.0) {
                painter.drawText(box, flags, FLines.at(i));
                continue;
            }
            // A line wider than the label is narrowed to fit rather than cut.
            painter.save();
            // Moving the origin before scaling keeps the horizontal offset unsqueezed. The box is
            // widened to compensate: at 0.5, a 100-pixel label gets a 200-unit box, which covers
            // 100 pixels again once scaled.
            painter.translate(box.left(), 0);
            painter.scale(squeeze, 1.0);
            painter.drawText(QRectF(0, box.top(), box.width() / squeeze, box.height()), flags, FLines.at(i));
            painter.restore();
        }
    };
    if (Shadow.Visible) {
        painter.setPen(Shadow.Color);
        drawLines(Shadow.OffsetX, Shadow.OffsetY);
    }
    painter.setPen(FontColor);
    drawLines(0, 0);
}

int TLabelExtra::LinePitch() const
{
    const int natural = QFontMetrics(font()).lineSpacing();
    if (FLines.isEmpty())
        return natural;
    // Three lines of natural pitch 16 in a height of 40 get min(16, 13) = 13. The floor of 1 keeps
    // the pitch positive when there are more lines than pixels.
    return std::max(1, std::min(natural, height() / int(FLines.size())));
}

qreal TLabelExtra::LineScale(int index) const
{
    if (index < 0 || index >= FLines.size() || width() <= 0)
        return 1.0;
    const qreal wide = QFontMetricsF(font()).horizontalAdvance(FLines.at(index));
    return wide > width() ? width() / wide : 1.0;
}
