// What every cell of one open shares: its side, its colours, the two cells
// that do not depend on the picture, and the size its picture is decoded for.
//
// Every place is logical, as at ratio 1; the pictures are made in device
// pixels of the screen's ratio (a cell of 159 logical pixels is 318 device
// pixels at ratio 2), each edge at the nearest device pixel.
#pragma once

#include "app/Scan.h"
#include "platform/graphics/DevicePixels.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

struct TThumbnailStyle
{
    int CellSize = 159;
    double Ratio = 1.0; // device pixels per logical pixel
    QColor Background;
    QColor Frame;
    QImage ErrorCell; // frame, background and "FEHLER" centred in red, in device pixels
    QImage FrameCell; // frame and background alone, in device pixels

    // The cell's side in device pixels.
    int DeviceCell() const { return DeviceEdge(CellSize, Ratio); }
    // Where a cell at (left, top) lies in device pixels: its right and bottom
    // edges where theirs fall, so that no cell reaches past the canvas.
    QPoint DeviceCellOrigin(int left, int top) const
    {
        return QPoint(DeviceEdge(left + CellSize, Ratio) - DeviceCell(),
                      DeviceEdge(top + CellSize, Ratio) - DeviceCell());
    }
    // Where a picture placed at `logical` (in the cell) lies in device pixels.
    QRect DevicePicture(const QRect &logical) const { return DeviceRect(logical, Ratio); }
    QRect DevicePicture(const TThumbnailGeometry &g) const { return DevicePicture(QRect(g.X, g.Y, g.Width, g.Height)); }
};

// Builds the style; draws the error text, so it runs on the user-interface thread.
TThumbnailStyle MakeThumbnailStyle(int cellSize, const QColor &background, const QColor &frame,
                                   const QFont &font, double ratio = 1.0);
// The same, kept from one call to the next while its arguments stay the same
// (on the user-interface thread only).
const TThumbnailStyle &ThumbnailStyleFor(int cellSize, const QColor &background, const QColor &frame,
                                         const QFont &font, double ratio = 1.0);

// The size a cell's picture is decoded for: decoders may decode at a reduced
// scale for it, as small as the cell's device size allows.
QSize CellDecodeSize(const TThumbnailStyle &style);
