// Pixels lent for the next decoded picture: taken once, by a picture that
// fits, and given back when the loan ends; a JPEG decoded into them has the
// pixels it has in memory of its own.
#include "platform/graphics/DecodeSupport.h"
#include "platform/graphics/JPEGImage.h"
#include "platform/graphics/LentPixels.h"

#include "TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

using GraphicsDetail::NewDecodedPicture;

TEST(LentPixels, TheFirstPictureThatFitsIsMadeThereAndNoOther)
{
    std::vector<uchar> memory(100 * 4 * 50);
    {
        TLentPixels lent(memory.data(), qint64(memory.size()));
        // Too big: of its own, and the loan stays for the next one.
        const QImage big = NewDecodedPicture(101, 50, QImage::Format_RGB32);
        EXPECT_NE(big.constBits(), memory.data());
        const QImage first = NewDecodedPicture(100, 50, QImage::Format_RGB32);
        EXPECT_EQ(first.constBits(), memory.data());
        EXPECT_EQ(first.bytesPerLine(), 400);
        const QImage second = NewDecodedPicture(10, 10, QImage::Format_RGB32);
        EXPECT_NE(second.constBits(), memory.data());
        {
            // An inner loan stands in front of the outer one while it lasts.
            std::vector<uchar> inner(64 * 64 * 4);
            TLentPixels nested(inner.data(), qint64(inner.size()));
            EXPECT_EQ(NewDecodedPicture(64, 64, QImage::Format_RGB32).constBits(), inner.data());
        }
        EXPECT_NE(NewDecodedPicture(10, 10, QImage::Format_RGB32).constBits(), memory.data());
    }
    {
        // Rows of 24-bit pixels are rounded up to 32 bits, as QImage has
        // them: 11 pixels take 36 bytes, not 33.
        TLentPixels lent(memory.data(), 36 * 7 - 1);
        EXPECT_NE(NewDecodedPicture(11, 7, QImage::Format_RGB888).constBits(), memory.data());
        EXPECT_EQ(NewDecodedPicture(11, 7 - 1, QImage::Format_RGB888).constBits(), memory.data());
    }
    // No loan: of its own.
    EXPECT_NE(NewDecodedPicture(100, 50, QImage::Format_RGB32).constBits(), memory.data());
}

TEST(LentPixels, AJpegDecodedIntoThemHasItsOwnPixels)
{
    const QByteArray path = QFile::encodeName(SamplesDir() + QStringLiteral("/paysage.jpg"));
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct stat st;
    ASSERT_EQ(::fstat(fd, &st), 0);
    const TPictureFile file{fd, qint64(st.st_size), QStringLiteral("paysage.jpg")};

    TJPEGImage own;
    own.LoadFromFile(file, QSize(159, 159));
    const QImage expected = own.Image();
    ASSERT_FALSE(expected.isNull());

    std::vector<uchar> window(size_t(expected.sizeInBytes()), 0xAB);
    QImage decoded;
    {
        TLentPixels lent(window.data(), qint64(window.size()));
        TJPEGImage there;
        there.LoadFromFile(file, QSize(159, 159));
        decoded = there.Image();
    }
    ::close(fd);
    EXPECT_EQ(decoded.constBits(), window.data());
    EXPECT_EQ(decoded, expected);
}
