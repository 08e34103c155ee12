// Helpers shared by the decoders: the pixel formats they hand out, the size
// limit, EXIF-style orientation and whole-file reading.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace GraphicsDetail {

// True when a picture of width x height pixels may be decoded: both sides
// positive and at most MaxDecodePixels in all.
bool SizeAllowed(qint64 width, qint64 height);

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

// The whole content of a file, or nothing when it cannot be read.
std::optional<QByteArray> ReadWholeFile(const QString &fileName);

} // namespace GraphicsDetail
