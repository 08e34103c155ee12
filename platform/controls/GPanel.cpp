#include "platform/controls/GPanel.h"

#include <QLinearGradient>
#include <QPainter>

TGPanel::TGPanel(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

int TGPanel::BorderWidth() const
{
    return (BevelOuter != TPanelBevel::bvNone) + (BevelInner != TPanelBevel::bvNone);
}

QColor TGPanel::ResolvedStartColor() const
{
    return StartColor.isValid() ? StartColor : palette().color(QPalette::Button);
}

QColor TGPanel::ResolvedEndColor() const
{
    return EndColor.isValid() ? EndColor : palette().color(QPalette::Button);
}

namespace {

// One-pixel bevel along the inside of r: light top and left edges for a
// raised bevel, dark ones for a lowered bevel.
void DrawBevel(QPainter &painter, const QRect &r, TPanelBevel bevel, const QPalette &palette)
{
    if (bevel == TPanelBevel::bvNone)
        return;
    const QColor light = palette.color(QPalette::Light);
    const QColor dark = palette.color(QPalette::Dark);
    const QColor topLeft = bevel == TPanelBevel::bvRaised ? light : dark;
    const QColor bottomRight = bevel == TPanelBevel::bvRaised ? dark : light;
    painter.setPen(topLeft);
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
}

} // namespace

void TGPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect all = rect();
    QLinearGradient gradient(all.topLeft(), Horizontal ? all.topRight() : all.bottomLeft());
    gradient.setColorAt(0, ResolvedStartColor());
    gradient.setColorAt(1, ResolvedEndColor());
    painter.fillRect(all, gradient);

    QRect edge = all;
    DrawBevel(painter, edge, BevelOuter, palette());
    if (BevelOuter != TPanelBevel::bvNone)
        edge.adjust(1, 1, -1, -1);
    DrawBevel(painter, edge, BevelInner, palette());
}
