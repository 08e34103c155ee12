// Reducing an opaque picture by exact area averaging, straight to 24 bits:
// every output pixel is the mean of the source area it covers, each source
// pixel weighted by the part of it inside that area. Made for the grid's
// cells, where it runs once for every picture of a folder: one pass down the
// columns, one along the rows, in fixed point, with AVX2 on the x86-64
// processors that have it and SSE2 on the others (the portable code computes
// the same integers).
#pragma once

#include <QImage>
#include <QSize>

// The weights are in 1/16384; the first pass keeps 7 fractional bits in
// 16-bit lanes, the second rounds to the nearest level. A plain colour stays
// exactly that colour; a pixel of a reduction by up to 8 in each direction
// is within one level of the exact mean.
inline constexpr int AreaWeightBits = 14;

// Whether AreaReduce takes `source` to `size`: a 32-bit opaque picture
// (QImage::Format_RGB32) made smaller or kept in each direction, of at most
// 65536 pixels a side.
bool AreaReduces(const QImage &source, QSize size);

// source reduced to size, in QImage::Format_RGB888; a null image when
// AreaReduces is false or memory is short. A picture of megapixels is
// reduced in bands of rows on several threads, with the same result.
QImage AreaReduce(const QImage &source, QSize size);

namespace AreaReduceDetail {
// The same reduction without SIMD, and with SSE2 alone, on this thread alone,
// for the tests.
QImage AreaReducePortable(const QImage &source, QSize size);
QImage AreaReduceSse2(const QImage &source, QSize size);
} // namespace AreaReduceDetail
