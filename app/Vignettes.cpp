#include "app/Vignettes.h"

#include "app/ThumbnailStore.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <utility>

TThumbnailGrid::TThumbnailGrid(QWidget *parent)
    : QWidget(parent)
{
    // The area's background shows between the cells and in empty cells.
    setAutoFillBackground(true);
}

QImage TThumbnailGrid::CellPicture(const TThumbnail &cell)
{
    QImage result;
    switch (cell.Shows) {
    case TThumbnail::tsNothing:
        return QImage();
    case TThumbnail::tsFrame:
        result = Style.FrameCell.copy();
        break;
    case TThumbnail::tsError:
        result = Style.ErrorCell.copy();
        break;
    case TThumbnail::tsPicture:
        result = Style.FrameCell.copy();
        if (Store) {
            const QRect place = Style.DevicePicture(cell.PictureRect());
            QPainter painter(&result);
            // One to one, in device pixels.
            QImage picture = Store->Get(cell.Slot, place.size());
            picture.setDevicePixelRatio(1.0);
            painter.drawImage(place.topLeft(), picture);
        }
        break;
    }
    result.setDevicePixelRatio(Style.Ratio);
    return result;
}

void TThumbnailGrid::paintEvent(QPaintEvent *event)
{
    if (!Cells || Cells->empty())
        return;
    QPainter painter(this);
    const QRect exposed = event->rect();
    const size_t n = Cells->size();
    // Only the rows in the exposed band are looked at.
    size_t first = 0, last = n;
    if (Columns > 0) {
        const int firstRow = std::max(0, (exposed.top() - ThumbnailGap) / ThumbnailPitch);
        const int lastRow = std::max(0, exposed.bottom() / ThumbnailPitch);
        first = std::min(n, size_t(firstRow) * size_t(Columns));
        last = std::min(n, (size_t(lastRow) + 1) * size_t(Columns));
    }
    // 32 bits a pixel, as the screen has them: the same pixels, drawn without
    // a conversion each time.
    if (FFrameKey != Style.FrameCell.cacheKey() || FErrorKey != Style.ErrorCell.cacheKey()) {
        FFramePaint = Style.FrameCell.convertToFormat(QImage::Format_RGB32);
        FErrorPaint = Style.ErrorCell.convertToFormat(QImage::Format_RGB32);
        FFramePaint.setDevicePixelRatio(Style.Ratio);
        FErrorPaint.setDevicePixelRatio(Style.Ratio);
        FFrameKey = Style.FrameCell.cacheKey();
        FErrorKey = Style.ErrorCell.cacheKey();
    }
    // Each picture goes to whole device pixels: at the device pixel of its
    // logical place, drawn one to one.
    const double ratio = Style.Ratio;
    const auto at = [ratio](int deviceX, int deviceY) {
        return ratio == 1.0 ? QPointF(deviceX, deviceY) : QPointF(deviceX / ratio, deviceY / ratio);
    };
    const auto shown = [&](const TThumbnail &cell) {
        return cell.Shows != TThumbnail::tsNothing && exposed.intersects(cell.BoundsRect());
    };
    // The pictures in view all at once: after a jump, a whole screen of them
    // is read.
    std::vector<std::pair<qint64, QSize>> wanted;
    if (Store)
        for (size_t i = first; i < last; ++i) {
            const TThumbnail &cell = *(*Cells)[i];
            if (cell.Shows == TThumbnail::tsPicture && shown(cell))
                wanted.emplace_back(cell.Slot, Style.DevicePicture(cell.PictureRect()).size());
        }
    // In the screen's colours.
    std::vector<QImage> pictures = Store ? Store->Fetch(wanted, true) : std::vector<QImage>();
    size_t next = 0;
    for (size_t i = first; i < last; ++i) {
        const TThumbnail &cell = *(*Cells)[i];
        if (!shown(cell))
            continue;
        const QPoint origin = Style.DeviceCellOrigin(cell.Left, cell.Top);
        const int x = origin.x(), y = origin.y();
        // The frame (and error) cells are shared; a picture goes over its frame.
        painter.drawImage(at(x, y), cell.Shows == TThumbnail::tsError ? FErrorPaint : FFramePaint);
        if (cell.Shows == TThumbnail::tsPicture && Store) {
            const QRect place = Style.DevicePicture(cell.PictureRect());
            QImage &picture = pictures[next++];
            if (picture.devicePixelRatio() != ratio)
                picture.setDevicePixelRatio(ratio);
            painter.drawImage(at(x + place.x(), y + place.y()), picture);
        }
    }
}

