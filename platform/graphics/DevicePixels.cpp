/*
 * Maps logical coordinates to device pixels and back. Rectangles, sizes and regions all go through
 * the one rounding in Edge, and a width is the difference of two rounded edges, never a rounded
 * width.
 */
#include "platform/graphics/DevicePixels.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// floor(x * ratio + 0.5) within the int range; x in 64 bits, so that the far
// edge of a rectangle may lie beyond INT_MAX.
qint64 Edge(qint64 x, qreal ratio)
{
    const double edge = std::floor(double(x) * double(ratio) + 0.5);
    return qint64(std::clamp(edge, double(INT_MIN), double(INT_MAX)));
}

// Two saturated edges can lie almost 2^32 apart, more than an int holds.
int Length(qint64 from, qint64 to)
{
    return int(std::min<qint64>(to - from, INT_MAX));
}

} // namespace

int DeviceEdge(int x, qreal ratio)
{
    return int(Edge(x, ratio));
}

QRect DeviceRect(const QRect &logical, qreal ratio)
{
    const qint64 left = Edge(logical.x(), ratio);
    const qint64 top = Edge(logical.y(), ratio);
    if (logical.isEmpty())
        return QRect(int(left), int(top), 0, 0);
    // At ratio 1.5, x = 0 with width 1 gives edges 0 and 2, and its neighbour at x = 1 gives 2 and
    // 3: widths 2 and 1, with no gap.
    const qint64 right = Edge(qint64(logical.x()) + logical.width(), ratio);
    const qint64 bottom = Edge(qint64(logical.y()) + logical.height(), ratio);
    return QRect(int(left), int(top), Length(left, right), Length(top, bottom));
}

QSize DeviceSize(QSize logical, qreal ratio)
{
    return DeviceRect(QRect(QPoint(0, 0), logical), ratio).size();
}

QRegion DeviceRegion(const QRegion &logical, qreal ratio)
{
    QRegion device;
    for (const QRect &r : logical)
        device += DeviceRect(r, ratio);
    return device;
}

QRectF LogicalRectF(const QRect &device, qreal ratio)
{
    return QRectF(device.x() / ratio, device.y() / ratio, device.width() / ratio, device.height() / ratio);
}

QImage DevicePixelView(QImage &image)
{
    if (image.isNull())
        return QImage();
    uchar *bits = image.bits(); // detaches
    return QImage(bits, image.width(), image.height(), image.bytesPerLine(), image.format());
}
