// The moves of the navigation keys and the slides made ahead for them.
#include "slideshow/SlideAhead.h"

#include "platform/graphics/DevicePixels.h"
#include "slideshow/Slide.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(SlideAhead, WhatEachKeySelects)
{
    // F1 to F6 from a position of a list of count pictures; -1 is nothing.
    struct Row { int position, count; int first, previous, next, last, back, forward; };
    const Row rows[] = {
        {0, 12, 0, 0, 1, 11, 0, 5},        {3, 12, 0, 2, 4, 11, -1, 8},      {5, 12, 0, 4, 6, 11, 0, 10},
        {7, 12, 0, 6, 8, 11, 2, -1},       {11, 12, 0, 10, -1, 11, 6, -1},   {-1, 12, 0, -1, 0, 11, -1, 4},
        {0, 1, 0, 0, -1, 0, 0, -1},        {-1, 0, -1, -1, -1, -1, -1, -1}, {12, 12, 0, 11, -1, 11, 7, -1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << "position " << r.position << " of " << r.count);
        EXPECT_EQ(KeyTarget(TSlideKey::First, r.position, r.count), r.first);
        EXPECT_EQ(KeyTarget(TSlideKey::Previous, r.position, r.count), r.previous);
        EXPECT_EQ(KeyTarget(TSlideKey::Next, r.position, r.count), r.next);
        EXPECT_EQ(KeyTarget(TSlideKey::Last, r.position, r.count), r.last);
        EXPECT_EQ(KeyTarget(TSlideKey::Back, r.position, r.count), r.back);
        EXPECT_EQ(KeyTarget(TSlideKey::Forward, r.position, r.count), r.forward);
    }
}

TEST(SlideAhead, SlidesMadeAheadAreThoseTheKeysShow)
{
    struct Row { int position, count; QList<int> made; };
    const Row rows[] = {
        {6, 20, {7, 5, 11, 1, 19, 0}}, // six, the most
        {0, 12, {1, 0, 5, 11}},        {11, 12, {10, 6, 11, 0}}, {3, 12, {4, 2, 8, 11, 0}},
        {-1, 12, {0, 4, 11}},          {0, 1, {0}},               {-1, 0, {}},
    };
    for (const Row &r : rows)
        EXPECT_EQ(ReachablePositions(r.position, r.count), r.made) << "position " << r.position << " of " << r.count;
}

// A picture shown smaller than it was decoded keeps, once its slide is made,
// only the slide's pixels of it: the very pixels of the slide, not a copy,
// at each density; the slide stays as composed.
TEST(SlideAhead, APictureShownSmallerKeepsTheSlidesOwnPixels)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide.png"));
    QImage picture(800, 400, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x & 0xff, y & 0xff, (x / 7 + y / 5) & 0xff));
    ASSERT_TRUE(picture.save(path));
    for (const qreal ratio : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(ratio);
        const QSize slideSize(200, 150);
        TDecodedSlide decoded = DecodeSlide(path, slideSize, ratio);
        ASSERT_FALSE(decoded.Error);
        ComposeDecodedSlide(decoded, slideSize, Qt::blue, ratio);
        QImage slide = decoded.Slide;
        const QImage before = slide.copy();
        const QRect target = DeviceRect(SlideRect(800, 400, 200, 150).ToRect(), ratio);
        const TGraphic *kept = decoded.Picture.Graphic();
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->Width(), 800);
        EXPECT_EQ(kept->Height(), 400);
        const QImage &pixels = kept->Image();
        ASSERT_EQ(pixels.size(), target.size());
        EXPECT_EQ(pixels.convertToFormat(QImage::Format_RGB32), DevicePixelView(slide).copy(target));
        const uchar *first = decoded.Slide.constBits();
        EXPECT_GE(pixels.constBits(), first);
        EXPECT_LT(pixels.constBits(), first + decoded.Slide.sizeInBytes());
        // Written to, the picture's pixels are its own, and the slide stays.
        QImage changed = kept->Image();
        decoded.Picture = TPicture();
        changed.fill(Qt::red);
        EXPECT_EQ(decoded.Slide, before);
    }
}

} // namespace
