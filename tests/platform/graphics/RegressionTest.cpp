// Files that once made a decoder misbehave (found by fuzzing the decoders,
// see fuzz/), and what loading them gives now. Each row is named after the
// fault it catches; the files are in tests/fixtures/graphics/regressions/.
// Each is loaded as the grid and the slideshow load pictures: at full size
// and reduced.
#include "platform/graphics/Graphics.h"

#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <jpeglib.h>
#include <jerror.h>

#include <string>
#include <vector>

namespace {

struct Reproducer
{
    const char *fault; // the test's name
    const char *file;
    std::string message; // the error the load must raise
};

void PrintTo(const Reproducer &r, std::ostream *out)
{
    *out << r.file;
}

const Reproducer Reproducers[] = {
    // A few bytes claiming a frame of 16384 x 4128 (LZW cannot make that
    // many pixels of so few bytes): 1.3 GB allocated and filled.
    {"GifFrameBeyondItsData", "gif-frame-beyond-data.gif",
     "Damaged picture: 16384 x 4128 pixels claimed by only 59 bytes of data"},
    // A 141 x 182 frame on a logical screen of 15104 x 9654: the whole
    // screen was allocated and filled around it.
    {"GifHugeScreenAroundSmallFrame", "gif-huge-screen-small-frame.gif",
     "Invalid GIF picture size: a 141 x 182 frame on a 15104 x 9654 screen"},
    // A G4 fax header of 65312 x 4096 with a few bytes of data: libtiff
    // forgives the missing rows, so a white picture of 267 megapixels came
    // out of 178 bytes.
    {"TiffFaxWithoutData", "tif-fax-without-data.tif",
     "Invalid TIFF file: Damaged picture: 65312 x 4096 pixels claimed by only 170 bytes of data."},
    // A JPEG frame far larger than its entropy data: libjpeg makes the rest
    // of the picture grey after the data ends in a marker.
    {"JpegGreyRestOfPicture", "jpg-grey-rest-of-picture.jpg", Jpeg(JWRN_JPEG_EOF).toStdString()},
    // A chunk header claiming 1.7 GB in a file of a few dozen bytes: libpng
    // allocated the chunk's buffer before reading its data.
    {"PngChunkBeyondFile", "png-chunk-beyond-file.png", "Premature end of PNG data"},
    // A bitmap header claiming 6 million rows of 13 pixels with a few rows
    // of data: Qt's reader keeps a picture whose rows are cut short.
    {"BmpRowsBeyondFile", "bmp-rows-beyond-file.bmp", "Image bitmap incorrecte"},
    // A header of unknown size, which Qt's reader takes as the old OS/2
    // header of 16-bit sides: 17151 x 12877 pixels from 157 bytes.
    {"BmpUnknownHeaderSize", "bmp-unknown-header-size.bmp", "Image bitmap incorrecte"},
    // Run-length pixels said to start at offset 0, inside the headers: the
    // checks walked the headers as codes, Qt read the codes after the
    // palette and ran past the end of the file, and the pixels it gave for
    // the codes it never read were whatever its memory held.
    {"BmpPixelsInsideTheHeader", "bmp-pixels-inside-the-header.bmp", "Image bitmap incorrecte"},
    // Sound headers over damaged pixel data: MagickCore gives up on the
    // pixels and loses the copy of the read's settings it made (see
    // ReadWithMagick); the load must still fail cleanly.
    {"PsdDamagedAfterItsHeader", "psd-magick-read-info-leak.psd", "Invalid PSD file: InvalidLength."},
    {"PcxDamagedAfterItsHeader", "pcx-magick-read-info-leak.pcx", "Invalid PCX file: unexpected end-of-file."},
};

class Regression : public ::testing::TestWithParam<Reproducer>
{
};

} // namespace

TEST_P(Regression, IsRefusedFromItsHeader)
{
    const Reproducer &r = GetParam();
    const QString path = FixturesDir() + QStringLiteral("/graphics/regressions/") + QString::fromLatin1(r.file);
    ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    for (QSize within : {QSize(), QSize(159, 159)}) {
        SCOPED_TRACE(within.width());
        TPicture picture;
        try {
            picture.LoadFromFile(path, within);
            ADD_FAILURE() << "decoded " << picture.Width() << " x " << picture.Height();
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message().toStdString(), r.message);
        }
        EXPECT_TRUE(picture.Empty());
    }
}

// Run-length codes that run past the end of the file: Qt's reader gave the
// pixels it had no code for from whatever its memory held, so the helper and
// the program showed other pixels (found by the sandbox's fuzz target). They
// are colour 0 now, as when the file ends in end-of-line codes.
TEST(DataCheck, RunLengthsBeyondTheFileGiveColourZero)
{
    const QString path = FixturesDir() + QStringLiteral("/graphics/regressions/bmp-runs-beyond-the-file.bmp");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ended = dir.filePath(QStringLiteral("ended.bmp"));
    WriteBytes(ended, file.readAll() + QByteArray(4096, '\0'));
    TPicture reference;
    ASSERT_NO_THROW(reference.LoadFromFile(ended));
    for (int round = 0; round < 3; ++round) {
        // Memory full of something else each time.
        std::vector<char> churn(size_t(64 << 10) * (round + 1), char(0x40 + round));
        TPicture picture;
        ASSERT_NO_THROW(picture.LoadFromFile(path));
        EXPECT_EQ(picture.Graphic()->Image(), reference.Graphic()->Image()) << round;
    }
}

// The other side of those checks: sound pictures that compress about as far
// as their coding allows (white pages of 2000 x 2000 pixels, in
// tests/fixtures/graphics/dense/) still decode.
TEST(DataCheck, SoundPicturesNearTheCodingsBestRatioDecode)
{
    for (const char *file : {"white-g4.tif", "white-zip.tif", "white.png", "white-gray.jpg", "white.gif"}) {
        SCOPED_TRACE(file);
        TPicture picture;
        ASSERT_NO_THROW(picture.LoadFromFile(FixturesDir() + QStringLiteral("/graphics/dense/") + QString::fromLatin1(file)));
        EXPECT_EQ(picture.Width(), 2000);
        EXPECT_EQ(picture.Height(), 2000);
        EXPECT_EQ(picture.Graphic()->Image().pixel(1999, 1999), qRgb(255, 255, 255));
    }
}

// An uncompressed YCbCr TIFF stores its colour samples once for each 2 x 2
// block: 1.5 bytes a pixel, which the check must count as such.
TEST(DataCheck, SubsampledYCbCrTiffDecodes)
{
    const int w = 512, h = 512;
    auto le16 = [](QByteArray &b, quint16 v) { b.append(char(v & 0xff)).append(char(v >> 8)); };
    auto le32 = [&](QByteArray &b, quint32 v) { le16(b, quint16(v & 0xffff)); le16(b, quint16(v >> 16)); };
    const int entries = 12;
    const quint32 bitsAt = 8 + 2 + entries * 12 + 4, dataAt = bitsAt + 6, dataSize = w / 2 * (h / 2) * 6;
    QByteArray t("II*\0", 4);
    le32(t, 8);
    le16(t, entries);
    auto entry = [&](quint16 tag, quint16 type, quint32 count, quint32 value) {
        le16(t, tag);
        le16(t, type);
        le32(t, count);
        if (type == 3 && count == 1) {
            le16(t, quint16(value));
            le16(t, 0);
        } else {
            le32(t, value);
        }
    };
    entry(256, 3, 1, w);
    entry(257, 3, 1, h);
    entry(258, 3, 3, bitsAt);     // 8, 8, 8
    entry(259, 3, 1, 1);          // uncompressed
    entry(262, 3, 1, 6);          // YCbCr
    entry(273, 4, 1, dataAt);
    entry(277, 3, 1, 3);
    entry(278, 3, 1, h);
    entry(279, 4, 1, dataSize);
    entry(284, 3, 1, 1);
    entry(530, 3, 2, 2 | 2 << 16); // 2 x 2 subsampling
    entry(531, 3, 1, 1);
    le32(t, 0);
    for (int i = 0; i < 3; ++i)
        le16(t, 8);
    t.append(QByteArray(int(dataSize), char(128))); // grey
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("ycbcr.tif"));
    WriteBytes(path, t);
    TPicture picture;
    ASSERT_NO_THROW(picture.LoadFromFile(path));
    EXPECT_EQ(picture.Width(), w);
    EXPECT_EQ(picture.Height(), h);
}

INSTANTIATE_TEST_SUITE_P(FuzzFindings, Regression, ::testing::ValuesIn(Reproducers),
                         [](const ::testing::TestParamInfo<Reproducer> &info) { return std::string(info.param.fault); });
