// Helpers shared by the decoders: the pixel formats they hand out, the size
// limit and EXIF-style orientation.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace GraphicsDetail {

// True when a picture of width x height pixels may be decoded: both sides
// positive and at most MaxDecodePixels in all.
bool SizeAllowed(qint64 width, qint64 height);

// True when dataBytes bytes of coded data can hold a picture of `pixels`
// pixels, for a coding whose best case makes at most pixelsPerByte pixels of
// each byte. A header claiming a picture that its data cannot hold is
// refused before the pixels are allocated: decoders that forgive missing data
// (filling the rest of the picture) would otherwise spend the memory and time
// of a large picture on a file of a few bytes. Pictures up to
// SmallPictureCost pixels are always allowed.
inline constexpr qint64 SmallPictureCost = qint64(1) << 16;
bool DataCanHold(qint64 pixels, qint64 dataBytes, double pixelsPerByte);
// "Damaged picture: W x H pixels claimed by only N bytes of data"
QString TooLittleDataText(qint64 width, qint64 height, qint64 dataBytes);

// The text of the too-large error, in English or in French (the language of
// the decoder's other messages).
QString TooLargeText(qint64 width, qint64 height);
QString TooLargeTextFr(qint64 width, qint64 height);

// The program's decoded pixel formats: Format_ARGB32_Premultiplied when some
// pixel is not fully opaque, Format_RGB32 otherwise.
QImage FinishPixels(QImage image);

// EXIF / TIFF orientation (1 = upright ... 8). Values outside 1..8 count as 1.
bool OrientationSwapsSides(int orientation);
QSize UprightSize(QSize stored, int orientation);
// The stored pixels turned upright.
QImage Upright(QImage stored, int orientation);

} // namespace GraphicsDetail
