// Pictures whose pixels are pages of their own, mapped for them and unmapped
// when the last copy of the picture goes: for pictures made and dropped
// again and again (a screen of grid cells after each jump), which in the
// heap would leave their freed memory held there between screens.
#pragma once

#include <QImage>
#include <QSize>

// Smaller pictures are ordinary ones: the heap reuses what they free at once,
// where new pages would each cost a fault.
inline constexpr qint64 PagedLeastBytes = qint64(256) << 10;

// A picture of that size and format with pixels not initialised, in pages of
// its own from PagedLeastBytes up; a null picture for an empty size, and an
// ordinary one where the pages cannot be mapped.
QImage PagedImage(QSize size, QImage::Format format);

// The same picture, its pixels copied into pages of its own.
QImage PagedCopy(const QImage &picture);
