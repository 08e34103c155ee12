/*
 * Checks pictures whose pixels lie in memory pages of their own once they are large enough, and in
 * the heap below that. PagedImage makes one from a size and a format, PagedCopy one from an
 * existing picture, and both must look like plain QImages in size, format, row length and
 * copy-on-write. Their pages must be unmapped when the last sharing copy dies, and an unusable
 * size or format must give a null picture.
 */
#include "platform/system/PagedImage.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// Pages of their own start on a page.
bool OnAPage(const void *address)
{
    return quintptr(address) % quintptr(sysconf(_SC_PAGESIZE)) == 0;
}

// True while the page at the address is mapped.
bool Mapped(const void *address)
{
    // msync fails on an unmapped page without touching its bytes, so a dead address can be asked
    // about. It wants a page-aligned address and fails on others too, hence the OnAPage check
    // before it in the test below.
    return msync(const_cast<void *>(address), size_t(sysconf(_SC_PAGESIZE)), MS_ASYNC) == 0;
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
        {{159, 119}, QImage::Format_RGB32, false},  // a cell at ratio 1, in the heap
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << " format " << c.format);
        QImage picture = PagedImage(c.size, c.format);
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size(), c.size);
        EXPECT_EQ(picture.format(), c.format);
        // Rows follow QImage's own padding: 401 pixels of 3 bytes are 1203 bytes, padded to 1204.
        EXPECT_EQ(picture.bytesPerLine(), QImage(c.size, c.format).bytesPerLine());
        if (c.ownPages) {
            EXPECT_TRUE(OnAPage(picture.constBits()));
        }

        const QImage source = Pattern(c.size, c.format);
        const QImage copy = PagedCopy(source);
        EXPECT_EQ(copy, source);
        EXPECT_EQ(copy.devicePixelRatio(), 2.0);
        if (c.ownPages) {
            EXPECT_TRUE(OnAPage(copy.constBits()));
        }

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
            // Shares the pixels, so the end of the inner scope drops one of two holders and the
            // pages must stay mapped.
            kept = picture;
        }
        ASSERT_TRUE(OnAPage(address));
        ASSERT_TRUE(Mapped(address));
        EXPECT_EQ(kept.pixel(639, 479), qRgb(255, 0, 0));
    }
    EXPECT_FALSE(Mapped(address));
}

TEST(PagedImage, EmptySizesGiveNoPicture)
{
    EXPECT_TRUE(PagedImage(QSize(0, 10), QImage::Format_RGB32).isNull());
    EXPECT_TRUE(PagedImage(QSize(), QImage::Format_RGB32).isNull());
    EXPECT_TRUE(PagedImage(QSize(300, 300), QImage::Format_Invalid).isNull());
    EXPECT_TRUE(PagedCopy(QImage()).isNull());
}
