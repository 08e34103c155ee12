// The picture of a "large" thumbnail entry, made from a picture decoded at
// whatever scale its decoder chose: fitted into 256 x 256 with its aspect
// kept, never enlarged, neither past the picture's own size nor past the
// decoded one's.
#pragma once

#include <QImage>
#include <QSize>

// The size of the thumbnail of a picture of `full` pixels: within
// LargeThumbnailSize a side, aspect kept, at least 1 x 1; the picture's own
// size when it fits.
QSize LargeThumbnailSizeOf(QSize full);

// Whether `decoded` (the picture of `full`, perhaps at a reduced scale) has
// pixels enough for its thumbnail.
bool GivesLargeThumbnail(QSize decoded, QSize full);

// The thumbnail of the picture of `full` decoded as `decoded`; null when the
// decoded picture is too small for it (GivesLargeThumbnail), or on no memory.
// Opaque pictures come back in QImage::Format_RGB888, the others in
// Format_ARGB32.
QImage LargeThumbnailOf(const QImage &decoded, QSize full);
