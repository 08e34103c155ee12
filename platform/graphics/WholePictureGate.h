// Where a decoder says it is about to hold a whole picture. Decoders that
// read a picture whole (an interlaced PNG, a GIF, a TIFF, a BMP, a JPEG at
// its decoded scale, the MagickCore formats) call BeforeWholePicture with
// what they will hold, once they know its size and before they allocate it.
// A process may set a gate there: the decoder helpers wait in it while the
// pictures the other helpers hold leave no room (platform/sandbox/
// PixelBudget.h). Without a gate nothing happens.
#pragma once

#include <QtGlobal>

// Called with the bytes the decode will hold; may wait. Set once, before any
// decode (the helper sets it before it reads its first picture).
using TWholePictureGate = void (*)(qint64 bytes);
void SetWholePictureGate(TWholePictureGate gate);

namespace GraphicsDetail {
// `bytes` for the picture (every copy of it the decoder and its library make
// counted) are about to be held.
void BeforeWholePicture(qint64 bytes);
inline qint64 PictureBytes(qint64 width, qint64 height, int bytesPerPixel)
{
    return width > 0 && height > 0 ? width * height * bytesPerPixel : 0;
}
} // namespace GraphicsDetail
