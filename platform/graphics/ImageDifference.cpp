/*
 * Goes through two pictures once, pixel by pixel, keeping the largest channel difference and a sum
 * of squares that becomes the ratio at the end.
 */
#include "platform/graphics/ImageDifference.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

TImageDifference ImageDifference(const QImage &a, const QImage &b)
{
    TImageDifference d;
    // Equal sizes make one null test do for both pictures; it also keeps the mean below from
    // dividing by zero.
    if (a.size() != b.size() || a.isNull()) {
        d.MaxChannel = 255;
        return d;
    }
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double squares = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const int dr = qRed(p[col]) - qRed(q[col]);
            const int dg = qGreen(p[col]) - qGreen(q[col]);
            const int db = qBlue(p[col]) - qBlue(q[col]);
            d.MaxChannel = std::max({d.MaxChannel, std::abs(dr), std::abs(dg), std::abs(db)});
            squares += double(dr) * dr + double(dg) * dg + double(db) * db;
        }
    }
    const double mean = squares / (3.0 * x.width() * x.height());
    // A mean of 0 would be a divisor here; with every channel off by 1 the mean is 1, giving about
    // 48.1 dB.
    d.Psnr = mean == 0 ? std::numeric_limits<double>::infinity() : 10 * std::log10(255.0 * 255.0 / mean);
    return d;
}
