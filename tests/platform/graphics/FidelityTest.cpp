// Pictures written by other programs (tests/fixtures/graphics/fidelity/, made
// by make-fidelity-fixtures.py): each decodes as its file says, or is refused
// with the decoder's error. Where an independent decoder installed here
// (ImageMagick's convert with -auto-orient, Qt's reader) gives the same
// pixels, the row says so, and the second test checks that it still does.
#include "platform/graphics/Graphics.h"

#include "TestSupport.h"

#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Check
{
    QPoint at;
    QRgb rgba; // not premultiplied
};

enum Agrees { NoneAgrees = 0, MagickAgrees = 1, QtAgrees = 2 };

struct Case
{
    const char *file;
    int width = 0, height = 0;
    std::vector<Check> checks;
    bool transparent = false;
    int agrees = NoneAgrees;    // the independent decoders that give the same pixels
    const char *error = nullptr; // or the error class and message
    QString message;
    // When set, the file is loaded under this name (bytes, not valid UTF-8)
    // from a copy in a temporary folder.
    const char *rawName = nullptr;
};

void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.file;
}

// The 8 x 6 quadrants picture, upright: red, green / blue, white.
std::vector<Check> Quadrants()
{
    return {{{1, 1}, qRgb(255, 0, 0)}, {{6, 1}, qRgb(0, 255, 0)}, {{1, 4}, qRgb(0, 0, 255)}, {{6, 4}, qRgb(255, 255, 255)}};
}

Case Decodes(const char *file, int w, int h, std::vector<Check> checks, int agrees, bool transparent = false)
{
    Case c;
    c.file = file;
    c.width = w;
    c.height = h;
    c.checks = std::move(checks);
    c.agrees = agrees;
    c.transparent = transparent;
    return c;
}

Case Quads(const char *file, int agrees)
{
    return Decodes(file, 8, 6, Quadrants(), agrees);
}

Case Refused(const char *file, const char *error, QString message, int agrees = NoneAgrees)
{
    Case c;
    c.file = file;
    c.error = error;
    c.message = std::move(message);
    c.agrees = agrees;
    return c;
}

Case RawNamed(Case c, const char *rawName)
{
    c.rawName = rawName;
    return c;
}

std::vector<Case> Cases()
{
    // Grey + alpha Targa: black, transparent / grey 128, white at half alpha.
    const std::vector<Check> greyAlpha = {{{1, 1}, qRgb(0, 0, 0)}, {{6, 1}, qRgba(0, 0, 0, 0)},
                                          {{1, 4}, qRgb(128, 128, 128)}, {{6, 4}, qRgba(255, 255, 255, 128)}};
    // The quadrants with the left column a middle grey.
    const auto sixteenBits = [](int grey) {
        return std::vector<Check>{{{0, 1}, qRgb(132, grey, 132)}, {{6, 1}, qRgb(0, 255, 0)}, {{1, 4}, qRgb(0, 0, 255)},
                                  {{6, 4}, qRgb(255, 255, 255)}};
    };
    const std::vector<Check> multichannel = {{{1, 1}, qRgb(64, 64, 64)}, {{6, 4}, qRgb(192, 192, 192)}};
    return {
        // Targa: the four origins, raw and run-length, 24 and 32 bits.
        Quads("tga-tl-24.tga", MagickAgrees), Quads("tga-tl-24-rle.tga", MagickAgrees),
        Quads("tga-tl-32.tga", MagickAgrees), Quads("tga-tl-32-rle.tga", MagickAgrees),
        Quads("tga-tr-24.tga", MagickAgrees), Quads("tga-tr-24-rle.tga", MagickAgrees),
        Quads("tga-tr-32.tga", MagickAgrees), Quads("tga-tr-32-rle.tga", MagickAgrees),
        Quads("tga-bl-24.tga", MagickAgrees), Quads("tga-bl-24-rle.tga", MagickAgrees),
        Quads("tga-bl-32.tga", MagickAgrees), Quads("tga-bl-32-rle.tga", MagickAgrees),
        Quads("tga-br-24.tga", MagickAgrees), Quads("tga-br-24-rle.tga", MagickAgrees),
        Quads("tga-br-32.tga", MagickAgrees), Quads("tga-br-32-rle.tga", MagickAgrees),
        // 32 bits, no alpha bits in the descriptor: the fourth byte (0) is
        // not alpha. ImageMagick makes every pixel transparent.
        Quads("tga-noalpha-32.tga", NoneAgrees), Quads("tga-noalpha-32-rle.tga", NoneAgrees),
        // Grey + alpha: ImageMagick decodes it as 5-5-5 colour.
        Decodes("tga-grey-alpha.tga", 8, 6, greyAlpha, NoneAgrees, true),
        Decodes("tga-grey-alpha-rle.tga", 8, 6, greyAlpha, NoneAgrees, true),
        Decodes("tga-grey-alpha-tl.tga", 8, 6, greyAlpha, NoneAgrees, true),
        Decodes("tga-grey-alpha-tl-rle.tga", 8, 6, greyAlpha, NoneAgrees, true),

        // PSD stored with each EXIF orientation (in its image resources),
        // upright as JPEG and TIFF are. ImageMagick keeps the EXIF block but
        // does not turn the picture.
        Quads("psd-orient1.psd", MagickAgrees), Quads("psd-orient2.psd", NoneAgrees),
        Quads("psd-orient3.psd", NoneAgrees), Quads("psd-orient4.psd", NoneAgrees),
        Quads("psd-orient5.psd", NoneAgrees), Quads("psd-orient6.psd", NoneAgrees),
        Quads("psd-orient7.psd", NoneAgrees), Quads("psd-orient8.psd", NoneAgrees),
        // Indexed colour through the palette; multichannel as the first
        // channel's grey (the second is an ink, not transparency).
        // ImageMagick 6 refuses all of them.
        Quads("psd-indexed.psd", NoneAgrees), Quads("psd-indexed-rle.psd", NoneAgrees),
        Decodes("psd-multichannel1.psd", 8, 6, multichannel, NoneAgrees),
        Decodes("psd-multichannel2.psd", 8, 6, multichannel, NoneAgrees),
        Decodes("psd-multichannel2-rle.psd", 8, 6, multichannel, NoneAgrees),

        // 1-bit PCX, 0 bits on the left, 1 bits on the right: without a
        // palette 0 is black; with one (white, navy) its colours. ImageMagick
        // shows both as white and black.
        Decodes("pcx-1bit.pcx", 16, 4, {{{1, 1}, qRgb(0, 0, 0)}, {{14, 2}, qRgb(255, 255, 255)}}, NoneAgrees),
        Decodes("pcx-1bit-palette.pcx", 16, 4, {{{1, 1}, qRgb(255, 255, 255)}, {{14, 2}, qRgb(0, 0, 128)}}, NoneAgrees),

        // BMP. Rows stored from the top (negative height).
        Quads("bmp-topdown-8.bmp", MagickAgrees | QtAgrees),
        // 16 bits: each channel scaled to the full range (Qt gives white as
        // 248 or 252); the left column is 5-bit 16 (6-bit 32 for green in
        // 5-6-5): 132 (130). A 1-bit alpha of 1 is opaque (Qt: 128).
        Decodes("bmp-555.bmp", 8, 6, sixteenBits(132), MagickAgrees),
        Decodes("bmp-555-bitfields.bmp", 8, 6, sixteenBits(132), MagickAgrees),
        Decodes("bmp-565-bitfields.bmp", 8, 6, sixteenBits(130), MagickAgrees),
        Decodes("bmp-1555-alpha.bmp", 8, 6,
                {{{0, 1}, qRgb(132, 132, 132)}, {{6, 1}, qRgba(0, 0, 0, 0)}, {{1, 4}, qRgb(0, 0, 255)}, {{6, 4}, qRgb(255, 255, 255)}},
                NoneAgrees, true),
        // OS/2: the 1.x header (16-bit sides, 3-byte palette entries) and
        // the full 2.x header decode; the short 2.x header (16 bytes), which
        // Qt takes for a 1.x one of height 0, is refused, as ImageMagick
        // refuses it. ImageMagick reads the 2.x palette wrongly.
        Quads("bmp-os2v1-8.bmp", MagickAgrees | QtAgrees), Quads("bmp-os2v1-24.bmp", MagickAgrees | QtAgrees),
        Quads("bmp-os2v2-8.bmp", QtAgrees),
        Refused("bmp-os2v2-short-8.bmp", "EInvalidGraphic", QStringLiteral("Image bitmap incorrecte"), MagickAgrees | QtAgrees),
        // OS/2's own codings (1-D Huffman, 24-bit run-length): refused.
        Refused("bmp-os2v2-huffman.bmp", "EInvalidGraphic", QStringLiteral("Image bitmap incorrecte"), MagickAgrees | QtAgrees),
        Refused("bmp-os2v2-rle24.bmp", "EInvalidGraphic", QStringLiteral("Image bitmap incorrecte"), MagickAgrees | QtAgrees),
        // Cut short before the last rows: Qt shows the rows present and
        // garbage (or black, run-length coded) for the rest.
        Decodes("bmp-rle8.bmp", 64, 48, {{{1, 1}, qRgb(255, 0, 0)}, {{62, 1}, qRgb(0, 255, 0)}, {{1, 46}, qRgb(0, 0, 255)},
                                         {{62, 46}, qRgb(255, 255, 255)}}, MagickAgrees | QtAgrees),
        Refused("bmp-truncated.bmp", "EInvalidGraphic", QStringLiteral("Image bitmap incorrecte"), MagickAgrees),
        Refused("bmp-rle8-truncated.bmp", "EInvalidGraphic", QStringLiteral("Image bitmap incorrecte")),

        // Grey TIFF beyond libtiff's RGBA interface, 12-bit and 32-bit
        // integer samples: a quarter up the scale on the left, the top on
        // the right.
        Decodes("tif-grey12.tif", 8, 6, {{{1, 1}, qRgb(64, 64, 64)}, {{6, 4}, qRgb(255, 255, 255)}}, MagickAgrees),
        Decodes("tif-grey32.tif", 8, 6, {{{1, 1}, qRgb(64, 64, 64)}, {{6, 4}, qRgb(255, 255, 255)}}, MagickAgrees),

        // A name that is not valid UTF-8 (Latin-1 "été", a stray 0xFF).
        RawNamed(Quads("tga-bl-24.tga", NoneAgrees), "\xE9t\xE9 \xFF.tga"),
    };
}

QString PathOf(const Case &c)
{
    return FixturesDir() + QStringLiteral("/graphics/fidelity/") + QLatin1String(c.file);
}

// The colour of a pixel as a check compares it: fully transparent pixels
// have no colour.
QRgb Comparable(QRgb p)
{
    return qAlpha(p) == 0 ? 0 : p;
}

void ExpectPixels(const QImage &image, const Case &c, const char *decoder)
{
    ASSERT_EQ(image.size(), QSize(c.width, c.height)) << decoder;
    for (const Check &check : c.checks) {
        const QRgb got = Comparable(image.pixelColor(check.at).rgba());
        EXPECT_TRUE(Near(got, Comparable(check.rgba), 2))
            << decoder << " at (" << check.at.x() << ", " << check.at.y() << "): " << Hex(got) << ", expected "
            << Hex(check.rgba);
    }
}

const char *ClassOf(const Exception &e)
{
    if (dynamic_cast<const EFOpenError *>(&e))
        return "EFOpenError";
    if (dynamic_cast<const EInvalidGraphic *>(&e))
        return "EInvalidGraphic";
    return "Exception";
}

class Fidelity : public ::testing::TestWithParam<Case>
{
};

} // namespace

TEST_P(Fidelity, DecodesAsTheFileSays)
{
    const Case &c = GetParam();
    QTemporaryDir dir;
    QString path = PathOf(c);
    if (c.rawName) {
        ASSERT_TRUE(QFile::copy(path, dir.filePath(QStringLiteral("copy"))));
        path = RenameToBytes(dir.filePath(QStringLiteral("copy")), c.rawName);
    }
    TPicture picture;
    if (c.error) {
        try {
            picture.LoadFromFile(path);
            FAIL() << "decoded " << picture.Width() << " x " << picture.Height();
        } catch (const Exception &e) {
            EXPECT_STREQ(ClassOf(e), c.error);
            EXPECT_EQ(e.Message().toStdString(), c.message.toStdString());
        }
        return;
    }
    ASSERT_NO_THROW(picture.LoadFromFile(path));
    EXPECT_EQ(picture.Width(), c.width);
    EXPECT_EQ(picture.Height(), c.height);
    EXPECT_EQ(picture.Graphic()->Transparent(), c.transparent);
    ExpectPixels(picture.Graphic()->Image(), c, "ours");
}

// What the rows say of the independent decoders holds.
TEST_P(Fidelity, IndependentDecodersAgreeWhereTheRowSaysSo)
{
    const Case &c = GetParam();
    if (c.agrees & QtAgrees) {
        QImageReader reader(PathOf(c));
        const QImage image = reader.read();
        if (c.error)
            EXPECT_TRUE(image.isNull()) << "Qt decodes it";
        else
            ExpectPixels(image, c, "Qt");
    }
    if (c.agrees & MagickAgrees) {
        const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert-im6.q16"));
        if (convert.isEmpty())
            GTEST_SKIP() << "ImageMagick's convert is not installed";
        QProcess process;
        process.start(convert, {PathOf(c) + QStringLiteral("[0]"), QStringLiteral("-auto-orient"), QStringLiteral("-depth"),
                                QStringLiteral("8"), QStringLiteral("rgba:-")});
        ASSERT_TRUE(process.waitForFinished(60000));
        const QByteArray out = process.readAllStandardOutput();
        if (c.error) {
            EXPECT_NE(process.exitCode(), 0) << "ImageMagick decodes it";
            return;
        }
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
        ASSERT_EQ(out.size(), qsizetype(c.width) * c.height * 4) << "ImageMagick's size differs";
        QImage image(reinterpret_cast<const uchar *>(out.constData()), c.width, c.height, QImage::Format_RGBA8888);
        ExpectPixels(image.copy(), c, "ImageMagick");
    }
}

INSTANTIATE_TEST_SUITE_P(OtherProgramsFiles, Fidelity, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             std::string name = std::string(info.param.rawName ? "raw_name_" : "") + info.param.file;
                             for (char &ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// Run-length bitmaps may skip pixels (a delta, an early end of line or of the
// picture); those are colour 0 of the palette, whatever memory the picture
// was given (the heap is soiled first so that stale bytes would show).
TEST(BitmapRunLength, SkippedPixelsAreColourZero)
{
    const int width = 64, height = 8;
    auto le32 = [](QByteArray &b, quint32 v) { for (int i = 0; i < 4; ++i) b.append(char(v >> (8 * i))); };
    auto le16 = [](QByteArray &b, quint16 v) { b.append(char(v)); b.append(char(v >> 8)); };
    QByteArray data;
    data.append("\x04\x01", 2);       // bottom row: 4 pixels of colour 1
    data.append("\x00\x02\x08\x02", 4); // delta: 8 right, 2 up
    data.append("\x02\x01", 2);       // 2 pixels of colour 1
    data.append("\x00\x01", 2);       // end of picture: the rest is skipped
    QByteArray file("BM");
    le32(file, 14 + 40 + 8 + quint32(data.size()));
    le32(file, 0);
    le32(file, 14 + 40 + 8);
    le32(file, 40);
    le32(file, width);
    le32(file, height);
    le16(file, 1);
    le16(file, 8);
    le32(file, 1); // BI_RLE8
    le32(file, quint32(data.size()));
    le32(file, 2835);
    le32(file, 2835);
    le32(file, 2);
    le32(file, 0);
    file.append("\x00\x00\xff\x00", 4); // colour 0: red
    file.append("\xff\x00\x00\x00", 4); // colour 1: blue
    file.append(data);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rle.bmp"));
    WriteBytes(path, file);

    for (int round = 0; round < 20; ++round) {
        {
            std::vector<std::vector<char>> soiled;
            for (int i = 0; i < 16; ++i)
                soiled.emplace_back(size_t(width * height + 64 * i), char(0x5a));
        }
        TPicture picture;
        picture.LoadFromFile(path);
        const QImage image = picture.Graphic()->Image();
        ASSERT_EQ(image.size(), QSize(width, height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const bool blue = (y == height - 1 && x < 4) || (y == height - 3 && (x == 12 || x == 13));
                ASSERT_EQ(QColor(image.pixel(x, y)), blue ? QColor(Qt::blue) : QColor(Qt::red))
                    << "round " << round << " at " << x << ", " << y;
            }
    }
}
