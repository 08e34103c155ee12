// Pictures reduced as their rows arrive (RowReduce.h), and
// the PNG and TIFF decoders that read that way when a picture is shown small.
#include "platform/graphics/Graphics.h"
#include "platform/graphics/RowReduce.h"

#include "TestSupport.h"

#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The exact area average of source over a size grid, in doubles (of the
// premultiplied pixels when it has alpha): what the reduction must give,
// within rounding.
QImage AreaMeans(const QImage &source, QSize size)
{
    const bool alpha = source.hasAlphaChannel();
    const double sx = double(source.width()) / size.width(), sy = double(source.height()) / size.height();
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    for (int oy = 0; oy < size.height(); ++oy)
        for (int ox = 0; ox < size.width(); ++ox) {
            double sum[4] = {0, 0, 0, 0};
            const double x0 = ox * sx, x1 = (ox + 1) * sx, y0 = oy * sy, y1 = (oy + 1) * sy;
            for (int y = int(y0); y < std::min(source.height(), int(std::ceil(y1))); ++y)
                for (int x = int(x0); x < std::min(source.width(), int(std::ceil(x1))); ++x) {
                    const double w = (std::min(x1, x + 1.0) - std::max(x0, double(x)))
                                     * (std::min(y1, y + 1.0) - std::max(y0, double(y)));
                    const QRgb c = alpha ? qPremultiply(source.pixel(x, y)) : source.pixel(x, y);
                    sum[0] += w * qRed(c);
                    sum[1] += w * qGreen(c);
                    sum[2] += w * qBlue(c);
                    sum[3] += w * (alpha ? qAlpha(c) : 255);
                }
            const auto level = [&](double v) { return int(std::lround(v / (sx * sy))); };
            out.setPixel(ox, oy, qRgba(level(sum[0]), level(sum[1]), level(sum[2]), level(sum[3])));
        }
    return out;
}

// The largest difference of two pictures' premultiplied channels.
int MaxDifference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (x.size() != y.size())
        return 1000;
    int worst = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return worst;
}

QImage Noise(int width, int height, bool alpha, quint32 seed)
{
    QRandomGenerator random(seed);
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = alpha ? random.generate() : (random.generate() | 0xff000000u);
    }
    return image;
}

QImage Reduced(const QImage &source, QSize size)
{
    TRowReducer reducer(source.width(), source.height(), size, source.hasAlphaChannel());
    EXPECT_TRUE(reducer.Valid());
    for (int y = 0; y < source.height(); ++y) {
        std::memcpy(reducer.Row(), source.constScanLine(y), size_t(source.width()) * 4);
        reducer.Push();
    }
    return reducer.Take();
}

} // namespace

TEST(RowReduce, SizeIsTheMarginTimesTheFittedPicture)
{
    static_assert(RowReductionMargin == 4);
    struct Case { QSize full, within, reduced; };
    for (const Case &c : {Case{{10000, 10000}, {159, 159}, {636, 636}},
                          Case{{10000, 5000}, {159, 159}, {636, 316}},   // fitted 159 x 79
                          Case{{4000, 3000}, {1024, 768}, {4000, 3000}},  // not twice smaller
                          Case{{10000, 7500}, {1024, 768}, {4096, 3072}},
                          Case{{640, 480}, {159, 159}, {640, 480}},
                          Case{{100, 50}, {159, 159}, {100, 50}},         // smaller than the cell
                          Case{{400000, 1}, {159, 159}, {636, 1}},        // a row: fitted 159 x 1
                          Case{{4000, 3000}, {}, {4000, 3000}},           // full size asked
                          Case{{4000, 3000}, {0, 0}, {4000, 3000}}}) {
        SCOPED_TRACE(c.full.width());
        EXPECT_EQ(RowReductionSize(c.full, c.within), c.reduced);
    }
}

// Each pixel is the exact mean of the area it covers, the pixels across its
// borders weighted by their share, with and without alpha; the picture's own
// size keeps the rows as they are.
TEST(RowReduce, EachPixelIsTheMeanOfTheAreaItCovers)
{
    for (bool alpha : {false, true})
        for (QSize size : {QSize(23, 17), QSize(11, 8), QSize(7, 5), QSize(3, 17), QSize(1, 1), QSize(10, 2)}) {
            SCOPED_TRACE(size.width() * 100 + size.height());
            const QImage source = Noise(23, 17, alpha, quint32(size.width()));
            const QImage reduced = Reduced(source, size);
            EXPECT_EQ(reduced.format(), source.format());
            if (size == source.size()) {
                EXPECT_EQ(reduced, source);
                continue;
            }
            EXPECT_LE(MaxDifference(reduced, AreaMeans(source, size)), 1);
        }
    // Plain colours stay exactly what they are.
    QImage plain(2999, 2001, QImage::Format_RGB32);
    plain.fill(qRgb(10, 200, 255));
    const QImage reduced = Reduced(plain, QSize(159, 106));
    EXPECT_EQ(reduced.pixel(0, 0), qRgb(10, 200, 255));
    EXPECT_EQ(reduced.pixel(158, 105), qRgb(10, 200, 255));
    EXPECT_EQ(reduced.pixel(77, 50), qRgb(10, 200, 255));
}

// A picture read whole is reduced in its own format; premultiplied pixels
// are averaged as they are.
TEST(RowReduce, APictureReadWholeIsReducedInItsFormat)
{
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied}) {
        SCOPED_TRACE(int(format));
        const QImage source = Noise(1300, 900, format != QImage::Format_RGB32, 3).convertToFormat(format);
        const QImage reduced = ReducedForShowing(source, QSize(100, 100));
        EXPECT_EQ(reduced.format(), format);
        ASSERT_EQ(reduced.size(), RowReductionSize(source.size(), QSize(100, 100)));
        EXPECT_LE(MaxDifference(reduced, AreaMeans(source.convertToFormat(
                                              format == QImage::Format_RGB32 ? format : QImage::Format_ARGB32), reduced.size())), 1);
    }
    const QImage small = Noise(500, 400, false, 4);
    EXPECT_EQ(ReducedForShowing(small, QSize(159, 159)).constBits(), small.constBits()); // not worth it: kept
    EXPECT_EQ(ReducedForShowing(small, QSize()).size(), small.size());
}

// A PNG shown small is read reduced: the blocks' means of the whole picture,
// its full size reported. One read in several passes (interlaced) is read
// whole, as before.
TEST(RowReduce, PngShownSmallIsReadReduced)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (bool alpha : {false, true}) {
        SCOPED_TRACE(alpha);
        const QImage source = Noise(1400, 1000, alpha, alpha ? 7 : 8);
        const QString path = dir.filePath(alpha ? QStringLiteral("a.png") : QStringLiteral("o.png"));
        ASSERT_TRUE(source.save(path));
        TPicture full, small;
        full.LoadFromFile(path);
        small.LoadFromFile(path, QSize(159, 159));
        EXPECT_EQ(small.Width(), 1400);
        EXPECT_EQ(small.Height(), 1000);
        const QSize size = RowReductionSize(QSize(1400, 1000), QSize(159, 159));
        ASSERT_EQ(size, QSize(636, 452));
        // Within a level of the whole picture's reduction: premultiplied
        // both, as the program keeps pictures with alpha.
        EXPECT_LE(MaxDifference(small.Graphic()->Image(),
                                Reduced(full.Graphic()->Image().convertToFormat(
                                            alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32), size)), 1);
    }
    const QString interlaced = dir.filePath(QStringLiteral("i.png"));
    ASSERT_EQ(std::system(qPrintable(QStringLiteral("convert -size 1400x1000 gradient:red-blue -interlace PNG '%1'").arg(interlaced))), 0);
    TPicture picture;
    picture.LoadFromFile(interlaced, QSize(100, 100));
    // Read whole, then reduced all the same: what leaves the decoder is what
    // a reduced read gives.
    EXPECT_EQ(picture.Width(), 1400);
    EXPECT_EQ(picture.Graphic()->Image().size(), RowReductionSize(QSize(1400, 1000), QSize(100, 100)));

}

// A TIFF shown small is read reduced, a strip or a row of tiles at a time:
// within a level of the whole picture's reduction, its full upright size
// reported; a picture stored on its side comes out upright at the size it is
// shown at. One of a single strip is read whole and reduced after.
TEST(RowReduce, TiffShownSmallIsReadReduced)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case
    {
        const char *name;
        bool alpha;
        const char *options;
    };
    const Case cases[] = {
        {"strips", false, "-define tiff:rows-per-strip=7 -compress zip"},
        {"strips-alpha", true, "-define tiff:rows-per-strip=16 -compress lzw"},
        {"tiles", false, "-define tiff:tile-geometry=128x64 -compress zip"},
        {"on-its-side", false, "-define tiff:rows-per-strip=8 -orient RightTop"},
        {"one-strip", false, "-define tiff:rows-per-strip=1000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString png = dir.filePath(QStringLiteral("source.png"));
        ASSERT_TRUE(Noise(1400, 1000, c.alpha, 9).save(png));
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".tif"));
        ASSERT_EQ(std::system(qPrintable(QStringLiteral("convert '%1' %2 '%3'").arg(png, QLatin1String(c.options), path))), 0);
        TPicture full, small;
        full.LoadFromFile(path);
        small.LoadFromFile(path, QSize(159, 159));
        const QSize upright = full.Graphic()->Image().size();
        EXPECT_EQ(QSize(small.Width(), small.Height()), upright);
        const QSize size = RowReductionSize(upright, QSize(159, 159));
        EXPECT_LE(MaxDifference(small.Graphic()->Image(),
                                Reduced(full.Graphic()->Image().convertToFormat(
                                            c.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32), size)), 1);
    }
}
