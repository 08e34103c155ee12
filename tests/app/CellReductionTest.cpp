// A PNG read reduced for its cell (RowReduce.h) makes the cell the same
// picture as one read whole, but for resampling: the bound it keeps.
#include "app/CellRender.h"
#include "app/CellStyle.h"
#include "platform/graphics/Graphics.h"

#include "TestSupport.h"

#include <QFont>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Max catches a single pixel that is far off, Psnr an error spread thinly over the whole picture.
struct TDifference
{
    int Max = 0;
    double Psnr = 0;
};

// Walks the size of a, so b must be at least as large, and a must not be empty because the mean
// divides by its pixel count. Alpha is not compared.
TDifference Compare(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    TDifference d;
    double squares = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            for (int e : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) {
                d.Max = std::max(d.Max, std::abs(e));
                squares += double(e) * e;
            }
        }
    const double mse = squares / (3.0 * x.width() * x.height());
    // Equal pictures would divide by zero, so 99 stands for no difference. With every channel off
    // by 1 the mean square is 1, which gives about 48 dB.
    d.Psnr = mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
    return d;
}

} // namespace

TEST(CellReduction, APngReadReducedMakesTheCellOfOneReadWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A photograph enlarged to 12 megapixels, and hard black and white edges
    // at every phase of the reduction's blocks: the worst case.
    QImage photo(SamplesDir() + QStringLiteral("/paysage.jpg"));
    ASSERT_FALSE(photo.isNull());
    const QString big = dir.filePath(QStringLiteral("photo.png"));
    ASSERT_TRUE(photo.scaled(4000, 3000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(big));
    QImage edges(3001, 2203, QImage::Format_RGB32);
    edges.fill(Qt::white);
    {
        // The block ends the painter before the picture is saved.
        QPainter painter(&edges);
        // The step uses the old width and then changes it, so each gap is as wide as its bar: bars
        // start at 0, 14, 50 and 108, with widths 7, 18, 29 and 40.
        for (int x = 0, w = 7; x < edges.width(); x += 2 * w, w = w % 61 + 11)
            painter.fillRect(x, 0, w, edges.height() / 2, Qt::black);
        for (int y = edges.height() / 2, h = 5; y < edges.height(); y += 2 * h, h = h % 53 + 13)
            painter.fillRect(0, y, edges.width(), h, Qt::black);
    }
    const QString sharp = dir.filePath(QStringLiteral("edges.png"));
    ASSERT_TRUE(edges.save(sharp));
    for (const QString &path : {big, sharp})
        for (double ratio : {1.0, 2.0}) {
            SCOPED_TRACE(path.toStdString());
            SCOPED_TRACE(ratio);
            const TThumbnailStyle style = MakeThumbnailStyle(159, Qt::white, Qt::black, QFont(), ratio);
            TPicture whole, reduced;
            whole.LoadFromFile(path);
            reduced.LoadFromFile(path, CellDecodeSize(style));
            // Without a truly smaller decode, the comparison below would set two whole reads side
            // by side and prove nothing.
            ASSERT_LT(reduced.Graphic()->Image().width(), whole.Graphic()->Image().width());
            // Both renderings get the cell size worked out from the whole picture, so Compare can
            // match them pixel by pixel.
            const QSize cell = QSize(whole.Width(), whole.Height()).scaled(CellDecodeSize(style), Qt::KeepAspectRatio);
            TBitmap work;
            const QImage fromWhole = ScaleIntoCell(whole.Graphic()->Image(), cell, Qt::white, work);
            const QImage fromReduced = ScaleIntoCell(reduced.Graphic()->Image(), cell, Qt::white, work);
            const TDifference d = Compare(fromWhole, fromReduced);
            // Measured: at most 1 level apart, 60 to 64 dB.
            EXPECT_LE(d.Max, 2);
            // The limit of 2 levels alone would accept every channel off by 2, about 42 dB. At 55
            // dB the mean square stays near 0.2, or one channel in five off by 1.
            EXPECT_GE(d.Psnr, 55.0);
        }
}
