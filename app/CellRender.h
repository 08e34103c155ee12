// A picture file into its cell's picture, synchronously, on the calling
// thread: the decode (or the oldest picture of a decode-ahead queue), the
// cell's geometry, and the scaling into the cell on the background colour.
#pragma once

#include "app/CellStyle.h"
#include "app/Vignettes.h"

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

class TBitmap;
class TPicture;
class TPictureQueue;

// What a picture gives its cell: how it is shown and, for tsPicture, the
// picture scaled to its place (24 bits per pixel, on the background colour).
struct TCellPicture
{
    TThumbnail::TShows Shows = TThumbnail::tsNothing;
    TThumbnailGeometry Geometry;
    QImage Picture;
    bool CouldNotOpen = false; // the failure was the file's, not its content's
    bool Opaque = true;        // the picture does not depend on the background colour
    bool FromEntry = false;    // the picture is the one of a cache entry of ours
};

// Loads one picture into `picture`, scales it into `bitmap` and returns what
// its cell shows. A picture that fails to load gives the error cell; the
// failure is not reported. Safe on a worker thread when each thread has its
// own picture and bitmap. With a queue, the picture is the oldest one added
// to it (as fileName, within CellDecodeSize).
TCellPicture RenderCellPicture(const QString &fileName, const TThumbnailStyle &style, TPicture &picture,
                               TBitmap &bitmap, TPictureQueue *queue = nullptr);
// Scales `source` (the whole picture, at any size) to `size`, on the
// background colour.
QImage ScaleIntoCell(const QImage &source, QSize size, const QColor &background, TBitmap &bitmap);
// What a loading thread's first picture would otherwise pay for: its heap,
// and its first scaling into a cell. Run on each loader as it starts.
void WarmUpThumbnailLoader();
