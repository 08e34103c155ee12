// Where a picture goes in a slide, and how the slide is drawn.
#include "slideshow/Slide.h"

#include "platform/graphics/DevicePixels.h"
#include "platform/graphics/Graphics.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace {

struct FitCase
{
    int w, h;
    TSlideRect expected;
};

class SlideRectCases : public ::testing::TestWithParam<FitCase> {};

TEST_P(SlideRectCases, FitsIntoTheSlide)
{
    const FitCase &c = GetParam();
    EXPECT_EQ(SlideRect(c.w, c.h, 1024, 768), c.expected) << c.w << "x" << c.h;
}

INSTANTIATE_TEST_SUITE_P(Slide, SlideRectCases, ::testing::Values(
    // Wider only: own size, centred, cut on the left and right.
    FitCase{2000, 500, {-488, 134, 1512, 634}},
    // Odd overhang: the half is truncated toward zero, not floored.
    FitCase{2001, 500, {-488, 134, 1513, 634}},
    // Taller only: cut at the top and bottom.
    FitCase{800, 1000, {112, -116, 912, 884}},
    // Larger both ways, wider in shape: fills the width.
    FitCase{2000, 1000, {0, 128, 1024, 640}},
    // Smaller: own size, centred.
    FitCase{640, 480, {192, 144, 832, 624}},
    FitCase{1024, 768, {0, 0, 1024, 768}},
    FitCase{1, 1, {511, 383, 512, 384}},
    // 1024 * 1000 / 3000 = 341.33 -> 341.
    FitCase{3000, 1000, {0, 213, 1024, 554}},
    // 1024 * 1001 / 2048 = 500.5 -> 501: halves go away from zero, not to even.
    FitCase{2048, 1001, {0, 133, 1024, 634}},
    // Taller in shape: fills the height; 768 * 1537 / 1536 = 768.5 -> 769.
    FitCase{1537, 1536, {127, 0, 896, 768}},
    // 768 * 3000000 overflows 32 bits: the product is formed in 64.
    FitCase{3000000, 2999999, {128, 0, 896, 768}},
    // Same shape as the slide: fills it.
    FitCase{2048, 1536, {0, 0, 1024, 768}}));

TEST(Slide, EmptySizesGiveAnEmptyRectangle)
{
    EXPECT_EQ(SlideRect(0, 100, 1024, 768), TSlideRect());
    EXPECT_EQ(SlideRect(100, 0, 1024, 768), TSlideRect());
}

TEST(Slide, MulDivRoundsHalvesAwayFromZero)
{
    EXPECT_EQ(MulDivRound(3, 1, 2), 2);
    EXPECT_EQ(MulDivRound(-3, 1, 2), -2);
    EXPECT_EQ(MulDivRound(5, 1, 2), 3);
    EXPECT_EQ(MulDivRound(7, 1, 3), 2);
    EXPECT_EQ(MulDivRound(2000000000, 3, 4), 1500000000);
}

// A picture whose every column has its own colour shows which columns land where.
QImage Columns(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            image.setPixel(x, y, qRgb(x % 256, (x / 256) * 16, 77));
    return image;
}

TEST(Slide, WidePictureIsCutAtItsOwnSize)
{
    const QImage picture = Columns(2000, 500);
    const QImage slide = ComposeSlide(picture, QSize(1024, 768), QColor(0, 0, 255));
    ASSERT_EQ(slide.size(), QSize(1024, 768));
    EXPECT_EQ(slide.pixel(0, 134), picture.pixel(488, 0));
    EXPECT_EQ(slide.pixel(1023, 633), picture.pixel(1511, 499));
    EXPECT_EQ(slide.pixel(500, 133), qRgb(0, 0, 255));
    EXPECT_EQ(slide.pixel(500, 634), qRgb(0, 0, 255));
}

TEST(Slide, SmallPictureSitsCentredOnTheColour)
{
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QImage slide = ComposeSlide(picture, QSize(1024, 768), QColor(10, 20, 30));
    EXPECT_EQ(slide.pixel(191, 300), qRgb(10, 20, 30));
    EXPECT_EQ(slide.pixel(192, 144), qRgb(255, 0, 0));
    EXPECT_EQ(slide.pixel(831, 623), qRgb(255, 0, 0));
    EXPECT_EQ(slide.pixel(832, 300), qRgb(10, 20, 30));
    EXPECT_EQ(slide.pixel(500, 624), qRgb(10, 20, 30));
}

TEST(Slide, LargePictureIsScaledIntoItsBand)
{
    QImage picture(2000, 1000, QImage::Format_RGB32);
    picture.fill(Qt::green);
    const QImage slide = ComposeSlide(picture, QSize(1024, 768), Qt::black);
    EXPECT_EQ(slide.pixel(0, 127), qRgb(0, 0, 0));
    EXPECT_EQ(slide.pixel(0, 128), qRgb(0, 255, 0));
    EXPECT_EQ(slide.pixel(1023, 639), qRgb(0, 255, 0));
    EXPECT_EQ(slide.pixel(1023, 640), qRgb(0, 0, 0));
}

// On a high-density screen the slide is made in device pixels: the geometry
// is the same in logical pixels, the picture lands between the device edges of
// its rectangle, sharp where it is larger than the slide.
TEST(Slide, ComposedInDevicePixels)
{
    const QColor colour(10, 20, 30);
    const auto at = [](const QImage &slide, int x, int y) { return LogicalPixel(slide, x, y); };
    for (const qreal ratio : {1.0, 1.25, 1.5, 2.0}) {
        SCOPED_TRACE(ratio);
        // Own size, centred into (192, 144, 832, 624).
        QImage small(640, 480, QImage::Format_RGB32);
        small.fill(Qt::red);
        QImage slide = ComposeSlide(small, QSize(1024, 768), colour, ratio);
        EXPECT_EQ(slide.size(), DeviceSize(QSize(1024, 768), ratio));
        EXPECT_EQ(slide.devicePixelRatio(), ratio);
        EXPECT_EQ(at(slide, 191, 300), colour);
        EXPECT_EQ(at(slide, 192, 144), QColor(Qt::red));
        EXPECT_EQ(at(slide, 831, 623), QColor(Qt::red));
        EXPECT_EQ(at(slide, 832, 300), colour);
        EXPECT_EQ(at(slide, 500, 624), colour);

        // Larger both ways: scaled into (0, 128, 1024, 640), from the
        // picture's own pixels rather than from a 1024-pixel-wide copy.
        QImage large = Columns(2000, 1000);
        slide = ComposeSlide(large, QSize(1024, 768), colour, ratio);
        EXPECT_EQ(at(slide, 0, 127), colour);
        EXPECT_EQ(at(slide, 1023, 640), colour);
        const QRect band = DeviceRect(QRect(0, 128, 1024, 512), ratio);
        EXPECT_EQ(slide.pixel(band.topLeft()) & 0xffffff, large.pixel(0, 0) & 0xffffff);
        EXPECT_NE(slide.pixel(band.left(), band.bottom()), qRgb(10, 20, 30));
        // Neighbouring device columns come from neighbouring picture columns:
        // about 2000 / (1024 x ratio) apart, not 2000 / 1024.
        const int x = band.left() + band.width() / 2;
        const int step = qRed(slide.pixel(x + 1, band.top() + 5)) - qRed(slide.pixel(x, band.top() + 5));
        EXPECT_NEAR(step, 2000.0 / (1024 * ratio), 1.0);
    }
    // At a whole ratio, a picture at its own size keeps each pixel crisp.
    const QImage columns = Columns(300, 10);
    const QImage slide = ComposeSlide(columns, QSize(1024, 768), colour, 2);
    for (const int x : {0, 1, 2, 150, 299})
        EXPECT_EQ(LogicalPixel(slide, 362 + x, 380), QColor(columns.pixel(x, 0))) << x;
}

// A picture container holding an image with transparent parts.
class TRawGraphic : public TGraphicClone<TRawGraphic>
{
public:
    explicit TRawGraphic(const QImage &image) { SetImage(image); }
    void LoadFromFile(const TPictureFile &, QSize) override {}
};

TEST(Slide, TransparentPartsComeOutWhite)
{
    QImage picture(100, 50, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter(&picture).fillRect(50, 0, 50, 50, Qt::red);
    const QImage flat = FlattenOnWhite(TRawGraphic(picture));
    EXPECT_FALSE(flat.hasAlphaChannel());
    EXPECT_EQ(flat.pixel(10, 10), qRgb(255, 255, 255));
    EXPECT_EQ(flat.pixel(60, 10), qRgb(255, 0, 0));
}

TEST(Slide, OpaquePictureIsNotCopiedToFlatten)
{
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const TRawGraphic graphic(picture);
    EXPECT_EQ(FlattenOnWhite(graphic).constBits(), graphic.Image().constBits());
}

} // namespace
