// Logical pixels to device pixels, on screens whose device pixel ratio is not 1.
//
// Every layout of the program is in logical pixels; pictures are made and
// drawn in device pixels. A logical edge maps to the device edge nearest to
// it, halves up: the same function for every edge, so two rectangles that
// share a logical edge share its device edge, and fractional ratios (1.25,
// 1.5) leave neither gaps nor overlaps. A logical pixel may then cover a
// different number of device pixels than its neighbour (1 or 2 at 1.5).
#pragma once

#include "platform/graphics/Graphics.h"

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QSize>

// The device edge of logical edge x: floor(x * ratio + 0.5), saturated to
// the int range. For x >= 0 this is also where Qt puts the edges of the
// rectangles it fills.
int DeviceEdge(int x, qreal ratio);

// The rectangle between the device edges of its logical edges (right and
// bottom exclusive); an empty rectangle stays empty.
QRect DeviceRect(const QRect &logical, qreal ratio);

// A logical size at the origin, in device pixels.
QSize DeviceSize(QSize logical, qreal ratio);

// Every rectangle of a logical region, mapped.
QRegion DeviceRegion(const QRegion &logical, qreal ratio);

// The device rectangle back in logical coordinates, as the exact fractions a
// painter that scales by ratio maps onto it.
QRectF LogicalRectF(const QRect &device, qreal ratio);

// The same pixels as image, seen at ratio 1: a painter on it works in device
// pixels. image is detached first; the view is valid while image lives and is
// neither resized nor copied on write.
QImage DevicePixelView(QImage &image);

// A bitmap made in a device's pixels: its size (Width(), Height()) is the
// logical one, its Image() the device pixels, which a painter that scales by
// the device's ratio copies as they are.
class TDeviceBitmap : public TGraphicClone<TDeviceBitmap, TBitmap>
{
public:
    TDeviceBitmap(const QImage &pixels, QSize logical) { SetImage(pixels, logical.width(), logical.height()); }
};
