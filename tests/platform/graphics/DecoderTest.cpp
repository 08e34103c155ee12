// The decoders, over the sample pictures and small damaged or hostile files.
#include "platform/graphics/Graphics.h"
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

void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

QString Sample(const char *name)
{
    return SamplesDir() + QLatin1Char('/') + QLatin1String(name);
}

QString Fixture(const char *name)
{
    return FixturesDir() + QStringLiteral("/graphics/") + QLatin1String(name);
}

// The most derived of our exception classes.
const char *ClassOf(const Exception &e)
{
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
    return "Exception";
}

struct Row
{
    const char *file = nullptr;      // "s:name" from samples/, "f:name" from the fixtures
    // Decoded:
    int width = 0, height = 0;
    QPoint at;
    QRgb pixel = 0;        // expected ARGB (not premultiplied), within a tolerance
    bool transparent = false;
    // Or failed:
    const char *error = nullptr;
    QString message;
};

void PrintTo(const Row &row, std::ostream *out)
{
    *out << row.file;
}

QString PathOf(const Row &row)
{
    const QString name = QString::fromLatin1(row.file + 2);
    return row.file[0] == 's' ? SamplesDir() + QLatin1Char('/') + name
                              : FixturesDir() + QStringLiteral("/graphics/") + name;
}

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

Row Fails(const char *file, const char *error, QString message)
{
    Row r;
    r.file = file;
    r.error = error;
    r.message = std::move(message);
    return r;
}

QString Jpeg(int code)
{
    return QStringLiteral("Erreur JPEG #%1").arg(code);
}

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
        Ok("f:orient1.tif", 3, 2, {2, 1}, qRgb(255, 255, 0)),
        Fails("s:esquisse.psp", "EInvalidGraphic", QStringLiteral("Extension de fichier image inconnue (.psp)")),

        // Damaged and hostile files.
        Fails("f:truncated.jpg", "EJPEG", Jpeg(JWRN_JPEG_EOF)),
        Fails("f:empty.jpg", "EJPEG", Jpeg(JERR_INPUT_EMPTY)),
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

class DecodeTable : public ::testing::TestWithParam<Row>
{
};

bool Near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance && std::abs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

QString Hex(QRgb p)
{
    return QStringLiteral("#%1").arg(p, 8, 16, QLatin1Char('0'));
}

} // namespace

TEST_P(DecodeTable, DecodesOrRaisesTheDecodersError)
{
    const Row &row = GetParam();
    TPicture picture;
    if (row.error) {
        try {
            picture.LoadFromFile(PathOf(row));
            FAIL() << "decoded " << picture.Width() << " x " << picture.Height();
        } catch (const Exception &e) {
            EXPECT_STREQ(ClassOf(e), row.error);
            EXPECT_EQ(e.Message().toStdString(), row.message.toStdString());
        }
        EXPECT_TRUE(picture.Empty());
        return;
    }
    ASSERT_NO_THROW(picture.LoadFromFile(PathOf(row)));
    EXPECT_EQ(picture.Width(), row.width);
    EXPECT_EQ(picture.Height(), row.height);
    const QImage &image = picture.Graphic()->Image();
    EXPECT_EQ(image.size(), QSize(row.width, row.height));
    EXPECT_EQ(image.format(), row.transparent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    EXPECT_EQ(picture.Graphic()->Transparent(), row.transparent);
    const QRgb got = image.pixelColor(row.at).rgba();
    EXPECT_TRUE(Near(got, row.pixel, 12)) << "pixel " << Hex(got).toStdString() << ", expected " << Hex(row.pixel).toStdString();
}

INSTANTIATE_TEST_SUITE_P(SamplesAndDamagedFiles, DecodeTable, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row> &info) {
                             std::string name = std::to_string(info.index) + "_" + (info.param.file + 2);
                             for (char &c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });
