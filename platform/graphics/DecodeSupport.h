// Helpers shared by the decoders: the pixel formats they hand out, the size
// limit and EXIF-style orientation.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdio>
#include <vector>

struct TPictureFile;

namespace GraphicsDetail {

// Reading the open picture file (see TPictureFile).
//
// Up to n bytes at offset, without moving the descriptor's offset; the count
// read (less at the end of the file), -1 on a read error.
qint64 ReadAt(const TPictureFile &file, qint64 offset, void *out, qint64 n);

// A stdio stream of its own on the file, from its start, for libraries that
// read a FILE * (libjpeg, MagickCore); nullptr when the system refuses one.
// The caller fcloses it, which leaves the file's descriptor open.
std::FILE *OpenStream(const TPictureFile &file);

// The file read from its start in order, through a buffer of its own (the
// libraries that call back for a few bytes at a time would otherwise make a
// system call of each).
class TFileReader
{
public:
    explicit TFileReader(const TPictureFile &file);
    // Up to n bytes; the count read (less at the end), -1 on a read error.
    qint64 Read(void *out, qint64 n);
    bool Seek(qint64 position);
    qint64 Pos() const { return FPos; }
    qint64 Size() const { return FSize; }

private:
    int FDescriptor;
    qint64 FSize;
    qint64 FPos = 0;                 // of the next byte handed out
    std::vector<char> FBuffer;
    qint64 FBufferAt = 0;            // file offset of FBuffer[0]
    qint64 FBuffered = 0;            // valid bytes in FBuffer
};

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

// A decoder's picture of width x height in `format`, uninitialised: in the
// memory lent on this thread (LentPixels.h) when there is some and it fits,
// else of its own (null when it cannot be allocated).
QImage NewDecodedPicture(int width, int height, QImage::Format format);

// The program's decoded pixel formats: Format_ARGB32_Premultiplied when some
// pixel is not fully opaque, Format_RGB32 otherwise.
QImage FinishPixels(QImage image);

// EXIF / TIFF orientation (1 = upright ... 8). Values outside 1..8 count as 1.
bool OrientationSwapsSides(int orientation);
QSize UprightSize(QSize stored, int orientation);
// The stored pixels turned upright.
QImage Upright(QImage stored, int orientation);

} // namespace GraphicsDetail
