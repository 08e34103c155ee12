/*
 * Draws the held picture at its own size, stretched or fitted, and reports left clicks. The
 * picture's OnChange schedules a repaint, and paintEvent works out the target rectangle afresh
 * each time.
 */
#include "platform/controls/ExtCtrls.h"

#include "platform/controls/Application.h"

#include <QMouseEvent>
#include <QPainter>

TImage::TImage(QWidget *parent)
    : QWidget(parent)
{
    FPicture.OnChange = [this] { update(); };
}

void TImage::paintEvent(QPaintEvent *)
{
    TGraphic *graphic = FPicture.Graphic();
    if (!graphic || graphic->Empty())
        return;
    QPainter painter(this);
    const int w = graphic->Width(), h = graphic->Height();
    QRect target(0, 0, w, h);
    // Proportional alone only shrinks a picture that is too large; with Stretch it also enlarges.
    if (Stretch || (Proportional && (w > width() || h > height()))) {
        target = rect();
        if (Proportional) {
            // A 400 x 200 picture in a 100 x 100 control becomes 100 x 50, and Center then puts it
            // at y = 25.
            QSize fitted = QSize(w, h).scaled(size(), Qt::KeepAspectRatio);
            target = QRect(QPoint(0, 0), fitted);
        }
    }
    if (Center)
        target.moveTo((width() - target.width()) / 2, (height() - target.height()) / 2);
    graphic->StretchDraw(painter, target);
}

void TImage::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        // Slots connected directly run before OnClick.
        emit clicked();
        if (OnClick)
            Guarded(OnClick);
    }
    QWidget::mouseReleaseEvent(event);
}
