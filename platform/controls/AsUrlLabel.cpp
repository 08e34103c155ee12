/*
 * Paints a one-line caption and opens an address when the left button is released over it.
 * Entering the label copies the current look into FSaved and overwrites the public look fields
 * with the hover ones; leaving copies FSaved back, so painting reads a single set of fields.
 * FHovering pairs the two steps. Enter, leave and release events reach this code through Guarded.
 */
#include "platform/controls/AsUrlLabel.h"

#include "platform/controls/Application.h"

#include <QDesktopServices>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

std::function<void(const QString &)> TAsUrlLabel::OpenUrlHook;

TAsUrlLabel::TAsUrlLabel(QWidget *parent)
    : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Both fonts are copied once here; a later setFont on the widget does not change what is
    // painted.
    Font = font();
    HoverFont = font();
}

void TAsUrlLabel::Click()
{
    if (OnClick)
        OnClick();
    // Url is read after OnClick has run, so the handler can still change the address to be opened.
    const QString address = Url.trimmed();
    if (OpenUrlHook) {
        // The hook is called even with an empty address, unlike the desktop's handler below.
        OpenUrlHook(address);
        return;
    }
    // The handler's answer is not looked at: with no program registered for
    // the address nothing happens.
    if (!address.isEmpty())
        QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}

void TAsUrlLabel::MouseEnter()
{
    // A second enter would save the hover look over the normal one, and leaving could no longer
    // restore it.
    if (FHovering)
        return;
    FSaved = {Caption, Font, FontColor, Color, Alignment, Layout};
    Alignment = HoverAlignment;
    Color = HoverColor;
    Caption = HoverCaption;
    Font = HoverFont;
    FontColor = HoverFontColor;
    Layout = HoverLayout;
    FHovering = true;
    update();
}

void TAsUrlLabel::MouseLeave()
{
    if (!FHovering)
        return;
    // A look field assigned while hovering is overwritten here by the saved value.
    Alignment = FSaved.Alignment;
    Caption = FSaved.Caption;
    Color = FSaved.Color;
    Font = FSaved.Font;
    FontColor = FSaved.FontColor;
    Layout = FSaved.Layout;
    FHovering = false;
    update();
}

void TAsUrlLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!Transparent)
        painter.fillRect(rect(), Color.isValid() ? Color : palette().color(QPalette::Button));
    // Only the horizontal part of Alignment counts; Layout alone decides the vertical placement.
    Qt::Alignment flags = Alignment & Qt::AlignHorizontal_Mask;
    switch (Layout) {
    case TTextLayout::tlTop: flags |= Qt::AlignTop; break;
    case TTextLayout::tlCenter: flags |= Qt::AlignVCenter; break;
    case TTextLayout::tlBottom: flags |= Qt::AlignBottom; break;
    }
    painter.setFont(Font);
    painter.setPen(FontColor);
    const QFontMetrics metrics(Font);
    if (metrics.height() <= height()) {
        painter.drawText(rect(), int(flags) | Qt::TextSingleLine, Caption);
        return;
    }
    // The font's line is taller than the label (the free fonts standing in
    // for the designed ones are): centre the visible ink of the caption so
    // that neither its accents nor its descenders are cut.
    const QRect ink = metrics.tightBoundingRect(Caption);
    // ink.top() is measured from the baseline and is usually negative. With a height of 14 and ink
    // 12 high starting at -10, the baseline is 1 + 10 = 11 and the ink fills rows 1 to 12.
    const int baseline = (height() - ink.height()) / 2 - ink.top();
    const int advance = metrics.horizontalAdvance(Caption);
    int x = 0;
    if (flags & Qt::AlignRight)
        x = width() - advance;
    else if (flags & Qt::AlignHCenter)
        x = (width() - advance) / 2;
    painter.drawText(QPoint(x, baseline), Caption);
}

void TAsUrlLabel::enterEvent(QEnterEvent *event)
{
    Guarded([this] { MouseEnter(); });
    QWidget::enterEvent(event);
}

void TAsUrlLabel::leaveEvent(QEvent *event)
{
    Guarded([this] { MouseLeave(); });
    QWidget::leaveEvent(event);
}

void TAsUrlLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // The widget pressed still receives the release when the pointer has moved off it, so dragging
    // away cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Guarded([this] { Click(); });
    QWidget::mouseReleaseEvent(event);
}
