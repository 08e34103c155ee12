// Reducing a picture by exact area averaging: every pixel within one level of
// the exact mean of the area it covers, plain colours kept exactly, and the
// SIMD code (AVX2 where the processor has it, and SSE2) giving the portable
// code's pixels.
#include "platform/graphics/AreaReduce.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// The exact mean of channel `shift` over the area output pixel (x, y) covers.
double ExactMean(const QImage &source, QSize size, int x, int y, int shift)
{
    const double sx = double(source.width()) / size.width(), sy = double(source.height()) / size.height();
    const double x0 = x * sx, x1 = (x + 1) * sx, y0 = y * sy, y1 = (y + 1) * sy;
    double sum = 0;
    for (int j = int(y0); j < std::min(source.height(), int(std::ceil(y1))); ++j) {
        const double h = std::min(y1, j + 1.0) - std::max(y0, double(j));
        const auto *line = reinterpret_cast<const QRgb *>(source.constScanLine(j));
        for (int i = int(x0); i < std::min(source.width(), int(std::ceil(x1))); ++i) {
            const double w = std::min(x1, i + 1.0) - std::max(x0, double(i));
            sum += w * h * ((line[i] >> shift) & 0xff);
        }
    }
    return sum / (sx * sy);
}

} // namespace

TEST(AreaReduce, EveryPixelWithinOneLevelOfTheExactMeanAndTheSameWithoutSimd)
{
    const struct { QSize from, to; } cases[] = {
        {{160, 120}, {157, 117}}, // a 640 x 480 JPEG at 1/4, into its cell
        {{500, 375}, {157, 117}}, // a 12 MP photo at 1/8
        {{640, 480}, {80, 60}},   // an exact eighth: eight by eight pixels each
        {{7, 5}, {3, 2}},         {{100, 1}, {7, 1}},     {{1, 100}, {1, 9}},
        {{33, 17}, {33, 17}},     // kept: the pixels themselves
        {{1000, 3}, {999, 2}},    {{5, 4}, {4, 3}},       {{1, 1}, {1, 1}},
        {{257, 300}, {1, 1}},     // one pixel: the mean of all
        {{41, 7}, {38, 5}},       {{12, 12}, {5, 5}},     {{20, 5}, {9, 3}}, // ends of the SIMD rows
        {{2001, 1501}, {1024, 767}}, // a slide: in bands of rows on several threads
    };
    unsigned seed = 1;
    for (const auto &c : cases) {
        const QImage source = Noise(c.from, seed++);
        const QImage reduced = AreaReduce(source, c.to);
        ASSERT_EQ(reduced.size(), c.to) << c.from.width() << "x" << c.from.height();
        ASSERT_EQ(reduced.format(), QImage::Format_RGB888);
        const QImage portable = AreaReduceDetail::AreaReducePortable(source, c.to);
        const QImage sse2 = AreaReduceDetail::AreaReduceSse2(source, c.to);
        ASSERT_EQ(portable.size(), c.to);
        ASSERT_EQ(sse2.size(), c.to);
        int worst = 0;
        for (int y = 0; y < c.to.height(); ++y) {
            const uchar *line = reduced.constScanLine(y);
            EXPECT_EQ(std::memcmp(line, portable.constScanLine(y), size_t(c.to.width()) * 3), 0)
                << "row " << y << " of " << c.from.width() << "x" << c.from.height();
            EXPECT_EQ(std::memcmp(sse2.constScanLine(y), portable.constScanLine(y), size_t(c.to.width()) * 3), 0)
                << "SSE2, row " << y << " of " << c.from.width() << "x" << c.from.height();
            for (int x = 0; x < c.to.width(); ++x)
                for (int channel = 0; channel < 3; ++channel) {
                    const double exact = ExactMean(source, c.to, x, y, 16 - 8 * channel);
                    const double error = std::abs(line[3 * x + channel] - exact);
                    worst = std::max(worst, int(std::ceil(error - 1e-9)));
                    ASSERT_LE(error, 1.0) << x << "," << y << " channel " << channel << " of " << c.from.width()
                                          << "x" << c.from.height() << " to " << c.to.width() << "x"
                                          << c.to.height();
                }
        }
        if (c.from == c.to) {
            EXPECT_EQ(worst, 0) << "a picture kept at its size keeps its pixels";
        }
    }
}

TEST(AreaReduce, PlainColoursStayExactlyThemselves)
{
    for (const QRgb colour : {0xff000000u, 0xffffffffu, 0xff123456u, 0xfffe01a7u}) {
        QImage source(161, 119, QImage::Format_RGB32);
        source.fill(colour);
        const QImage reduced = AreaReduce(source, QSize(157, 7));
        ASSERT_FALSE(reduced.isNull());
        for (int y = 0; y < reduced.height(); ++y)
            for (int x = 0; x < reduced.width(); ++x)
                ASSERT_EQ(reduced.pixel(x, y), colour) << x << "," << y;
    }
}

// Rows that do not follow each other in memory (a picture over a buffer of
// wider lines) are read by their own starts.
TEST(AreaReduce, ReadsRowsByTheirOwnStarts)
{
    const QImage tight = Noise(QSize(37, 23), 99);
    std::vector<uchar> buffer(size_t(23) * 200, 0x5a);
    QImage wide(buffer.data(), 37, 23, 200, QImage::Format_RGB32);
    for (int y = 0; y < 23; ++y)
        std::memcpy(wide.scanLine(y), tight.constScanLine(y), 37 * 4);
    EXPECT_EQ(AreaReduce(wide, QSize(20, 11)), AreaReduce(tight, QSize(20, 11)));
}

TEST(AreaReduce, TakesOnlyOpaqueReductions)
{
    const QImage opaque = Noise(QSize(40, 30), 5);
    EXPECT_TRUE(AreaReduces(opaque, QSize(40, 30)));
    EXPECT_TRUE(AreaReduces(opaque, QSize(1, 30)));
    EXPECT_FALSE(AreaReduces(opaque, QSize(41, 30))) << "larger across";
    EXPECT_FALSE(AreaReduces(opaque, QSize(20, 31))) << "larger down";
    EXPECT_FALSE(AreaReduces(opaque, QSize(0, 10)));
    EXPECT_FALSE(AreaReduces(opaque.convertToFormat(QImage::Format_ARGB32), QSize(20, 15)));
    EXPECT_FALSE(AreaReduces(opaque.convertToFormat(QImage::Format_RGB888), QSize(20, 15)));
    EXPECT_FALSE(AreaReduces(QImage(), QSize(1, 1)));
    EXPECT_TRUE(AreaReduce(opaque, QSize(41, 30)).isNull());
}
