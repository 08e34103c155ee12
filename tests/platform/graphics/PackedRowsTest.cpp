// Opaque pictures to packed rows and back, and what damaged bytes give.
#include "platform/graphics/PackedRows.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// Neighbours far apart in every channel, so that the left-neighbour step
// wraps round in both directions.
QImage Pattern(int w, int h, QImage::Format format)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 151 + y) & 255, (y * 53 + x * 97) & 255, (x * y * 7) & 255));
    return image.convertToFormat(format);
}

} // namespace

TEST(PackedRows, PicturesComeBackAsTheyWere)
{
    struct Case
    {
        int Width, Height;
        QImage::Format Format;
    };
    // Rows padded in the image (157 * 3 bytes) and not (4 * 3), one pixel
    // wide, one row high, and a picture of 32 bits converted on the way.
    const Case cases[] = {{157, 118, QImage::Format_RGB888}, {4, 9, QImage::Format_RGB888},
                          {1, 5, QImage::Format_RGB888},     {300, 1, QImage::Format_RGB888},
                          {37, 20, QImage::Format_RGB32}};
    for (const Case &c : cases) {
        const QImage picture = Pattern(c.Width, c.Height, c.Format);
        const QByteArray bytes = PackRows(picture);
        ASSERT_FALSE(bytes.isEmpty()) << c.Width << " x " << c.Height;
        const QImage back = UnpackRows(bytes.constData(), bytes.size(), picture.size());
        ASSERT_EQ(back.format(), QImage::Format_RGB888);
        EXPECT_EQ(back, picture.convertToFormat(QImage::Format_RGB888)) << c.Width << " x " << c.Height;
        // Straight into a picture of the screen's 32 bits.
        QImage wide(picture.size(), QImage::Format_RGB32);
        ASSERT_TRUE(UnpackRowsInto(bytes.constData(), bytes.size(), wide));
        EXPECT_EQ(wide, picture.convertToFormat(QImage::Format_RGB32)) << c.Width << " x " << c.Height;
    }
    QImage other(5, 5, QImage::Format_RGB32);
    EXPECT_FALSE(UnpackRowsInto(PackRows(Pattern(4, 4, QImage::Format_RGB888)).constData(), 40, other));
    EXPECT_TRUE(PackRows(QImage()).isEmpty());
}

TEST(PackedRows, DamagedBytesGiveNoPicture)
{
    const QImage picture = Pattern(64, 48, QImage::Format_RGB888);
    const QByteArray bytes = PackRows(picture);
    ASSERT_FALSE(bytes.isEmpty());
    // Another size than the one written, cut short, none, no zstd frame.
    EXPECT_TRUE(UnpackRows(bytes.constData(), bytes.size(), QSize(48, 64 + 1)).isNull());
    EXPECT_TRUE(UnpackRows(bytes.constData(), bytes.size(), QSize(32, 48)).isNull());
    EXPECT_TRUE(UnpackRows(bytes.constData(), bytes.size() - 1, picture.size()).isNull());
    EXPECT_TRUE(UnpackRows(bytes.constData(), bytes.size() / 2, picture.size()).isNull());
    EXPECT_TRUE(UnpackRows(nullptr, 0, picture.size()).isNull());
    const QByteArray garbage(200, 'x');
    EXPECT_TRUE(UnpackRows(garbage.constData(), garbage.size(), picture.size()).isNull());
    // A frame that claims a picture of a hundred million pixels is refused
    // by its size before anything is made.
    EXPECT_TRUE(UnpackRows(bytes.constData(), bytes.size(), QSize(10000, 10000)).isNull());
}
