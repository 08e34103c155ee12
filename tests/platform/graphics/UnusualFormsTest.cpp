// Sound files in forms few writers use, which the decoders once showed
// wrong or refused: bitmaps whose palette is shorter than their depth
// allows, signed grey TIFF samples of 32 bits, GIF frames whose LZW codes
// start wider than 8 bits.
#include "platform/graphics/Graphics.h"

#include "TestSupport.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace {

QByteArray Le16(int v)
{
    QByteArray b(2, '\0');
    qToLittleEndian<quint16>(quint16(v), b.data());
    return b;
}

QByteArray Le32(qint64 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(quint32(v), b.data());
    return b;
}

QImage Load(const QString &path)
{
    TPicture picture;
    picture.LoadFromFile(path);
    return picture.Graphic()->Image().convertToFormat(QImage::Format_ARGB32);
}

// The message a load raises, empty when it decodes.
std::string LoadError(const QString &path)
{
    try {
        TPicture picture;
        picture.LoadFromFile(path);
    } catch (const Exception &e) {
        return e.Message().toStdString();
    }
    return {};
}

void ExpectPixels(const QImage &got, QSize size, const std::function<QRgb(int, int)> &want)
{
    ASSERT_EQ(got.size(), size);
    int wrong = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            if (got.pixel(x, y) != want(x, y) && ++wrong <= 3)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << Hex(got.pixel(x, y)) << " for "
                              << Hex(want(x, y));
    EXPECT_EQ(wrong, 0);
}

struct ShortPalette
{
    const char *name;
    int infoSize;  // 12: OS/2 1.x, 3 bytes an entry; 40: Windows, 4 bytes
    int bits;
    int colours;   // entries stored, fewer than 2^bits
};

void PrintTo(const ShortPalette &c, std::ostream *out)
{
    *out << c.name;
}

class BmpShortPalette : public ::testing::TestWithParam<ShortPalette>
{
};

QRgb PaletteColour(int i)
{
    return qRgb(i * 5 % 256, 255 - i, i * 11 % 256);
}

} // namespace

// The reader took the full palette the depth allows and the pixels from
// where it stopped: every row shifted, and the last one whatever the memory
// held. Each pixel has its own palette colour now.
TEST_P(BmpShortPalette, EachPixelHasItsPaletteColour)
{
    const ShortPalette &c = GetParam();
    const int width = 13, height = 5;
    const auto index = [&](int x, int y) { return (x * 7 + y * 31) % c.colours; };
    const int entry = c.infoSize == 12 ? 3 : 4;
    QByteArray info;
    if (c.infoSize == 12)
        info = Le32(12) + Le16(width) + Le16(height) + Le16(1) + Le16(c.bits);
    else
        info = Le32(40) + Le32(width) + Le32(height) + Le16(1) + Le16(c.bits) + Le32(0) + Le32(0) + Le32(2835)
               + Le32(2835) + Le32(0) + Le32(0); // 0 colours used: 2^bits
    QByteArray palette;
    for (int i = 0; i < c.colours; ++i) {
        const QRgb p = PaletteColour(i);
        palette += char(qBlue(p));
        palette += char(qGreen(p));
        palette += char(qRed(p));
        if (entry == 4)
            palette += '\0';
    }
    const int rowBytes = (width * c.bits + 31) / 32 * 4;
    QByteArray pixels;
    for (int y = height - 1; y >= 0; --y) {
        QByteArray row(rowBytes, '\0');
        for (int x = 0; x < width; ++x) {
            const int bit = x * c.bits;
            row[bit / 8] = char(uchar(row[bit / 8]) | index(x, y) << (8 - c.bits - bit % 8));
        }
        pixels += row;
    }
    const qint64 offset = 14 + info.size() + palette.size();
    const QByteArray file = "BM" + Le32(offset + pixels.size()) + Le32(0) + Le32(offset) + info + palette + pixels;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("short.bmp"));
    WriteBytes(path, file);
    ExpectPixels(Load(path), QSize(width, height), [&](int x, int y) { return PaletteColour(index(x, y)); });
}

INSTANTIATE_TEST_SUITE_P(Headers, BmpShortPalette,
                         ::testing::Values(ShortPalette{"Os2OneX8Bits252Colours", 12, 8, 252},
                                           ShortPalette{"Windows4Bits6Colours", 40, 4, 6},
                                           ShortPalette{"Windows8Bits100Colours", 40, 8, 100}));

namespace {

// An uncompressed 32-bit signed grey TIFF of one row, with SMinSampleValue
// and SMaxSampleValue where given.
QByteArray SignedGreyTiff(const std::vector<qint32> &row, std::optional<std::pair<int, int>> range)
{
    struct Entry
    {
        int tag, type;
        qint64 value;
    };
    std::vector<Entry> entries = {{256, 4, qint64(row.size())}, {257, 4, 1}, {258, 3, 32}, {259, 3, 1},
                                  {262, 3, 1}, {273, 4, 0}, {277, 3, 1}, {278, 4, 1},
                                  {279, 4, qint64(row.size()) * 4}, {339, 3, 2}};
    if (range) {
        entries.push_back({340, 9, range->first});
        entries.push_back({341, 9, range->second});
    }
    const qint64 dataAt = 8 + 2 + 12 * qint64(entries.size()) + 4;
    QByteArray ifd = Le16(int(entries.size()));
    for (const Entry &e : entries) {
        ifd += Le16(e.tag) + Le16(e.type) + Le32(1);
        const qint64 v = e.tag == 273 ? dataAt : e.value;
        ifd += e.type == 3 ? Le16(int(v)) + Le16(0) : Le32(v);
    }
    ifd += Le32(0);
    QByteArray data;
    for (qint32 v : row)
        data += Le32(quint32(v));
    return QByteArray("II*\0", 4) + Le32(8) + ifd + data;
}

struct SignedGrey
{
    const char *name;
    std::vector<qint32> samples;
    std::optional<std::pair<int, int>> range;
    std::vector<int> greys;
};

void PrintTo(const SignedGrey &c, std::ostream *out)
{
    *out << c.name;
}

class TiffSignedGrey : public ::testing::TestWithParam<SignedGrey>
{
};

} // namespace

// Signed samples run from 0 (or the lowest below it) to the highest, or over
// the range the file gives; they were refused.
TEST_P(TiffSignedGrey, ScaledToTheirRange)
{
    const SignedGrey &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("grey.tif"));
    WriteBytes(path, SignedGreyTiff(c.samples, c.range));
    ExpectPixels(Load(path), QSize(int(c.samples.size()), 1), [&](int x, int) {
        const int g = c.greys[size_t(x)];
        return qRgb(g, g, g);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, TiffSignedGrey,
    ::testing::Values(SignedGrey{"SixteenBitsWorthFromZero", {0, 257, 32768, 65535}, std::nullopt, {0, 1, 128, 255}},
                      SignedGrey{"NegativeLowestIsBlack", {-1000, 0, 1000}, std::nullopt, {0, 128, 255}},
                      SignedGrey{"FlatZeroIsBlack", {0, 0}, std::nullopt, {0, 0}},
                      SignedGrey{"FilesOwnRangeClamped", {-5, 0, 500, 1000, 4000}, std::pair{0, 1000},
                                 {0, 0, 128, 255, 255}}));

namespace {

QString GifFixture(const char *name)
{
    return FixturesDir() + QStringLiteral("/graphics/") + QString::fromLatin1(name);
}

} // namespace

// LZW codes that start at 12 bits (giflib's start at 9 at most): the frame was
// refused as if the file ended. Plain and interlaced frames decode whole; a
// frame whose codes end early, or whose data the file cuts, stays an error.
TEST(GifWideCodes, WholeFramesDecodeAndCutOnesFail)
{
    for (const char *name : {"wide-codes.gif", "wide-codes-interlaced.gif"}) {
        SCOPED_TRACE(name);
        ExpectPixels(Load(GifFixture(name)), QSize(16, 12), [](int x, int y) {
            const int i = (29 * x + 53 * y) % 256;
            return qRgb(i, 7 * i % 256, 255 - i);
        });
    }
    for (const char *name : {"wide-codes-short.gif", "wide-codes-interlaced-short.gif"})
        EXPECT_EQ(LoadError(GifFixture(name)), "Premature end of GIF data") << name;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile whole(GifFixture("wide-codes.gif"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    const QString cut = dir.filePath(QStringLiteral("cut.gif"));
    WriteBytes(cut, bytes.left(bytes.size() - 100));
    EXPECT_EQ(LoadError(cut), "Premature end of GIF data");
}
