// Pictures in their own colours (tests/fixtures/graphics/colour/, made by
// make-colour-fixtures.sh): the sRGB cube converted into a profile and saved
// with it embedded decodes, in sRGB, to what lcms2's own conversion of the
// file (through ImageMagick) gives; damaged and mismatched profiles are
// ignored; the conversions are shared.
#include "platform/graphics/ColourProfile.h"
#include "platform/graphics/ColourTagged.h"
#include "platform/graphics/DisplayProfile.h"
#include "platform/graphics/Graphics.h"

#include "TestSupport.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

using namespace GraphicsDetail;

namespace {

QString ColourDir()
{
    return FixturesDir() + QStringLiteral("/graphics/colour/");
}

QImage Decoded(const QString &path, QSize within = QSize())
{
    TPicture picture;
    picture.LoadFromFile(path, within);
    return picture.Graphic()->Image().convertToFormat(QImage::Format_RGB32);
}

struct Difference
{
    double mean = 0, max = 0;
};

// CIEDE2000 between two sRGB pictures of the same size, pixel by pixel.
Difference DeltaE(const QImage &a, const QImage &b)
{
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM toLab = cmsCreateTransform(srgb, TYPE_BGRA_8, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsCloseProfile(srgb);
    cmsCloseProfile(lab);
    Difference d;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    const int n = x.width() * x.height();
    std::vector<cmsCIELab> labX(static_cast<size_t>(n)), labY(static_cast<size_t>(n));
    cmsDoTransform(toLab, x.constBits(), labX.data(), cmsUInt32Number(n));
    cmsDoTransform(toLab, y.constBits(), labY.data(), cmsUInt32Number(n));
    cmsDeleteTransform(toLab);
    for (int i = 0; i < n; ++i) {
        const double e = cmsCIE2000DeltaE(&labX[size_t(i)], &labY[size_t(i)], 1, 1, 1);
        d.mean += e;
        d.max = std::max(d.max, e);
    }
    d.mean /= std::max(n, 1);
    return d;
}

class ColourTable : public ::testing::TestWithParam<const char *>
{
};

// Each tagged fixture against its expected picture: CIEDE2000 mean <= 1.0
// and max <= 3.0.
TEST_P(ColourTable, DecodesToTheColourManagedPicture)
{
    const QString name = QString::fromLatin1(GetParam());
    const QImage got = Decoded(ColourDir() + name);
    const QImage want(ColourDir() + name + QStringLiteral(".expected.png"));
    ASSERT_FALSE(want.isNull());
    ASSERT_EQ(got.size(), want.size());
    const Difference d = DeltaE(got, want);
    std::printf("colour table: %-16s mean %.2f max %.2f\n", GetParam(), d.mean, d.max);
    EXPECT_LE(d.mean, 1.0) << GetParam();
    EXPECT_LE(d.max, 3.0) << GetParam();
}

std::vector<const char *> TableFiles()
{
    static std::vector<QByteArray> names;
    std::vector<const char *> out;
    if (names.empty())
        for (const char *profile : {"adobe", "prophoto", "widegamut", "apple", "eciv2", "rec709", "smptec", "pal",
                                    "swapped", "srgb"})
            for (const char *ext : {"jpg", "png", "tif", "psd"})
                names.push_back(QByteArray(profile) + '.' + ext);
    for (const char *extra : {"cmyk.jpg", "cmyk.tif", "cmyk.psd", "grey.jpg", "adobe.bmp", "calibrated.bmp", "adobe.gif", "camera.jpg",
                              "lab8.psd", "lab16.psd", "cmyk-tiled.tif", "lab8.tif", "lab16.tif"})
        if (std::none_of(names.begin(), names.end(), [&](const QByteArray &n) { return n == extra; }))
            names.push_back(extra);
    for (const QByteArray &n : names)
        out.push_back(n.constData());
    return out;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ColourTable, ::testing::ValuesIn(TableFiles()));

// The cube as stored in sRGB.
QImage Cube()
{
    QImage cube(32, 16, QImage::Format_RGB32);
    for (int i = 0; i < 512; ++i) {
        const auto level = [](int v) { return (v * 255 + 3) / 7; };
        cube.setPixel(i % 32, i / 32, qRgb(level(i / 64), level(i / 8 % 8), level(i % 8)));
    }
    return cube;
}

// A picture tagged with sRGB's own profile is shown as it was without it.
TEST(Colour, SRGBTaggedPicturesStayAsStored)
{
    struct Row
    {
        const char *tagged;
        QImage untagged;
    };
    const Row rows[] = {{"srgb.jpg", Decoded(ColourDir() + "srgb-stripped.jpg")},
                        {"srgb.png", Cube()},
                        {"srgb.tif", Cube()},
                        {"srgb.psd", Cube()}};
    for (const Row &row : rows) {
        const Difference d = DeltaE(Decoded(ColourDir() + row.tagged), row.untagged);
        EXPECT_LE(d.max, 0.5) << row.tagged;
    }
}

// A profile lcms2 cannot read, or one of another colour model than the
// picture's, is ignored: the picture is the one without it, bit for bit.
TEST(Colour, UnusableProfilesAreIgnored)
{
    const struct
    {
        const char *file, *without;
    } rows[] = {{"damaged-profile.jpg", "stripped-profile.jpg"},
                {"damaged-profile.png", "stripped-profile.png"},
                {"mismatched-profile.jpg", "stripped-profile.jpg"}};
    for (const auto &row : rows)
        EXPECT_EQ(Decoded(ColourDir() + row.file), Decoded(ColourDir() + row.without)) << row.file;
}

// Untagged pictures take no conversion: their pixels are the stored ones and
// no conversion is built for them.
TEST(Colour, UntaggedPicturesAreNotConverted)
{
    Decoded(ColourDir() + "adobe.png"); // its conversion exists from here on
    const int built = ConversionsBuilt();
    EXPECT_EQ(Decoded(ColourDir() + "stripped-profile.png"), QImage(ColourDir() + "stripped-profile.png").convertToFormat(QImage::Format_RGB32));
    Decoded(ColourDir() + "stripped-profile.jpg");
    EXPECT_EQ(ConversionsBuilt(), built);
}

// One conversion a profile, built once however many threads meet it at once,
// and the same pixels from each.
TEST(Colour, ConversionsAreSharedAcrossPicturesAndThreads)
{
    const QByteArray icc = IccFromPrimaries({0.3457, 0.3585, 0.70, 0.29, 0.17, 0.79, 0.13, 0.04}, 1.9);
    ASSERT_FALSE(icc.isEmpty());
    const int before = ConversionsBuilt();
    std::vector<TColourConversionPtr> seen(8);
    std::vector<std::thread> threads;
    std::atomic<int> ready{0};
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] {
            ++ready;
            while (ready < int(seen.size()))
                std::this_thread::yield();
            seen[i] = ConversionFromIcc(icc, TColourLayout::Rgb);
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(ConversionsBuilt(), before + 1);
    for (const TColourConversionPtr &c : seen) {
        ASSERT_TRUE(c);
        EXPECT_EQ(c.get(), seen[0].get());
    }
    // The same profile as a grey or CMYK picture's: of another model, none.
    EXPECT_FALSE(ConversionFromIcc(icc, TColourLayout::GreyInRgb));
    EXPECT_FALSE(ConversionFromIcc(icc, TColourLayout::Cmyk8));
}

// Profiles lcms2 must not be handed whole, or cannot read: none, no crash.
TEST(Colour, DamagedProfilesGiveNoConversion)
{
    QByteArray icc = IccFromPrimaries(SRGBPrimaries, 2.2);
    ASSERT_GT(icc.size(), 200);
    const QByteArray cases[] = {
        QByteArray(),
        icc.left(100),                            // shorter than a header
        icc.left(icc.size() / 2),                 // cut short
        QByteArray(icc).replace(36, 4, "XXXX"),   // not a profile
        QByteArray(icc).replace(128, 4, "\xff\xff\xff\xff"), // tags beyond the profile
        QByteArray(icc.size(), '\0'),
    };
    for (const QByteArray &bad : cases)
        EXPECT_FALSE(ConversionFromIcc(bad, TColourLayout::Rgb)) << bad.size();
    // A picture given a null conversion is left alone.
    QImage picture = Cube();
    ConvertPixels(nullptr, picture);
    EXPECT_EQ(picture, Cube());
}

// A profile whose red and green are swapped shows the stored red as green.
TEST(Colour, SwappedProfileSwapsRedAndGreen)
{
    const QImage red = Decoded(ColourDir() + "swapped.png");
    const QImage want(ColourDir() + "swapped.png.expected.png");
    // The cube's pure red corner (7, 0, 0) is at index 448.
    const QRgb stored = QImage(ColourDir() + "swapped.png").pixel(448 % 32, 448 / 32);
    const QRgb shown = red.pixel(448 % 32, 448 / 32);
    EXPECT_GT(qGreen(stored), 200);
    EXPECT_GT(qRed(shown), 200);
    EXPECT_LT(qGreen(shown), 60);
    EXPECT_EQ(shown, want.pixel(448 % 32, 448 / 32));
}

// The conversion runs on the picture at the size it is decoded at: a JPEG
// decoded at 1/8 comes out converted too.
TEST(Colour, ReducedDecodesAreConverted)
{
    const QImage full = Decoded(ColourDir() + "adobe.jpg");
    const QImage stored(ColourDir() + "stripped-profile.jpg");
    const QImage small = Decoded(ColourDir() + "adobe.jpg", QSize(4, 2));
    ASSERT_EQ(small.size(), QSize(4, 2));
    const QImage storedSmall = Decoded(ColourDir() + "stripped-profile.jpg", QSize(4, 2));
    EXPECT_NE(small, storedSmall);
    EXPECT_GT(DeltaE(small, storedSmall).mean, 1.0);
    EXPECT_GT(DeltaE(full, stored).mean, 1.0);
}

// What a header says without decoding: every fixture but those without a
// profile carries one (a damaged profile counts); the project's samples
// carry none.
TEST(Colour, HeadersTellPicturesWithAProfile)
{
    int tagged = 0;
    for (const QString &name : QDir(ColourDir()).entryList(QDir::Files)) {
        if (name.endsWith(QLatin1String(".expected.png")) || name.endsWith(QLatin1String(".sh"))
            || name.endsWith(QLatin1String(".c")) || name.endsWith(QLatin1String(".icc")))
            continue;
        const bool without = name.startsWith(QLatin1String("stripped-")) || name == QLatin1String("srgb-stripped.jpg");
        EXPECT_EQ(CarriesColourProfile(ColourDir() + name), !without) << name.toStdString();
        tagged += !without;
    }
    EXPECT_GE(tagged, 50);
    for (const QString &name : QDir(SamplesDir()).entryList(QDir::Files))
        EXPECT_FALSE(CarriesColourProfile(SamplesDir() + QLatin1Char('/') + name)) << name.toStdString();
    EXPECT_FALSE(CarriesColourProfile(ColourDir() + QStringLiteral("no-such-file.jpg")));
}

// The screen's profile: pictures drawn are converted into it, the same
// picture converted once; without one (or with one that cannot be used)
// they are drawn as they are.
TEST(Colour, PicturesAreDrawnInTheDisplaysProfile)
{
    const QImage cube = Cube();
    EXPECT_EQ(ToDisplay(cube).cacheKey(), cube.cacheKey());
    SetDisplayProfile(IccFromPrimaries({0.3127, 0.3290, 0.30, 0.60, 0.64, 0.33, 0.15, 0.06}, 2.2));
    ASSERT_TRUE(HasDisplayProfile());
    const QImage shown = ToDisplay(cube);
    EXPECT_EQ(ToDisplay(cube).cacheKey(), shown.cacheKey());
    const QRgb red = shown.pixel(448 % 32, 448 / 32); // the cube's red corner
    EXPECT_LT(qRed(red), 60);
    EXPECT_GT(qGreen(red), 200);
    EXPECT_EQ(cube, Cube());

    // Converted in place, as the grid's cells are on the threads that read
    // them: the same pixels, from 24 bits too.
    const TDisplayColours swapped = DisplayColours();
    EXPECT_NE(swapped.Generation(), 0u);
    QImage inPlace = cube.copy();
    swapped.Convert(inPlace);
    EXPECT_EQ(inPlace, shown);
    QImage narrow = cube.convertToFormat(QImage::Format_RGB888);
    swapped.Convert(narrow);
    EXPECT_EQ(narrow.convertToFormat(shown.format()), shown);
    // Each profile set is a generation of its own; sRGB is 0 and converts nothing.
    SetDisplayProfile(IccFromPrimaries({0.3127, 0.3290, 0.30, 0.60, 0.64, 0.33, 0.15, 0.06}, 2.2));
    EXPECT_NE(DisplayColours().Generation(), swapped.Generation());
    EXPECT_NE(DisplayColours().Generation(), 0u);

    QByteArray damaged = IccFromPrimaries(SRGBPrimaries, 2.2);
    damaged.replace(36, 4, "XXXX");
    SetDisplayProfile(damaged);
    EXPECT_FALSE(HasDisplayProfile());
    EXPECT_EQ(ToDisplay(cube).cacheKey(), cube.cacheKey());
    SetDisplayProfile(QByteArray());
    EXPECT_FALSE(HasDisplayProfile());
    EXPECT_EQ(DisplayColours().Generation(), 0u);
    QImage untouched = cube.copy();
    DisplayColours().Convert(untouched);
    EXPECT_EQ(untouched, cube);
}

} // namespace

// A picture large enough to be converted in bands on several threads comes
// out as each of its rows converted alone.
TEST(Colour, BandsConvertAsRowsAlone)
{
    const TColourConversionPtr adobe = AdobeRGBConversion(TColourLayout::Rgb);
    ASSERT_TRUE(adobe);
    QImage picture(1203, 1001, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 7 % 256, y * 5 % 256, (x + y) % 256));
    QImage rows = picture.copy();
    ConvertPixels(adobe.get(), picture);
    for (int y = 0; y < rows.height(); ++y) {
        QImage row = rows.copy(0, y, rows.width(), 1);
        ConvertPixels(adobe.get(), row);
        ASSERT_EQ(std::memcmp(row.constScanLine(0), picture.constScanLine(y), size_t(row.width()) * 4), 0) << y;
    }
    EXPECT_NE(picture, rows.copy()) << "the conversion changed nothing";
}

// A large tagged JPEG, whose rows are converted while it is decoded, comes
// out as the same file untagged, decoded, then converted at once.
TEST(Colour, LargeJpegConvertedWhileDecodedAsAtOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage drawn(1603, 1201, QImage::Format_RGB32);
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            drawn.setPixel(x, y, qRgb(x * 255 / drawn.width(), y * 255 / drawn.height(), (x ^ y) & 255));
    const QString plain = dir.filePath("plain.jpg"), tagged = dir.filePath("tagged.jpg");
    ASSERT_TRUE(drawn.save(plain, "JPEG", 90));
    QImage withProfile = drawn;
    withProfile.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    ASSERT_TRUE(withProfile.save(tagged, "JPEG", 90));

    const TColourConversionPtr adobe = ConversionFromIcc(QColorSpace(QColorSpace::AdobeRgb).iccProfile(), TColourLayout::Rgb);
    ASSERT_TRUE(adobe);
    QImage want = Decoded(plain);
    ConvertPixels(adobe.get(), want);
    const QImage got = Decoded(tagged);
    ASSERT_EQ(got.size(), want.size());
    EXPECT_EQ(got.convertToFormat(QImage::Format_RGB32), want.convertToFormat(QImage::Format_RGB32));
    EXPECT_NE(got.convertToFormat(QImage::Format_RGB32), Decoded(plain).convertToFormat(QImage::Format_RGB32));
}
