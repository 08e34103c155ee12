// Pictures to PNG bytes and back, and the sizes of the cache's 256-pixel
// pictures.
#include "platform/graphics/LargeThumbnail.h"
#include "platform/graphics/PngBytes.h"

#include <QImage>

#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

namespace {

// Every pixel different from its neighbours, alpha included where there is one.
QImage Pattern(int w, int h, QImage::Format format)
{
    // Built with alpha whatever the format asked, so the conversion at the end decides what is
    // kept: RGB888 and RGB32 drop the alpha, and the premultiplied format rounds colours by it.
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba((x * 37 + y) & 255, (y * 53 + x * 3) & 255, (x * y) & 255, (x * 7 + y * 11) & 255));
    return image.convertToFormat(format);
}

} // namespace

TEST(PngBytes, PicturesComeBackAsTheyWereWrittenWhateverTheSettings)
{
    struct Case
    {
        QImage::Format Format;
        TPngSettings Settings;
    };
    // An odd width, so that rows end inside a 32-bit word.
    const Case cases[] = {
        {QImage::Format_RGB888, {}},
        {QImage::Format_RGB888, {1, PNG_FILTER_SUB, Z_RLE}},
        {QImage::Format_RGB32, {1, PNG_ALL_FILTERS, Z_RLE}},
        {QImage::Format_ARGB32, {1, PNG_FILTER_PAETH, Z_HUFFMAN_ONLY}},
        {QImage::Format_ARGB32_Premultiplied, {0, PNG_FILTER_NONE, -1}},
    };
    for (const Case &c : cases) {
        // At 157 pixels an RGB888 row holds 471 bytes, which QImage pads to 472: an encoder that
        // took the rows as one unbroken block would shift each row after the first.
        const QImage picture = Pattern(157, 33, c.Format);
        const QByteArray png = EncodePng(picture, {}, c.Settings);
        ASSERT_FALSE(png.isEmpty()) << c.Format;
        // The same bytes are read with and without checking, as undamaged data must give the same
        // picture both ways.
        for (const bool checked : {false, true}) {
            const QImage read = DecodePng(png, 4096, checked);
            ASSERT_EQ(read.size(), picture.size()) << c.Format;
            EXPECT_EQ(read.hasAlphaChannel(), picture.hasAlphaChannel()) << c.Format;
            // The decoder gives just two formats here, so RGB32 comes back as RGB888 and
            // premultiplied pixels as plain ARGB32.
            EXPECT_EQ(read.format(), picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB888);
            // QImage's comparison also fails on differing formats, so both sides are brought to
            // ARGB32 first.
            EXPECT_EQ(read.convertToFormat(QImage::Format_ARGB32), picture.convertToFormat(QImage::Format_ARGB32))
                << c.Format << " checked " << checked;
        }
    }
}

TEST(PngBytes, DamagedOrOversizedBytesGiveNoPicture)
{
    const QByteArray png = EncodePng(Pattern(64, 48, QImage::Format_RGB888));
    ASSERT_FALSE(png.isEmpty());
    QByteArray flipped = png;
    // XOR with a value other than zero is sure to change the byte.
    flipped[png.size() / 2] = char(flipped[png.size() / 2] ^ 0x5a);
    for (const bool checked : {false, true}) {
        EXPECT_TRUE(DecodePng(QByteArray(), 4096, checked).isNull());
        EXPECT_TRUE(DecodePng("not a picture at all", 4096, checked).isNull());
        EXPECT_TRUE(DecodePng(png.left(png.size() / 2), 4096, checked).isNull());
        // The signature, chunk length and chunk type take 16 bytes, so 20 bytes end inside the
        // header chunk, just after the width.
        EXPECT_TRUE(DecodePng(png.left(20), 4096, checked).isNull());
        // The picture is 64 x 48: one side a single pixel over the limit is enough to refuse it.
        EXPECT_TRUE(DecodePng(png, 63, checked).isNull());
    }
    // Check sums are what catches a changed byte inside the compressed data.
    EXPECT_TRUE(DecodePng(flipped).isNull());
    EXPECT_TRUE(EncodePng(QImage()).isEmpty());
}

TEST(LargeThumbnail, SizeFitsTheStandardsSideAndNeverEnlarges)
{
    struct Case
    {
        QSize Full, Large;
    };
    // 640 x 480 is scaled by 256 / 640 = 0.4 to 256 x 192. For 5000 x 10 the short side comes to
    // 0.512 and must not fall to 0. An empty picture gives the invalid QSize(), which is -1 x -1
    // and not 0 x 0.
    const Case cases[] = {
        {{4000, 3000}, {256, 192}}, {{3000, 4000}, {192, 256}}, {{640, 480}, {256, 192}},
        {{256, 256}, {256, 256}},   {{100, 50}, {100, 50}},     {{5000, 10}, {256, 1}},
        {{10, 5000}, {1, 256}},     {{0, 0}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LargeThumbnailSizeOf(c.Full), c.Large) << c.Full.width() << "x" << c.Full.height();

    // Whether a decode at a reduced scale has pixels enough.
    EXPECT_TRUE(GivesLargeThumbnail({500, 375}, {4000, 3000}));  // 1/8
    EXPECT_TRUE(GivesLargeThumbnail({320, 240}, {640, 480}));    // 1/2
    // 160 x 120 would have to be enlarged to reach 256 x 192.
    EXPECT_FALSE(GivesLargeThumbnail({160, 120}, {640, 480}));   // 1/4
    EXPECT_TRUE(GivesLargeThumbnail({100, 50}, {100, 50}));      // whole, small
    EXPECT_FALSE(GivesLargeThumbnail({0, 0}, {0, 0}));
    EXPECT_TRUE(LargeThumbnailOf(Pattern(160, 120, QImage::Format_RGB32), {640, 480}).isNull());

    // The second argument is the full picture's size, from which the result's size follows, not
    // from the 500 x 375 pixels passed in.
    const QImage opaque = LargeThumbnailOf(Pattern(500, 375, QImage::Format_RGB32), {4000, 3000});
    EXPECT_EQ(opaque.size(), QSize(256, 192));
    EXPECT_EQ(opaque.format(), QImage::Format_RGB888);
    const QImage clear = LargeThumbnailOf(Pattern(500, 375, QImage::Format_ARGB32), {4000, 3000});
    EXPECT_EQ(clear.size(), QSize(256, 192));
    EXPECT_EQ(clear.format(), QImage::Format_ARGB32);
}
