/*
 * Converts the colours of a picture while its rows are still being announced as decoded, and
 * checks the result against known pixels. One test compares a followed picture with the same
 * gradient converted in one go by ConvertPixels; the other ends the following early and tries
 * pictures that Start must turn down. Both need two threads or more and are skipped otherwise.
 */
#include "platform/graphics/FollowingConversion.h"

#include <QThread>

#include <gtest/gtest.h>

#include <cstring>

using namespace GraphicsDetail;

namespace {

QImage Gradient()
{
    QImage picture(1203, 1001, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 7 % 256, y * 5 % 256, (x + y) % 256));
    return picture;
}

// Compares rows from `from` up to but not including `to`, at four bytes a pixel, so both pictures
// must be 32-bit and of equal width; row padding is left out.
bool SameRows(const QImage &a, const QImage &b, int from, int to)
{
    for (int y = from; y < to; ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width()) * 4) != 0)
            return false;
    return true;
}

} // namespace

// Rows announced as a decoder gives them, in uneven steps, come out as the
// whole picture converted at once.
TEST(FollowingConversion, FollowedRowsComeOutAsThePictureConvertedAtOnce)
{
    if (QThread::idealThreadCount() < 2)
        GTEST_SKIP() << "one core: the picture is converted after its decoding";
    const TColourConversionPtr adobe = AdobeRGBConversion(TColourLayout::Rgb);
    ASSERT_TRUE(adobe);
    QImage want = Gradient();
    ConvertPixels(adobe.get(), want);
    QImage picture = Gradient();
    TFollowingConversion following;
    ASSERT_TRUE(following.Start(adobe.get(), picture));
    // With 1001 rows the last call is Decoded(994), so rows 994 to 1000 are never announced and
    // Finish must still see them converted.
    for (int rows = 0; rows < picture.height(); rows += 7)
        following.Decoded(rows);
    following.Finish();
    EXPECT_TRUE(SameRows(picture, want, 0, picture.height()));
}

// Stopped half way (the decoder failed), it leaves the rows not announced
// as they were; small pictures and other formats are not followed.
TEST(FollowingConversion, StopsAtTheRowsDecodedAndFollowsOnlyLargeOpaquePictures)
{
    if (QThread::idealThreadCount() < 2)
        GTEST_SKIP() << "one core: nothing is followed";
    const TColourConversionPtr adobe = AdobeRGBConversion(TColourLayout::Rgb);
    ASSERT_TRUE(adobe);
    const QImage source = Gradient();
    // A deep copy, so that source keeps the unconverted pixels to compare with.
    QImage picture = source.copy();
    {
        TFollowingConversion following;
        ASSERT_TRUE(following.Start(adobe.get(), picture));
        // No Finish follows: the end of the scope stops the conversion, and rows 320 to 1000 must
        // be untouched.
        following.Decoded(320);
    }
    EXPECT_TRUE(SameRows(picture, source, 320, picture.height()));

    QImage small(640, 480, QImage::Format_RGB32);
    // As large as source, so only its format can make Start refuse it.
    QImage alpha = source.convertToFormat(QImage::Format_ARGB32);
    TFollowingConversion notFollowed;
    EXPECT_FALSE(notFollowed.Start(adobe.get(), small));
    EXPECT_FALSE(notFollowed.Start(adobe.get(), alpha));
    EXPECT_FALSE(notFollowed.Start(nullptr, picture));
    EXPECT_FALSE(notFollowed.Started());
}
