// Photoshop files whose merged picture the program reads itself
// (tests/fixtures/graphics/psd/, made by make-psd-fixtures.py): partly
// transparent pixels un-matted from the white they were stored over, grey
// and L*a*b* alike, and files of more channels than MagickCore takes; a
// damaged file is a clear error.
#include "platform/graphics/Graphics.h"
#include "platform/graphics/PSDMerged.h"

#include "TestSupport.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace GraphicsDetail;

namespace {

QString PsdDir()
{
    return FixturesDir() + QStringLiteral("/graphics/psd/");
}

QImage Decoded(const QString &path)
{
    TPicture picture;
    picture.LoadFromFile(path, QSize());
    return picture.Graphic()->Image().convertToFormat(QImage::Format_ARGB32);
}

// Root mean square difference as ImageMagick's compare measures it on
// pictures with transparency: red, green and blue weighted by their pixel's
// alpha, alpha itself, all on 0..1, the sum shared over the three colour
// channels.
double Rmse(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    for (int j = 0; j < x.height(); ++j)
        for (int i = 0; i < x.width(); ++i) {
            const QRgb p = x.pixel(i, j), q = y.pixel(i, j);
            const double pa = qAlpha(p) / 255.0, qa = qAlpha(q) / 255.0;
            const double d[4] = {qRed(p) / 255.0 * pa - qRed(q) / 255.0 * qa, qGreen(p) / 255.0 * pa - qGreen(q) / 255.0 * qa,
                                 qBlue(p) / 255.0 * pa - qBlue(q) / 255.0 * qa, pa - qa};
            for (double v : d)
                sum += v * v;
        }
    return std::sqrt(sum / (3.0 * x.width() * x.height()));
}

// Each fixture against the picture it was made from: transparency kept, the
// matted pixels given back their colour (a matted reading is some 0.1 away).
TEST(PsdMerged, ReadsTheMergedPictureUnmatted)
{
    for (const char *name : {"grey-alpha.psd", "grey-alpha16.psd", "lab-alpha.psd", "many-channels.psd"}) {
        const QImage got = Decoded(PsdDir() + name);
        const QImage want(PsdDir() + name + QStringLiteral(".expected.png"));
        ASSERT_FALSE(want.isNull()) << name;
        ASSERT_EQ(got.size(), want.size()) << name;
        const double rmse = Rmse(got, want);
        std::printf("psd merged: %-18s RMSE %.4f\n", name, rmse);
        EXPECT_LE(rmse, 0.008) << name;
        // Transparent and opaque pixels exactly as stored.
        EXPECT_EQ(qAlpha(got.pixel(0, 0)), 0) << name;
        EXPECT_EQ(qAlpha(got.pixel(got.width() - 1, 0)), 255) << name;
    }
}

TEST(PsdMerged, UnmattingGivesBackTheColourBeforeTheWhite)
{
    const struct
    {
        int stored, alpha, white, max, want;
    } rows[] = {
        {100, 255, 255, 255, 100},       // opaque: as stored
        {200, 0, 255, 255, 0},           // transparent: nothing
        {191, 128, 255, 255, 128},       // 128 over white at half: 191.25
        {255, 10, 255, 255, 255},        // white over white
        {250, 10, 255, 255, 128},        // a faint pixel: 255 - 5 * 25.5
        {0, 10, 255, 255, 0},            // darker than the blend allows: clamped
        {128, 64, 128, 255, 128},        // a* neutral over L*a*b*'s white stays neutral
        {49151, 32768, 65535, 65535, 32768}, // 16 bits: 32767.5
    };
    for (const auto &r : rows)
        EXPECT_EQ(Unmatted(r.stored, r.alpha, r.white, r.max), r.want) << r.stored << " " << r.alpha;
}

TEST(PsdMerged, UnpacksPackBitsRows)
{
    const struct
    {
        QByteArray codes;
        int size;
        bool whole;
        QByteArray want;
    } rows[] = {
        {QByteArray("\x02" "abc", 4), 3, true, "abc"},
        {QByteArray("\xfe" "z", 2), 3, true, "zzz"},
        {QByteArray("\x80\x00" "q\xff" "r", 5), 3, true, "qrr"},      // 128 is no operation
        {QByteArray("\xfd" "a\x02" "xyz", 6), 4, true, "aaaa"},       // codes past the row ignored
        {QByteArray("\x05" "ab", 3), 4, false, ""},                   // literal cut short
        {QByteArray("\xfe", 1), 3, false, ""},                        // run without its byte
        {QByteArray(), 1, false, ""},
    };
    for (const auto &r : rows) {
        QByteArray out(r.size, '\0');
        const bool whole = UnpackBits(reinterpret_cast<const uchar *>(r.codes.constData()), r.codes.size(),
                                      reinterpret_cast<uchar *>(out.data()), out.size());
        EXPECT_EQ(whole, r.whole) << r.codes.toHex().toStdString();
        if (r.whole) {
            EXPECT_EQ(out, r.want) << r.codes.toHex().toStdString();
        }
    }
}

// Damaged copies of the fixtures: each a clear error, never a crash or a
// picture of what was not there.
TEST(PsdMerged, DamagedFilesAreClearErrors)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile source(PsdDir() + "many-channels.psd");
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray good = source.readAll();
    const TPsdLayout layout = [&] {
        const QString path = dir.filePath("good.psd");
        WriteBytes(path, good);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        TPictureFile file{f.handle(), f.size(), path};
        return ReadPsdLayout(file);
    }();
    EXPECT_EQ(layout.Channels, 61);
    EXPECT_TRUE(layout.Transparent);
    EXPECT_TRUE(ReadByOurselves(layout));
    const qint64 counts = layout.DataAt + 2;           // the row lengths
    const qint64 data = counts + 61 * layout.Height * 2; // the rows
    const struct
    {
        const char *what;
        QByteArray bytes;
        const char *message;
    } rows[] = {
        {"cut in the rows", good.left(int(data + 40)), "Invalid PSD file: unexpected end of file."},
        {"cut in the row lengths", good.left(int(counts + 10)), "Invalid PSD file: unexpected end of file."},
        {"a row longer than the file", QByteArray(good).replace(int(counts), 2, "\x7f\xff"),
         "Invalid PSD file: unexpected end of file."},
        {"a row too short for its pixels", QByteArray(good).replace(int(counts), 2, QByteArray("\x00\x01", 2)),
         "Invalid PSD file: damaged pixel data."},
        {"an unknown compression", QByteArray(good).replace(int(layout.DataAt), 2, QByteArray("\x00\x07", 2)),
         "Invalid PSD file: unsupported compression."},
    };
    for (const auto &r : rows) {
        const QString path = dir.filePath("bad.psd");
        WriteBytes(path, r.bytes);
        try {
            Decoded(path);
            ADD_FAILURE() << r.what << ": decoded";
        } catch (const EInvalidGraphic &e) {
            EXPECT_EQ(std::string(e.what()), r.message) << r.what;
        }
    }
}

} // namespace
