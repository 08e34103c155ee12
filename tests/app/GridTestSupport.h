// Reading the grid's pictures, which are in device pixels, at logical places:
// the same checks hold at any device pixel ratio.
#pragma once

#include "platform/graphics/DevicePixels.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

// The device pixel at the top-left corner of logical pixel (x, y).
inline QRgb PixelAt(const QImage &image, int x, int y)
{
    const double ratio = image.devicePixelRatio();
    return image.pixel(DeviceEdge(x, ratio), DeviceEdge(y, ratio));
}
inline QRgb PixelAt(const QImage &image, QPoint at)
{
    return PixelAt(image, at.x(), at.y());
}
// The picture's size in logical pixels.
inline QSize LogicalSize(const QImage &image)
{
    return image.deviceIndependentSize().toSize();
}
