// Opaque 24-bit pictures to and from compact bytes, for pictures that are
// read again far more often than they are written (the grid's cells kept in
// the thumbnail cache's entries): each byte told by the same channel of the
// pixel on its left, then zstd. Photo-like pictures take 1.1 times the room
// of a PNG at libpng's default settings, as much as one at its fastest, and
// are written eight times and read five times as fast as that one
// (bench/entry_png.cpp).
//
// The bytes: a zstd frame of the rows one after the other, width * 3 bytes
// each, whose content size is written in the frame. Thread safety: every
// call is independent (each thread keeps a decoding context of its own,
// some 100 KB, until it lets it go).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// The bytes of `picture` (converted to 24 bits when it is not); empty for a
// null picture or when it cannot be compressed. `level` is zstd's.
QByteArray PackRows(const QImage &picture, int level = 1);

// The picture of `size` that PackRows wrote into `bytes` (Format_RGB888);
// null when the bytes are damaged, are not of a picture of that size, or the
// picture cannot be made.
QImage UnpackRows(const char *bytes, qsizetype length, QSize size);
// The same into `picture`, made beforehand at the picture's size, in
// Format_RGB888 or Format_RGB32 (as a screen has it); false, and `picture`
// in any state, when the bytes do not give a picture of its size.
bool UnpackRowsInto(const char *bytes, qsizetype length, QImage &picture);

// Lets go of the calling thread's decoding context, which the next
// UnpackRows makes again: for threads that unpack a burst of pictures now
// and then (a screen of cells), so that none of them keeps it in between.
void ReleaseUnpackContext();
