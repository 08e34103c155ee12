/*
 * Lets QLabel draw its text and then, if the border is on, strokes a frame over the widget's
 * outermost pixels. The contents margins follow the border flag, so the text area leaves room for
 * the frame just while it is drawn.
 */
#include "platform/controls/LabelBorder.h"

#include <QPainter>

TLabelBorder::TLabelBorder(QWidget *parent)
    : QLabel(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setAutoFillBackground(false);
    setTextFormat(Qt::PlainText);
    setContentsMargins(1, 1, 1, 1);
}

void TLabelBorder::SetShowBorder(bool show)
{
    if (FShowBorder == show)
        return;
    FShowBorder = show;
    // Without a border the text may use the whole width.
    setContentsMargins(show ? 1 : 0, show ? 1 : 0, show ? 1 : 0, show ? 1 : 0);
    update();
}

void TLabelBorder::SetBorderColor(const QColor &color)
{
    FBorderColor = color;
    update();
}

void TLabelBorder::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (!FShowBorder)
        return;
    QPainter painter(this);
    painter.setPen(FBorderColor);
    painter.setBrush(Qt::NoBrush);
    // An outline drawn with a one-pixel pen reaches one pixel past the rectangle's width and
    // height, so the rectangle is shrunk by one to keep the right and bottom edges inside the
    // widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
