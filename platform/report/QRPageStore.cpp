#include "platform/report/QRPageStore.h"

#include <QPainter>

void TQRPageStore::PaintPage(QPainter &painter, int index, double dpi) const
{
    if (index < 0 || index >= int(Pages.size()))
        return;
    painter.save();
    const double scale = dpi / Resolution;
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const TQRPageItem &item : Pages[size_t(index)]) {
        if (!item.Clip.isNull())
            painter.setClipRect(item.Clip);
        if (item.Image.isNull()) {
            painter.fillRect(item.Target, Qt::white);
        } else {
            painter.setRenderHint(QPainter::LosslessImageRendering, item.Lossless);
            painter.drawImage(item.Target, item.Image);
        }
        if (!item.Clip.isNull())
            painter.setClipping(false);
    }
    painter.restore();
}
