/*
 * Replays a stored page's list of drawings, in order, through a painter scaled from the store's
 * resolution to the device's.
 */
#include "platform/report/QRPageStore.h"

#include "platform/graphics/DisplayProfile.h"

#include <QPainter>

#include <vector>

void TQRPageStore::PaintPage(QPainter &painter, int index, double dpi, bool inDisplayColours) const
{
    if (index < 0 || index >= int(Pages.size()))
        return;
    const std::vector<TQRPageItem> &items = Pages[size_t(index)];
    // Takes one image per item, null ones included, so that shown[i] belongs to items[i] below.
    std::vector<QImage> shown;
    if (inDisplayColours) {
        shown.reserve(items.size());
        for (const TQRPageItem &item : items)
            shown.push_back(item.Image);
        ToDisplay(shown); // all of the page's at once
    }
    painter.save();
    // Drawings stored at 150 dpi and painted at 300 get a scale of 2: a target 100 wide covers 200
    // device pixels.
    const double scale = dpi / Resolution;
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (size_t i = 0; i < items.size(); ++i) {
        const TQRPageItem &item = items[i];
        if (!item.Clip.isNull())
            painter.setClipRect(item.Clip);
        if (item.Image.isNull()) {
            painter.fillRect(item.Target, Qt::white);
        } else {
            painter.setRenderHint(QPainter::LosslessImageRendering, item.Lossless);
            painter.drawImage(item.Target, inDisplayColours ? shown[i] : item.Image);
        }
        // A clip left on would also cut the following items that have none.
        if (!item.Clip.isNull())
            painter.setClipping(false);
    }
    painter.restore();
}
