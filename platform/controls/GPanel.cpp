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
// raised bevel, dark ones for a lowered bevel. Filled as rows and columns of
// logical pixels, so that on a high-density screen the bevel keeps its width
// (a line would be one device pixel thin).
void DrawBevel(QPainter &painter, const QRect &r, TPanelBevel bevel, const QPalette &palette)
{
    if (bevel == TPanelBevel::bvNone)
        return;
    const QColor light = palette.color(QPalette::Light);
    const QColor dark = palette.color(QPalette::Dark);
    const QColor topLeft = bevel == TPanelBevel::bvRaised ? light : dark;
    const QColor bottomRight = bevel == TPanelBevel::bvRaised ? dark : light;
    painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), topLeft);
    painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
    painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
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
