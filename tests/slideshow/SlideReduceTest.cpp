// A picture decoded for a slide comes out of its decoder (a helper process,
// or the program's own thread) already reduced to the slide's rectangle:
// the slide made from it is the very slide the program makes from the
// picture as decoded, whichever reduces it.
#include "slideshow/SlideAhead.h"

#include "platform/graphics/AreaReduce.h"
#include "platform/graphics/DevicePixels.h"
#include "slideshow/Slide.h"

#include "TestSupport.h"

#include <QColorSpace>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Smooth colours with noise over them: every pixel of the reduction counts.
QImage Photo(int width, int height)
{
    QImage image = Noise(QSize(width, height), unsigned(width * 31 + height));
    QPainter painter(&image);
    painter.setOpacity(0.7);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(200, 40, 20));
    gradient.setColorAt(1, QColor(20, 90, 230));
    painter.fillRect(image.rect(), gradient);
    return image;
}

struct TCase
{
    const char *Name;
    std::function<QImage()> Make;
    bool Reduced; // handed out reduced to the slide's rectangle at every ratio
};

class SlideReduce : public ::testing::Test
{
protected:
    void TearDown() override { qunsetenv("VORTANE_DECODE_IN_PROCESS"); }
    QString Write(const TCase &c)
    {
        const QString path = FDir.filePath(QString::fromLatin1(c.Name));
        const QImage image = c.Make();
        EXPECT_TRUE(image.save(path, nullptr, 92)) << c.Name;
        return path;
    }
    QTemporaryDir FDir;
};

// For each picture, each density, in a helper and in the program: the slide
// of DecodeSlide (its picture reduced where it is decoded) against the slide
// composed here from the same picture decoded without a slide in view. A
// picture with alpha, one smaller than its place, and one made larger by a
// whole ratio come out as decoded, and still give the same slide.
TEST_F(SlideReduce, TheSlideIsTheOneMadeFromThePictureAsDecoded)
{
    const TCase cases[] = {
        {"photo.jpg", [] { return Photo(1601, 1203); }, true},
        {"portrait.jpg", [] { return Photo(999, 1333); }, true},
        {"wide.png", [] { return Photo(2047, 1001); }, true},
        {"tagged.jpg", [] {
             QImage image = Photo(1203, 901);
             image.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
             return image;
         }, true},
        {"alpha.png", [] {
             QImage image = Photo(900, 700).convertToFormat(QImage::Format_ARGB32);
             for (int y = 0; y < image.height(); y += 3)
                 for (int x = 0; x < image.width(); ++x)
                     image.setPixel(x, y, qRgba(x & 255, y & 255, 90, (x + y) & 255));
             return image;
         }, false},
        {"small.png", [] { return Photo(151, 97); }, false},
    };
    const QSize slideSize(200, 150);
    const QColor colour(10, 120, 40);
    for (const TCase &c : cases) {
        const QString path = Write(c);
        for (const bool inProcess : {false, true}) {
            if (inProcess)
                qputenv("VORTANE_DECODE_IN_PROCESS", "1");
            else
                qunsetenv("VORTANE_DECODE_IN_PROCESS");
            for (const qreal ratio : {1.0, 1.5, 2.0}) {
                SCOPED_TRACE(testing::Message() << c.Name << " at ratio " << ratio << (inProcess ? " in the program" : " in a helper"));
                TPicture asDecoded;
                asDecoded.LoadFromFile(path, SlideDecodeSize(slideSize, ratio));
                const QSize full(asDecoded.Width(), asDecoded.Height());
                const QImage want = ComposeSlide(FlattenOnWhite(*asDecoded.Graphic()), slideSize, colour, ratio, full);

                TDecodedSlide decoded = DecodeSlide(path, slideSize, ratio);
                ASSERT_FALSE(decoded.Error);
                EXPECT_EQ(QSize(decoded.Picture.Width(), decoded.Picture.Height()), full);
                const QRect target = SlideTarget(full, TSlideFrame{slideSize, ratio});
                EXPECT_EQ(decoded.Flattened.size() == target.size() && target.size() != full, c.Reduced);
                ComposeDecodedSlide(decoded, slideSize, colour, ratio);
                EXPECT_EQ(decoded.Slide, want);
            }
        }
    }
}

// The slide's rectangle is what the picture is reduced to, and only where
// the slide area-reduces it.
TEST(SlideFit, ReducedOnlyWhereTheSlideAreaReduces)
{
    const TSlideFrame frame{QSize(200, 150), 2};
    struct Row { const char *what; QImage pixels; QSize full; TSlideFrame frame; QSize reduced; };
    const Row rows[] = {
        {"decoded whole", Noise(QSize(1000, 500), 1), QSize(1000, 500), frame, QSize(400, 200)},
        {"decoded smaller", Noise(QSize(500, 250), 2), QSize(1000, 500), frame, QSize(400, 200)},
        {"at a fractional ratio", Noise(QSize(999, 701), 3), QSize(999, 701), {QSize(200, 150), 1.25}, QSize(250, 175)},
        {"already its rectangle's size", Noise(QSize(400, 200), 4), QSize(1000, 500), frame, QSize()},
        {"smaller than its rectangle", Noise(QSize(300, 150), 5), QSize(1000, 500), frame, QSize()},
        {"with alpha", Noise(QSize(1000, 500), 6).convertToFormat(QImage::Format_ARGB32), QSize(1000, 500), frame, QSize()},
        {"24-bit", Noise(QSize(1000, 500), 7, QImage::Format_RGB888), QSize(1000, 500), frame, QSize()},
        {"no slide", Noise(QSize(1000, 500), 8), QSize(1000, 500), TSlideFrame(), QSize()},
        {"no pixels", QImage(), QSize(1000, 500), frame, QSize()},
    };
    for (const Row &r : rows) {
        const QImage reduced = ReducedForSlide(r.pixels, r.full, r.frame);
        EXPECT_EQ(reduced.size(), r.reduced.isValid() ? r.reduced : QSize(0, 0)) << r.what;
        if (!reduced.isNull()) {
            EXPECT_EQ(reduced.format(), QImage::Format_RGB888) << r.what;
            EXPECT_EQ(reduced, AreaReduce(r.pixels, r.reduced)) << r.what;
        }
    }
}

} // namespace
