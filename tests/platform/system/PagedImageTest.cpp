#include "platform/system/PagedImage.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

namespace {

// True when a mapping of this process starts at the address.
bool MappingStartsAt(const void *address)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    const QByteArray start = QByteArray::number(quintptr(address), 16) + '-';
    for (const QByteArray &line : maps.readAll().split('\n'))
        if (line.startsWith(start))
            return true;
    return false;
}

QImage Pattern(QSize size, QImage::Format format)
{
    QImage picture(size, format);
    if (format == QImage::Format_Indexed8)
        picture.setColorTable({qRgb(0, 0, 0), qRgb(200, 10, 30), qRgb(5, 250, 9)});
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, format == QImage::Format_Indexed8 ? uint((x + y) % 3) : qRgb(x & 255, y & 255, (x ^ y) & 255));
    picture.setDevicePixelRatio(2.0);
    return picture;
}

} // namespace

TEST(PagedImage, LaidOutAsQImageDoesAndCopiedOnWrite)
{
    struct Case
    {
        QSize size;
        QImage::Format format;
        bool ownPages;
    };
    const Case cases[] = {
        {{318, 238}, QImage::Format_RGB32, true},   // a cell at ratio 2
        {{401, 301}, QImage::Format_RGB888, true},  // rows padded to 4 bytes
        {{1000, 300}, QImage::Format_Indexed8, true},
        {{159, 119}, QImage::Format_RGB32, false},  // a cell at ratio 1: the heap's
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << " format " << c.format);
        QImage picture = PagedImage(c.size, c.format);
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size(), c.size);
        EXPECT_EQ(picture.format(), c.format);
        EXPECT_EQ(picture.bytesPerLine(), QImage(c.size, c.format).bytesPerLine());
        EXPECT_EQ(MappingStartsAt(picture.constBits()), c.ownPages);

        const QImage source = Pattern(c.size, c.format);
        const QImage copy = PagedCopy(source);
        EXPECT_EQ(copy, source);
        EXPECT_EQ(copy.devicePixelRatio(), 2.0);
        EXPECT_EQ(MappingStartsAt(copy.constBits()), c.ownPages);

        // A shared copy written to leaves the other alone.
        QImage written = copy;
        written.setPixel(0, 0, c.format == QImage::Format_Indexed8 ? 2u : qRgb(1, 2, 3));
        EXPECT_EQ(copy, source);
        EXPECT_NE(written, source);
    }
}

TEST(PagedImage, PagesGoBackWithTheLastCopy)
{
    const void *address = nullptr;
    {
        QImage kept;
        {
            QImage picture = PagedImage(QSize(640, 480), QImage::Format_RGB32);
            picture.fill(Qt::red);
            address = picture.constBits();
            kept = picture;
        }
        ASSERT_TRUE(MappingStartsAt(address));
        EXPECT_EQ(kept.pixel(639, 479), qRgb(255, 0, 0));
    }
    EXPECT_FALSE(MappingStartsAt(address));
}

TEST(PagedImage, EmptySizesGiveNoPicture)
{
    EXPECT_TRUE(PagedImage(QSize(0, 10), QImage::Format_RGB32).isNull());
    EXPECT_TRUE(PagedImage(QSize(), QImage::Format_RGB32).isNull());
    EXPECT_TRUE(PagedImage(QSize(300, 300), QImage::Format_Invalid).isNull());
    EXPECT_TRUE(PagedCopy(QImage()).isNull());
}
