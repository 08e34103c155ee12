// The decoders, over the sample pictures and small damaged or hostile files.
#include "platform/graphics/Graphics.h"
#include "platform/graphics/PCDGraphic.h"
#include "platform/graphics/JPEGImage.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <jpeglib.h>
#include <jerror.h>

#include <atomic>
#include <thread>
#include <vector>

// Loads picture files through TPicture and compares what comes out with known sizes, formats,
// pixels or error texts. Rows() supplies the table that DecodeTable runs one entry at a time:
// PathOf turns the prefixed name into a path, and the row's error field decides whether the load
// must throw or succeed. The remaining tests cover orientation, the choice of a reduced size, JPEG
// data that spans read blocks, and loads running in parallel. Those on reduced sizes check both
// the functions that pick a scale and the images actually decoded. The PrintTo overloads let the
// test framework show strings and rows legibly when a check fails.
void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// For tests that name a fixture directly; table rows go through PathOf, which builds the same path
// from an "f:" name.
QString Fixture(const QString &name)
{
    return FixturesDir() + QStringLiteral("/graphics/") + name;
}

// The most derived of our exception classes.
const char *ClassOf(const Exception &e)
{
    // A dynamic_cast also succeeds for a base class, so the order of these tests matters: a new
    // class has to be tested ahead of its own bases, or it would be reported under a base's name.
    if (dynamic_cast<const EJPEG *>(&e))
        return "EJPEG";
    if (dynamic_cast<const EGIFException *>(&e))
        return "EGIFException";
    if (dynamic_cast<const EPNGError *>(&e))
        return "EPNGError";
    if (dynamic_cast<const EFOpenError *>(&e))
        return "EFOpenError";
    if (dynamic_cast<const EInvalidGraphic *>(&e))
        return "EInvalidGraphic";
    // Reached when none of the classes above matches, so a row that expects one of them fails and
    // shows "Exception" as what it got.
    return "Exception";
}

// One load and its expected result. A null error means the picture must decode and the first group
// of fields applies; otherwise error and message apply and the sizes stay 0.
struct Row
{
    // The two-character prefix is required: PathOf picks the directory by the first character and
    // skips two without checking them.
    const char *file = nullptr;      // "s:name" from samples/, "f:name" from the fixtures
    // Decoded:
    int width = 0, height = 0;
    // A position in the decoded, upright image, not in the picture as stored.
    QPoint at;
    // For example, the translucent red of disques.png is written (230, 40, 60) with alpha 217,
    // although a premultiplied image holds about (196, 34, 51) for it.
    QRgb pixel = 0;        // expected ARGB (not premultiplied), within a tolerance
    // Describes the whole picture, not the pixel probed: it also selects the expected image
    // format, so rows that probe an opaque pixel of a transparent picture set it too.
    bool transparent = false;
    // Or failed:
    const char *error = nullptr;
    // Compared in full, so a change of wording in a decoder's error needs a change here.
    QString message;
};

// Found by the test framework because it stands in the same namespace as Row; without it a failing
// row would be printed as raw bytes.
void PrintTo(const Row &row, std::ostream *out)
{
    *out << row.file;
}

// "s:paysage.jpg" gives paysage.jpg in SamplesDir(). Any first letter other than 's' leads to the
// fixtures.
QString PathOf(const Row &row)
{
    const QString name = QString::fromLatin1(row.file + 2);
    return row.file[0] == 's' ? SamplesDir() + QLatin1Char('/') + name
                              : FixturesDir() + QStringLiteral("/graphics/") + name;
}

// Leaves error null, which is what sends the row down the decoding branch of the test.
Row Ok(const char *file, int w, int h, QPoint at, QRgb pixel, bool transparent = false)
{
    Row r;
    r.file = file;
    r.width = w;
    r.height = h;
    r.at = at;
    r.pixel = pixel;
    r.transparent = transparent;
    return r;
}

// The error name must not be null, or the row would be checked as a decoded picture of 0 x 0. It
// must be spelled as ClassOf returns it.
Row Fails(const char *file, const char *error, QString message)
{
    Row r;
    r.file = file;
    r.error = error;
    r.message = std::move(message);
    return r;
}

// A file appears once for each pixel probed, and every such row loads it afresh. A row's position
// becomes part of its test name, so inserting one renumbers the tests after it.
std::vector<Row> Rows()
{
    return {
        // The samples: size, one pixel, and whether transparent parts came through.
        Ok("s:paysage.jpg", 800, 600, {400, 3}, qRgb(0x2a, 0x6f, 0xdb)),          // top of the sky
        Ok("s:portrait.jpg", 600, 800, {300, 30}, qRgb(0xd0, 0x18, 0x18)),        // red band, upright
        Ok("s:etoile.gif", 320, 240, {160, 100}, qRgb(0xff, 0xcc, 0x00), true),   // the star
        Ok("s:etoile.gif", 320, 240, {2, 2}, qRgba(0, 0, 0, 0), true),            // around it
        Ok("s:disques.png", 400, 300, {2, 2}, qRgba(0, 0, 0, 0), true),
        Ok("s:disques.png", 400, 300, {100, 100}, qRgba(230, 40, 60, 217), true), // translucent red
        Ok("s:mosaique.bmp", 400, 300, {100, 80}, qRgb(0xe6, 0x39, 0x46)),
        Ok("s:coucher.tga", 640, 480, {320, 450}, qRgb(0x1d, 0x35, 0x57)),
        Ok("s:calques.psd", 640, 480, {100, 100}, qRgb(0xff, 0x6b, 0x6b)),        // merged image
        Ok("s:degrade.tif", 400, 300, {0, 0}, qRgb(0x00, 0x72, 0xa1)),            // 16 bits a sample
        Ok("s:vallee.pcd", 768, 512, {384, 3}, qRgb(0x1a, 0x80, 0xff)),           // base image, sky
        Ok("s:dessin.pcx", 480, 360, {80, 200}, qRgb(0xff, 0xd1, 0x66)),
        Ok("f:no-eoi.jpg", 800, 600, {400, 3}, qRgb(0x2a, 0x6f, 0xdb)),          // only the end marker missing
        Ok("f:orient1.tif", 3, 2, {2, 1}, qRgb(255, 255, 0)),
        // Variants of the formats: left half red, right half blue (or black and
        // white); where transparent, the top right quarter.
        Ok("f:v-cmyk.jpg", 32, 16, {4, 8}, qRgb(255, 0, 0)),
        Ok("f:v-cmyk.jpg", 32, 16, {28, 4}, qRgb(0, 0, 255)),
        Ok("f:v-progressive.jpg", 32, 16, {4, 8}, qRgb(255, 0, 0)),
        Ok("f:v-progressive.jpg", 32, 16, {28, 4}, qRgb(0, 0, 255)),
        Ok("f:v-cmyk.tif", 32, 16, {4, 8}, qRgb(255, 0, 0)),
        Ok("f:v-cmyk.tif", 32, 16, {28, 4}, qRgb(0, 0, 255)),
        Ok("f:v-cmyk16.tif", 32, 16, {4, 8}, qRgb(255, 0, 0)),
        Ok("f:v-cmyk16.tif", 32, 16, {28, 4}, qRgb(0, 0, 255)),
        Ok("f:v-palette.tif", 32, 16, {4, 8}, qRgb(255, 0, 0)),
        Ok("f:v-palette.tif", 32, 16, {28, 4}, qRgb(0, 0, 255)),
        Ok("f:v-ycbcr-jpeg.tif", 32, 16, {4, 8}, qRgb(255, 0, 0)),
        Ok("f:v-ycbcr-jpeg.tif", 32, 16, {28, 4}, qRgb(0, 0, 255)),
        Ok("f:v-palette.pcx", 32, 16, {4, 8}, qRgb(255, 0, 0)),
        Ok("f:v-palette.pcx", 32, 16, {28, 4}, qRgb(0, 0, 255)),
        Ok("f:v-gray.jpg", 32, 16, {4, 8}, qRgb(0, 0, 0)),
        Ok("f:v-gray.jpg", 32, 16, {28, 4}, qRgb(255, 255, 255)),
        Ok("f:v-gray1-interlaced.png", 32, 16, {4, 8}, qRgb(0, 0, 0)),
        Ok("f:v-gray1-interlaced.png", 32, 16, {28, 4}, qRgb(255, 255, 255)),
        Ok("f:v-g4.tif", 32, 16, {4, 8}, qRgb(0, 0, 0)),
        Ok("f:v-g4.tif", 32, 16, {28, 4}, qRgb(255, 255, 255)),
        Ok("f:v-palette-trns.png", 32, 16, {4, 8}, qRgb(255, 0, 0), true),
        Ok("f:v-palette-trns.png", 32, 16, {28, 12}, qRgb(0, 0, 255), true),
        Ok("f:v-palette-trns.png", 32, 16, {28, 4}, qRgba(0, 0, 0, 0), true),
        Ok("f:v-rgba8.png", 32, 16, {4, 8}, qRgb(255, 0, 0), true),
        Ok("f:v-rgba8.png", 32, 16, {28, 12}, qRgb(0, 0, 255), true),
        Ok("f:v-rgba8.png", 32, 16, {28, 4}, qRgba(0, 0, 0, 0), true),
        Ok("f:v-interlaced.gif", 32, 16, {4, 8}, qRgb(255, 0, 0), true),
        Ok("f:v-interlaced.gif", 32, 16, {28, 12}, qRgb(0, 0, 255), true),
        Ok("f:v-interlaced.gif", 32, 16, {28, 4}, qRgba(0, 0, 0, 0), true),
        Ok("f:v-rgba.tif", 32, 16, {4, 8}, qRgb(255, 0, 0), true),
        Ok("f:v-rgba.tif", 32, 16, {28, 12}, qRgb(0, 0, 255), true),
        Ok("f:v-rgba.tif", 32, 16, {28, 4}, qRgba(0, 0, 0, 0), true),
        Ok("f:v-rgba.tga", 32, 16, {4, 8}, qRgb(255, 0, 0), true),
        Ok("f:v-rgba.tga", 32, 16, {28, 12}, qRgb(0, 0, 255), true),
        Ok("f:v-rgba.tga", 32, 16, {28, 4}, qRgba(0, 0, 0, 0), true),
        Ok("f:v-rgba.psd", 32, 16, {4, 8}, qRgb(255, 0, 0), true),
        Ok("f:v-rgba.psd", 32, 16, {28, 12}, qRgb(0, 0, 255), true),
        Ok("f:v-rgba.psd", 32, 16, {28, 4}, qRgba(0, 0, 0, 0), true),
        Fails("s:esquisse.psp", "EInvalidGraphic", QStringLiteral("Extension de fichier image inconnue (.psp)")),

        // Damaged and hostile files.
        Fails("f:truncated.jpg", "EJPEG", Jpeg(JWRN_JPEG_EOF)),
        Fails("f:truncated-progressive.jpg", "EJPEG", Jpeg(JWRN_JPEG_EOF)),
        Fails("f:empty.jpg", "EJPEG", Jpeg(JERR_INPUT_EMPTY)),
        Fails("f:many-scans.jpg", "EJPEG", Jpeg(JWRN_BOGUS_PROGRESSION)), // 1200 scans: refused past 1000
        Fails("f:huge.jpg", "EJPEG", QStringLiteral("Image trop grande : 30000 x 30000 pixels (au plus 400 mégapixels)")),
        Fails("f:badcrc.png", "EPNGError", QStringLiteral("IHDR: CRC error")),
        Fails("f:truncated.png", "EPNGError", QStringLiteral("Premature end of PNG data")),
        Fails("f:huge.png", "EPNGError", QStringLiteral("Picture too large: 30000 x 30000 pixels (at most 400 megapixels)")),
        Fails("f:badsig.gif", "EGIFException", QStringLiteral("Invalid GIF signature")),
        Fails("f:truncated.gif", "EGIFException", QStringLiteral("Premature end of GIF data")),
        Fails("f:huge.gif", "EGIFException", QStringLiteral("Picture too large: 65535 x 65535 pixels (at most 400 megapixels)")),
        Fails("f:empty.bmp", "EInvalidGraphic", QStringLiteral("Image bitmap incorrecte")),
        Fails("f:huge.bmp", "EInvalidGraphic", QStringLiteral("Image bitmap incorrecte")), // Qt refuses it from the header
        Fails("f:text.tif", "EInvalidGraphic", QStringLiteral("Invalid TIFF file.")),
        Fails("f:truncated.tif", "EInvalidGraphic", QStringLiteral("Invalid TIFF file.")),   // directory cut off
        Fails("f:short.tif", "EInvalidGraphic",
              QStringLiteral("Invalid TIFF file: TIFFFillStrip: Read error at scanline 4294967295; got 130 bytes, expected 4096.")),
        Fails("f:huge.tif", "EInvalidGraphic", QStringLiteral("Picture too large: 30000 x 30000 pixels (at most 400 megapixels)")),
        Fails("f:huge.psd", "EInvalidGraphic", QStringLiteral("Invalid PSD file: width or height exceeds limit.")),
        Fails("f:truncated.tga", "EInvalidGraphic", QStringLiteral("Invalid Targa file: unable to read image data.")),
        Fails("f:text.pcx", "EInvalidGraphic", QStringLiteral("Invalid PCX file: improper image header.")),
        Fails("f:empty.pcd", "EInvalidGraphic", QStringLiteral("Invalid PCD file: improper image header.")),
    };
}

// Holds no state; it ties the Row parameter to the test below.
class DecodeTable : public ::testing::TestWithParam<Row>
{
};

} // namespace

TEST_P(DecodeTable, DecodesOrRaisesTheDecodersError)
{
    const Row &row = GetParam();
    TPicture picture;
    if (row.error) {
        // Only exceptions derived from Exception are caught here; another type leaves the test
        // body and is reported by the framework as a failure.
        try {
            picture.LoadFromFile(PathOf(row));
            // FAIL returns from the test at once, so a file that wrongly decodes is reported here
            // and not a second time by the check for an empty picture.
            FAIL() << "decoded " << picture.Width() << " x " << picture.Height();
        } catch (const Exception &e) {
            // Compares the characters, not the pointers: the two names come from different places.
            EXPECT_STREQ(ClassOf(e), row.error);
            EXPECT_EQ(e.Message().toStdString(), row.message.toStdString());
        }
        // A failed load must leave no partly decoded picture behind.
        EXPECT_TRUE(picture.Empty());
        return;
    }
    // Fatal on purpose: the checks below go through Graphic(), which needs a loaded picture.
    ASSERT_NO_THROW(picture.LoadFromFile(PathOf(row)));
    EXPECT_EQ(picture.Width(), row.width);
    EXPECT_EQ(picture.Height(), row.height);
    const QImage &image = picture.Graphic()->Image();
    // No size bound was passed, so the image has the picture's full size. With a bound the two can
    // differ, as the ReducedSize tests show.
    EXPECT_EQ(image.size(), QSize(row.width, row.height));
    EXPECT_EQ(image.format(), row.transparent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    EXPECT_EQ(picture.Graphic()->Transparent(), row.transparent);
    // pixelColor() undoes the premultiplication, which image.pixel() would not, so the value can
    // be compared with the row's plain ARGB. The tolerance of 12 leaves room for lossy compression
    // and colour conversion.
    const QRgb got = image.pixelColor(row.at).rgba();
    EXPECT_TRUE(Near(got, row.pixel, 12)) << "pixel " << Hex(got) << ", expected " << Hex(row.pixel);
}

INSTANTIATE_TEST_SUITE_P(SamplesAndDamagedFiles, DecodeTable, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row> &info) {
                             // The index keeps names unique when rows share a file: the two rows
                             // for "s:etoile.gif" become 2_etoile_gif and 3_etoile_gif. Adding 2
                             // drops the prefix.
                             std::string name = std::to_string(info.index) + "_" + (info.param.file + 2);
                             // Test names may hold only letters, digits and underscores, so dots
                             // and hyphens are replaced. The cast matters because isalnum is
                             // undefined for negative char values.
                             for (char &c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// The 3 x 2 fixture stored with each TIFF orientation: stored (x, y) must
// land where the orientation's definition puts it.
TEST(Orientation, TiffPicturesAreGivenUpright)
{
    // Indexed [y][x]. The six colours all differ, so any pixel that lands in the wrong place
    // shows.
    const QRgb stored[2][3] = {{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)},
                               {qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(255, 255, 0)}};
    const int W = 3, H = 2;
    for (int o = 1; o <= 8; ++o) {
        SCOPED_TRACE(o);
        TPicture picture;
        ASSERT_NO_THROW(picture.LoadFromFile(Fixture(QStringLiteral("orient%1.tif").arg(o))));
        // Orientations 5 to 8 turn stored rows into columns, so the upright picture is 2 wide and
        // 3 high.
        const bool swapped = o >= 5;
        // The sizes are asserted before any pixel is read: with width and height the wrong way
        // round, some positions below would lie outside the image.
        ASSERT_EQ(picture.Width(), swapped ? H : W);
        ASSERT_EQ(picture.Height(), swapped ? W : H);
        const QImage &image = picture.Graphic()->Image();
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // Where stored (x, y) belongs in the upright picture. With orientation 6, the red
                // pixel stored at (0, 0) goes to (1, 0), the top right, and the yellow one at (2,
                // 1) goes to (0, 2), the bottom left.
                QPoint at;
                switch (o) {
                case 1: at = {x, y}; break;                 // row 0 top, column 0 left
                case 2: at = {W - 1 - x, y}; break;         // row 0 top, column 0 right
                case 3: at = {W - 1 - x, H - 1 - y}; break; // row 0 bottom, column 0 right
                case 4: at = {x, H - 1 - y}; break;         // row 0 bottom, column 0 left
                case 5: at = {y, x}; break;                 // row 0 left, column 0 top
                case 6: at = {H - 1 - y, x}; break;         // row 0 right, column 0 top
                case 7: at = {H - 1 - y, W - 1 - x}; break; // row 0 right, column 0 bottom
                case 8: at = {y, W - 1 - x}; break;         // row 0 left, column 0 bottom
                }
                // Compared exactly, with no tolerance, unlike the table's pixels.
                EXPECT_EQ(image.pixel(at), stored[y][x]) << "stored " << x << "," << y;
            }
    }
}

// The portrait sample is stored 800 x 600 on its side with EXIF orientation
// 6; upright it is 600 x 800 with a red band at its top and dark hills below.
TEST(Orientation, ExifRotatedJpegIsGivenUpright)
{
    // An empty QSize asks for the full picture; 159 x 159 takes the reduced path, where the
    // rotation has to be applied to a smaller image. The trace shows -1 for the first.
    for (QSize within : {QSize(), QSize(159, 159)}) {
        SCOPED_TRACE(within.width());
        TPicture picture;
        picture.LoadFromFile(Sample("portrait.jpg"), within);
        // The reported size stays that of the full upright picture, even when the image held is
        // smaller.
        EXPECT_EQ(picture.Width(), 600);
        EXPECT_EQ(picture.Height(), 800);
        const QImage &image = picture.Graphic()->Image();
        EXPECT_LT(image.width(), image.height());
        // Takes fractions of the width and height, since the image's size differs between the two
        // runs. Multiplying by size - 1 keeps 1.0 inside: on 600 x 800, (0.5, 0.03) reads pixel
        // (299, 23).
        const auto at = [&](double fx, double fy) {
            return QColor(image.pixel(int(fx * (image.width() - 1)), int(fy * (image.height() - 1))));
        };
        // Three columns, because a picture left on its side would have the band along one edge and
        // could still pass at a single point.
        for (double fx : {0.05, 0.5, 0.95}) {
            EXPECT_GT(at(fx, 0.03).red(), 180) << fx;   // the band spans the top
            EXPECT_LT(at(fx, 0.03).green(), 60) << fx;
            EXPECT_LT(at(fx, 0.98).lightness(), 60) << fx; // the hills the bottom
        }
    }
}

TEST(ReducedSize, ScaleIsTheSmallestThatStillCoversTheFittedPicture)
{
    struct Case { QSize full, within; int denominator; };
    // The bound is first fitted to the picture's proportions. 800 x 600 within 101 x 101 is shown
    // about 101 x 76; an eighth gives 100 x 75, too narrow, so the answer is 4. Within 201 x 150
    // the height limits it to 200 x 150, which a quarter just covers, while 201 x 151 needs 2.
    // Reduced sides round up: an eighth of 801 x 601 is 101 x 76. An empty or zero bound, or one
    // larger than the picture, gives 1.
    for (const Case &c : {Case{{800, 600}, {}, 1}, Case{{800, 600}, {100, 100}, 8}, Case{{800, 600}, {101, 101}, 4},
                          Case{{800, 600}, {200, 200}, 4}, Case{{800, 600}, {201, 151}, 2}, Case{{800, 600}, {201, 150}, 4}, Case{{800, 600}, {400, 300}, 2},
                          Case{{800, 600}, {401, 1000}, 1}, Case{{800, 600}, {1600, 1200}, 1}, Case{{4000, 3000}, {159, 159}, 8},
                          Case{{4000, 3000}, {1024, 768}, 2}, Case{{600, 800}, {159, 159}, 4}, Case{{801, 601}, {101, 76}, 8},
                          Case{{800, 600}, {0, 0}, 1}}) {
        EXPECT_EQ(TJPEGImage::ScaleDenominator(c.full, c.within), c.denominator)
            << c.full.width() << "x" << c.full.height() << " within " << c.within.width() << "x" << c.within.height();
    }
}

// A Photo CD keeps its picture at 192 x 128, 384 x 256 and 768 x 512: the
// smallest that covers the shown size whichever way up the picture stands.
TEST(ReducedSize, PhotoCdResolutionIsTheSmallestThatCoversTheShownSize)
{
    // Resolutions 1, 2 and 3 stand for the three sizes above, from the smallest up.
    struct Case { QSize within; int resolution; };
    // Resolution() is given only the bound, not which way the picture is turned, so its answer has
    // to hold for both. 385 x 385 shows 385 x 257, just over 384, and so needs 3. A bound beyond
    // 768 x 512, or none, also gives 3, the largest.
    for (const Case &c : {Case{{159, 159}, 1},   // 159 x 106, or 106 x 159 turned upright
                          Case{{192, 192}, 1},   // 192 x 128, or 128 x 192
                          Case{{100, 300}, 1},   // 100 x 67, or 100 x 150
                          Case{{200, 200}, 2},   // 200 x 133: wider than 192
                          Case{{318, 318}, 2},   // a cell at ratio 2
                          Case{{384, 384}, 2},
                          Case{{385, 385}, 3},
                          Case{{1024, 768}, 3},
                          Case{{}, 3},
                          Case{{0, 0}, 3}}) {
        SCOPED_TRACE(c.within.width());
        EXPECT_EQ(TPCDGraphic::Resolution(c.within), c.resolution);
    }
}

TEST(ReducedSize, ReportsTheFullSizeAndCoversTheShownSize)
{
    // The size the picture reports, and the size of the image really held in memory.
    struct Case { const char *file; QSize within; QSize full; QSize decoded; };
    // paysage.jpg within 159 x 159 is shown about 159 x 119: an eighth, 100 x 75, is too small, so
    // a quarter is decoded, 200 x 150. The portrait's decoded size is given after its rotation.
    // The PNG and PSD samples come back at full size whatever the bound.
    for (const Case &c : {Case{"paysage.jpg", {100, 100}, {800, 600}, {100, 75}},
                          Case{"paysage.jpg", {159, 159}, {800, 600}, {200, 150}},
                          Case{"paysage.jpg", {1024, 768}, {800, 600}, {800, 600}},
                          Case{"portrait.jpg", {100, 100}, {600, 800}, {75, 100}},
                          Case{"vallee.pcd", {100, 100}, {768, 512}, {192, 128}},
                          Case{"vallee.pcd", {318, 318}, {768, 512}, {384, 256}},
                          Case{"vallee.pcd", {1024, 768}, {768, 512}, {768, 512}},
                          Case{"disques.png", {100, 100}, {400, 300}, {400, 300}},
                          Case{"calques.psd", {100, 100}, {640, 480}, {640, 480}}}) {
        SCOPED_TRACE(c.file);
        TPicture picture;
        picture.LoadFromFile(Sample(c.file), c.within);
        EXPECT_EQ(picture.Width(), c.full.width());
        EXPECT_EQ(picture.Height(), c.full.height());
        // Code that reads pixels must take its range from the image, not from Width() and
        // Height(), which stay at the full size.
        EXPECT_EQ(picture.Graphic()->Image().size(), c.decoded);
    }
    // A reduced JPEG still shows the same picture: its sky is the full one's.
    TPicture full, small;
    // Within 100 x 100 the scale is an eighth, so pixel (50, 2) of the small image corresponds to
    // (400, 16) of the full one.
    full.LoadFromFile(Sample("paysage.jpg"));
    small.LoadFromFile(Sample("paysage.jpg"), QSize(100, 100));
    EXPECT_NEAR(QColor(small.Graphic()->Image().pixel(50, 2)).blue(), QColor(full.Graphic()->Image().pixel(400, 16)).blue(), 12);
}

// The compressed data is read a large block at a time: segments the decoder
// skips may span several blocks, and a file cut short in a later block still
// ends in the decoder's own error.
TEST(JpegReading, SegmentsAcrossBlocksAreSkippedAndALaterCutIsStillAnError)
{
    QFile sample(Sample("paysage.jpg"));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    const QByteArray plain = sample.readAll();
    ASSERT_GT(plain.size(), 4);
    // Three comments of 60,000 bytes each after the start-of-image marker,
    // made of end-of-image markers: a skip that lands anywhere in one ends the
    // picture before it begins.
    QByteArray padded = plain.left(2);
    for (int i = 0; i < 3; ++i) {
        // A JPEG segment's length counts its own two bytes but not the marker. 60002 is 0xEA62,
        // stored high byte first as EA 62, and stays under the 65535 that two bytes can hold.
        const int length = 60000 + 2;
        padded += char(0xFF);
        // 0xFE after 0xFF marks a comment segment, which a decoder may skip without changing the
        // picture.
        padded += char(0xFE);
        padded += char(length >> 8);
        padded += char(length & 0xFF);
        // 30,000 pairs make the 60,000 bytes the length field promises; the two must change
        // together, or the decoder would resume at the wrong byte.
        for (int k = 0; k < 30000; ++k)
            padded += QByteArray("\xFF\xD9", 2);
    }
    // Everything after the sample's own start marker, which was already copied above.
    padded += plain.mid(2);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file is flushed and closed when f goes out of scope, so the bytes are on disk before the
    // caller loads the returned path. A second call with the same name overwrites the file.
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    for (QSize within : {QSize(), QSize(159, 159)}) {
        SCOPED_TRACE(within.width());
        TPicture expected, got;
        expected.LoadFromFile(Sample("paysage.jpg"), within);
        got.LoadFromFile(write(QStringLiteral("padded.jpg"), padded), within);
        // Exact equality holds because both files carry the same compressed data; only the
        // comments differ.
        EXPECT_EQ(got.Graphic()->Image(), expected.Graphic()->Image());
    }
    // Cut in the middle of the picture's data, well past the first blocks.
    const QString cut = write(QStringLiteral("cut.jpg"), padded.left(180006 + (plain.size() - 2) / 2));
    TPicture picture;
    try {
        picture.LoadFromFile(cut);
        // Not fatal, and reached only if the load returns normally. An exception other than EJPEG
        // is not caught here and fails the test as well.
        ADD_FAILURE() << "a file cut short decoded";
    } catch (const EJPEG &e) {
        // libjpeg classes this code as a warning and could carry on with a partly filled picture;
        // the load must turn it into an exception.
        EXPECT_EQ(e.Message(), QStringLiteral("Erreur JPEG #%1").arg(JWRN_JPEG_EOF));
    }
}

TEST(Threads, DecodingTheSamplesInParallelGivesTheSamePixels)
{
    const char *files[] = {"paysage.jpg", "portrait.jpg", "etoile.gif", "disques.png", "mosaique.bmp",
                           "coucher.tga", "calques.psd", "degrade.tif", "vallee.pcd", "dessin.pcx"};
    // Decoded one after another before any thread starts. The threads only read it afterwards, so
    // it needs no lock.
    std::vector<QImage> reference;
    for (const char *f : files) {
        TPicture picture;
        picture.LoadFromFile(Sample(f));
        reference.push_back(picture.Graphic()->Image());
    }
    // 8 threads, 3 rounds and 10 files make 240 loads of samples, each followed by a load of the
    // damaged file.
    constexpr int Threads = 8, Rounds = 3;
    // Atomic because every thread may add to them; the test's checks are made on the main thread
    // once the others have ended.
    std::atomic<int> mismatches{0}, failures{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < Threads; ++t)
        pool.emplace_back([&, t] {
            // t is captured by value because the loop goes on changing it while the thread runs.
            // The rest is captured by reference and outlives the threads, which are joined below.
            for (int round = 0; round < Rounds; ++round)
                for (size_t i = 0; i < std::size(files); ++i) {
                    // Thread 3 takes files 3 to 9 and then 0 to 2, so different formats tend to be
                    // decoded at the same moment.
                    const size_t k = (i + size_t(t)) % std::size(files); // each thread in its own order
                    try {
                        TPicture picture;
                        picture.LoadFromFile(Sample(files[k]));
                        if (picture.Graphic()->Image() != reference[k])
                            ++mismatches;
                        // A damaged file at the same time: errors stay with their own load.
                        TPicture bad;
                        try {
                            bad.LoadFromFile(Fixture(QStringLiteral("short.tif")));
                            // Reached only if the damaged file decoded without an error.
                            ++failures;
                        } catch (const EInvalidGraphic &e) {
                            // The byte count belongs to this file's own error, so a message left
                            // by another thread's load would lack it.
                            if (!e.Message().contains(QLatin1String("got 130 bytes")))
                                ++failures;
                        }
                    } catch (...) {
                        // An exception that escaped a thread's function would end the whole
                        // program. This also counts a sample that fails to load, or a damaged file
                        // that raises some other class.
                        ++failures;
                    }
                }
        });
    // Joining has to come before the counters are read and before the captured locals go away;
    // destroying a thread that is still joinable would terminate the program.
    for (std::thread &t : pool)
        t.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(failures.load(), 0);
}
