// The grid with the persistent thumbnail cache: the same cells with the cache
// cold, warm and off; entries used in place of the pictures; failures; the
// memory the grid keeps per picture.
#include "app/Pincipal.h"

#include "app/Vignettes.h"
#include "platform/graphics/ColourProfile.h"
#include "platform/graphics/DisplayProfile.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/ImageDifference.h"
#include "platform/graphics/LargeThumbnail.h"
#include "platform/graphics/PackedRows.h"
#include "platform/graphics/PngBytes.h"
#include "platform/graphics/ThumbnailCache.h"

#include "GridTestSupport.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>

#include <unistd.h>
#include <utime.h>

namespace {

// A main window whose cache lives in a folder of the test's own.
class GridCache : public ::testing::Test
{
protected:
    // The environment is set before the window is made, so that nothing the window does can reach
    // the cache folder shared by the whole run.
    void SetUp() override
    {
        // Opening a folder makes it the process's current directory, so the old one is kept for
        // TearDown.
        FSavedDirectory = QDir::currentPath();
        FSavedHome = qgetenv("XDG_CACHE_HOME");
        FSavedOff = qgetenv("VORTANE_NO_THUMBNAIL_CACHE");
        ASSERT_TRUE(Pictures.isValid());
        ASSERT_TRUE(Home.isValid());
        qputenv("XDG_CACHE_HOME", QFile::encodeName(Home.path()));
        qunsetenv("VORTANE_NO_THUMBNAIL_CACHE");
        Form = std::make_unique<TPrincipalForm>();
        Form->show();
    }

    // The window goes first, while its folders and its environment still exist. The current
    // directory then leaves the picture folder before the temporary folders are deleted with the
    // fixture.
    void TearDown() override
    {
        Form.reset();
        QDir::setCurrent(FSavedDirectory);
        qputenv("XDG_CACHE_HOME", FSavedHome);
        // A null value means that the variable was not set at all, which differs from set but
        // empty, so it is removed again and not written back.
        if (FSavedOff.isNull())
            qunsetenv("VORTANE_NO_THUMBNAIL_CACHE");
        else
            qputenv("VORTANE_NO_THUMBNAIL_CACHE", FSavedOff);
    }

    QString Path(const QString &name) const { return Pictures.path() + QLatin1Char('/') + name; }

    // Opens the folder, waits for its entries, and returns every cell as drawn.
    std::vector<QImage> Open(bool cells = true)
    {
        // The hook stays installed in the form after this method returns, so it holds its own copy
        // of the path.
        const QString folder = Pictures.path();
        Form->FolderPickerHook = [folder](const QString &, QString &out) {
            out = folder;
            return true;
        };
        Form->Image17Click();
        // The tests count the entry files as soon as Open returns, so the writing must have ended
        // by then.
        Form->WaitForThumbnailCache();
        std::vector<QImage> shown;
        // The memory test passes false, because the drawn images would weigh on the very figure it
        // measures.
        if (cells) {
            // The images keep the order of Thumbnails, so index i also finds the picture's path in
            // ThumbnailPaths.
            for (const TThumbnail *cell : Form->Thumbnails)
                shown.push_back(Form->ThumbnailGrid->CellPicture(*cell));
        }
        return shown;
    }

    // A subfolder that was never created lists as empty, so a count of 0 covers both cases.
    QStringList Entries(const char *folder) const
    {
        return QDir(Home.path() + QStringLiteral("/thumbnails/") + QLatin1String(folder)).entryList(QDir::Files);
    }

    // Finds a cell through its path, because the cell's index depends on the order of the folder's
    // entries. The slash put before the name keeps "a.png" from matching "aa.png". Returns null
    // when no path matches.
    const TThumbnail *CellOf(const QString &name) const
    {
        for (size_t i = 0; i < Form->Thumbnails.size(); ++i)
            if (Form->ThumbnailPaths->at(qsizetype(i)).endsWith(QLatin1Char('/') + name))
                return Form->Thumbnails[i];
        return nullptr;
    }

    // Both folders are declared before Form, so they are destroyed after it even if TearDown did
    // not run to its end.
    QTemporaryDir Pictures;
    QTemporaryDir Home;
    std::unique_ptr<TPrincipalForm> Form;

private:
    QString FSavedDirectory;
    QByteArray FSavedHome, FSavedOff;
};

// Sets access and modification time to a whole second. A failed assertion leaves this function but
// not the calling test.
void SetTime(const QString &path, time_t when)
{
    const utimbuf times{when, when};
    ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
}

} // namespace

// One window opens the same folder three times. The first pass writes the entries, the second
// finds them, and the third runs with the cache off and its folder deleted, so no entry can help
// it.
TEST_F(GridCache, CellsAreTheSameWithTheCacheColdWarmAndOff)
{
    // Every kind of sample, a transparent picture, a small one, a damaged one.
    for (const QString &name : QDir(SamplesDir()).entryList(QDir::Files)) {
        if (name.endsWith(QLatin1String(".sh")))
            continue;
        ASSERT_TRUE(QFile::copy(SamplesDir() + QLatin1Char('/') + name, Path(name)));
    }
    // A band from row 50 to row 149 whose opacity climbs with x and starts again at 256, between
    // two clear bands. It shows whether transparency survives the way through a cache entry.
    QImage clear(300, 200, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    for (int y = 50; y < 150; ++y)
        for (int x = 0; x < 300; ++x)
            clear.setPixelColor(x, y, QColor(200, 30, 30, x % 256));
    ASSERT_TRUE(clear.save(Path(QStringLiteral("clear.png"))));
    WritePicture(Path(QStringLiteral("small.png")), 100, 50, Qt::darkGreen);
    WriteBytes(Path(QStringLiteral("broken.jpg")), "not a picture");

    const std::vector<QImage> cold = Open();
    // Guards against a samples folder that is nearly empty, with which the comparisons below would
    // prove little.
    ASSERT_GE(cold.size(), 12u);
    // Entries for what decoded, failures for what did not (the PSP file
    // among them), nothing else in the folders.
    EXPECT_GE(Entries("large").size(), cold.size() - 2);
    // Each picture must leave exactly one entry, of one kind or the other: with 12 cells and 2
    // failures, 10 and 2.
    EXPECT_EQ(Entries("large").size() + Entries("fail/vortane-1.1").size(), cold.size());

    const std::vector<QImage> warm = Open();
    ASSERT_EQ(warm.size(), cold.size());
    for (size_t i = 0; i < cold.size(); ++i)
        EXPECT_EQ(warm[i], cold[i]) << Form->ThumbnailPaths->at(qsizetype(i)).toStdString();

    qputenv("VORTANE_NO_THUMBNAIL_CACHE", "1");
    QDir(Home.path()).removeRecursively();
    const std::vector<QImage> off = Open();
    ASSERT_EQ(off.size(), cold.size());
    for (size_t i = 0; i < cold.size(); ++i)
        EXPECT_EQ(off[i], cold[i]) << Form->ThumbnailPaths->at(qsizetype(i)).toStdString();
    // The folder was deleted before the last open, so its absence shows that the open wrote
    // nothing.
    EXPECT_FALSE(QFileInfo::exists(Home.path() + QStringLiteral("/thumbnails")));
}

TEST_F(GridCache, EntriesStandInForThePicturesUntilTheyChange)
{
    WritePicture(Path(QStringLiteral("a.png")), 1600, 1200, Qt::blue);
    ASSERT_EQ(Open().size(), 1u);
    ASSERT_EQ(Entries("large").size(), 1u);

    // Same size and time, other content: the entry is still taken for it.
    const QString keep = Path(QStringLiteral("a.png"));
    // The file is overwritten with as many zero bytes, which no decoder can read, and its old time
    // is put back. A blue cell can then come from nowhere but the entry.
    const qint64 size = QFileInfo(keep).size();
    const time_t written = QFileInfo(keep).lastModified().toSecsSinceEpoch();
    WriteBytes(keep, QByteArray(int(size), '\0'));
    SetTime(keep, written);
    std::vector<QImage> cells = Open();
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_FALSE(Form->Thumbnails[0]->Failed);
    // 79 is the middle of a cell of 159 pixels, numbered 0 to 158.
    EXPECT_EQ(PixelAt(cells[0], 79, 79), QColor(Qt::blue).rgb());

    // A new time: decoded afresh (now a damaged file), and a failure entry
    // written, which the next open uses.
    SetTime(keep, written + 10);
    Open();
    EXPECT_TRUE(Form->Thumbnails[0]->Failed);
    EXPECT_EQ(Entries("fail/vortane-1.1").size(), 1u);
    Open();
    EXPECT_TRUE(Form->Thumbnails[0]->Failed);

    // Mended: the failure no longer counts.
    WritePicture(keep, 30, 30, Qt::yellow);
    SetTime(keep, written + 20);
    cells = Open();
    EXPECT_FALSE(Form->Thumbnails[0]->Failed);
    EXPECT_EQ(PixelAt(cells[0], 79, 79), QColor(Qt::yellow).rgb());
}

// A photo-like JPEG (a gradient under fine grain) large enough for its
// cell's decode at 1/8 to give the entry its 256 pixels.
void WritePhoto(const QString &path, int width, int height)
{
    QImage photo(width, height, QImage::Format_RGB32);
    quint32 noise = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            const int grain = int((noise >> 16) % 41) - 20;
            photo.setPixel(x, y, qRgb(qBound(0, x * 255 / width + grain, 255), qBound(0, y * 255 / height + grain, 255),
                                      qBound(0, 128 + grain, 255)));
        }
    ASSERT_TRUE(photo.save(path, "JPG", 90));
}

// Whether the entry's picture can come from the open's decode or not (a
// picture decoded whole, a large JPEG at 1/8, one with an alpha channel, one
// with a colour profile, a small JPEG decoded again), it is the picture the
// file gives when decoded for its entry alone: the same where both decode
// at the same scale. On a screen of ratio 2 the cells of the large JPEG
// decode it at 1/4, the entry alone at 1/8: the two then differ by their
// resampling, here by at most 4 levels at 50 dB.
TEST_F(GridCache, EntriesAreThePicturesDecodedForThemAlone)
{
    for (const char *name : {"paysage.jpg", "mosaique.bmp", "disques.png", "coucher.tga"})
        ASSERT_TRUE(QFile::copy(SamplesDir() + QLatin1Char('/') + QLatin1String(name), Path(QLatin1String(name))));
    ASSERT_TRUE(QFile::copy(FixturesDir() + QStringLiteral("/graphics/colour/adobe.jpg"), Path(QStringLiteral("adobe.jpg"))));
    WritePhoto(Path(QStringLiteral("photo.jpg")), 2400, 1800);
    Open(false);

    const TThumbnailCache cache = TThumbnailCache::FromEnvironment();
    for (const QString &name : QDir(Pictures.path()).entryList(QDir::Files)) {
        const TThumbnailSource source = cache.Source(QFileInfo(Path(name)).canonicalFilePath());
        const TThumbnailEntry entry = cache.Lookup(source, true);
        ASSERT_EQ(entry.Kind, TThumbnailEntry::ekHit) << name.toStdString();
        TPicture alone;
        alone.LoadFromFile(Path(name), QSize(LargeThumbnailSize, LargeThumbnailSize));
        const QSize full(alone.Width(), alone.Height());
        const QImage expected = LargeThumbnailOf(alone.Graphic()->Image(), full);
        ASSERT_FALSE(expected.isNull()) << name.toStdString();
        EXPECT_EQ(entry.ImageSize, full) << name.toStdString();
        ASSERT_EQ(entry.Thumbnail.size(), LargeThumbnailSizeOf(full)) << name.toStdString();
        const TImageDifference d = ImageDifference(entry.Thumbnail, expected);
        EXPECT_LE(d.MaxChannel, Form->devicePixelRatioF() > 1 ? 12 : 0) << name.toStdString() << ": PSNR " << d.Psnr;
        EXPECT_GE(d.Psnr, 44.0) << name.toStdString();
        EXPECT_EQ(entry.Thumbnail.hasAlphaChannel(), expected.hasAlphaChannel()) << name.toStdString();
        if (expected.hasAlphaChannel()) {
            EXPECT_EQ(entry.Thumbnail.convertToFormat(QImage::Format_Alpha8),
                      expected.convertToFormat(QImage::Format_Alpha8))
                << name.toStdString();
        }
    }
}

// An entry carries the cell's own picture beside the standard's: compressed,
// it takes some 0.4 times the room of a standard entry more (four times
// that on a screen of ratio 2, where the cell has four times the pixels),
// and kept as it is, twice that.
TEST_F(GridCache, AnEntryTakesLittleMoreRoomThanAStandardOne)
{
    WritePhoto(Path(QStringLiteral("photo.jpg")), 2400, 1800);
    ASSERT_TRUE(QFile::copy(SamplesDir() + QStringLiteral("/paysage.jpg"), Path(QStringLiteral("paysage.jpg"))));
    Open(false);
    const TThumbnailCache cache = TThumbnailCache::FromEnvironment();
    for (const char *name : {"photo.jpg", "paysage.jpg"}) {
        const TThumbnailSource source = cache.Source(QFileInfo(Path(QLatin1String(name))).canonicalFilePath());
        const QString path = cache.EntryPath(source.Uri);
        const QImage picture(path);
        ASSERT_FALSE(picture.isNull()) << name;
        std::vector<TPngText> texts;
        for (const char *key :
             {"Thumb::URI", "Thumb::MTime", "Thumb::Size", "Thumb::Image::Width", "Thumb::Image::Height"}) {
            ASSERT_FALSE(picture.text(QLatin1String(key)).isEmpty()) << name << " " << key;
            texts.push_back({key, picture.text(QLatin1String(key)).toUtf8()});
        }
        const double standard = double(EncodePng(picture, texts).size());
        const double ratio = Form->devicePixelRatioF();
        EXPECT_LT(double(QFileInfo(path).size()), (1 + 0.6 * ratio * ratio) * standard) << name;
    }
}

TEST_F(GridCache, ThumbnailsOfOtherProgramsAreUsedOnTheFirstOpen)
{
    WritePicture(Path(QStringLiteral("b.png")), 1600, 1200, Qt::red);
    const TThumbnailCache cache = TThumbnailCache::FromEnvironment();
    // Symbolic links are resolved before the URI is made, so a temporary folder reached through a
    // link still gives the picture one fixed name.
    const TThumbnailSource source = cache.Source(QFileInfo(Path(QStringLiteral("b.png"))).canonicalFilePath());
    ASSERT_TRUE(source.Valid);
    // Nothing has been opened yet, so the entry folder does not exist and saving into it would
    // fail.
    ASSERT_TRUE(QDir().mkpath(cache.Root() + QStringLiteral("/large")));
    // The entry is green and the picture red, so the colour of the cell tells which of them was
    // used. 256 x 192 keeps the 4:3 shape of 1600 x 1200.
    QImage theirs(256, 192, QImage::Format_RGB32);
    theirs.fill(Qt::green);
    // The URI and the modification time tie the entry to the picture; the width and height below
    // give the picture's size without decoding it.
    theirs.setText(QStringLiteral("Thumb::URI"), QString::fromLatin1(source.Uri));
    theirs.setText(QStringLiteral("Thumb::MTime"), QString::number(source.MTime));
    theirs.setText(QStringLiteral("Thumb::Image::Width"), QStringLiteral("1600"));
    theirs.setText(QStringLiteral("Thumb::Image::Height"), QStringLiteral("1200"));
    ASSERT_TRUE(theirs.save(cache.EntryPath(source.Uri), "PNG"));

    const std::vector<QImage> cells = Open();
    ASSERT_EQ(cells.size(), 1u);
    // Their picture, in the place the picture's own size gives: 157 x 117 at (1, 21).
    const TThumbnail *cell = CellOf(QStringLiteral("b.png"));
    ASSERT_NE(cell, nullptr);
    // 157 x 3 / 4 is 117.75, cut to 117, and (159 - 117) / 2 gives the top of 21.
    EXPECT_EQ(QRect(cell->PictureX, cell->PictureY, cell->PictureWidth, cell->PictureHeight), QRect(1, 21, 157, 117));
    EXPECT_EQ(PixelAt(cells[0], 1, 21), QColor(Qt::green).rgb());
    // The last pixel of the rectangle: 1 + 157 - 1 and 21 + 117 - 1.
    EXPECT_EQ(PixelAt(cells[0], 157, 137), QColor(Qt::green).rgb());
    EXPECT_NE(PixelAt(cells[0], 1, 20), QColor(Qt::green).rgb());
}

// Entries written before pictures were shown in their own colours: served
// for a picture without a colour profile, rewritten for one with a profile.
TEST_F(GridCache, OldEntriesOfPicturesWithAProfileAreNotServed)
{
    const QString colour = FixturesDir() + QStringLiteral("/graphics/colour/");
    ASSERT_TRUE(QFile::copy(colour + QStringLiteral("adobe.jpg"), Path(QStringLiteral("tagged.jpg"))));
    ASSERT_TRUE(QFile::copy(colour + QStringLiteral("stripped-profile.jpg"), Path(QStringLiteral("untagged.jpg"))));
    ASSERT_TRUE(QFile::copy(colour + QStringLiteral("adobe.png"), Path(QStringLiteral("tagged.png"))));
    const std::vector<QImage> fresh = Open();
    ASSERT_EQ(fresh.size(), 3u);

    // Each entry made into an earlier build's: its cell magenta, its chunk
    // of the earlier version.
    const TThumbnailCache cache = TThumbnailCache::FromEnvironment();
    for (const char *name : {"tagged.jpg", "untagged.jpg", "tagged.png"}) {
        const TThumbnailSource source = cache.Source(QFileInfo(Path(QLatin1String(name))).canonicalFilePath());
        const TThumbnailEntry entry = cache.Lookup(source, true);
        ASSERT_EQ(entry.Kind, TThumbnailEntry::ekHit) << name;
        ASSERT_TRUE(entry.Private.startsWith("VCL5")) << name;
        // The same header, then the rows as they are.
        constexpr int header = 21;
        QByteArray old = entry.Private.left(header);
        old[3] = '2';
        const auto number = [&](int at) {
            return qFromBigEndian<qint32>(reinterpret_cast<const uchar *>(old.constData()) + at);
        };
        for (int i = 0; i < number(8) * number(12); ++i) // the cell's device width and height
            old.append("\xff\x00\xff", 3);
        ASSERT_TRUE(cache.Store(source, entry.Thumbnail, entry.ImageSize, old));
    }

    const std::vector<QImage> cells = Open();
    ASSERT_EQ(cells.size(), 3u);
    const auto shown = [&](const char *name) {
        const TThumbnail *cell = CellOf(QLatin1String(name));
        return cell ? PixelAt(Form->ThumbnailGrid->CellPicture(*cell), cell->PictureX + 1, cell->PictureY + 1) : 0u;
    };
    EXPECT_EQ(shown("untagged.jpg"), qRgb(255, 0, 255));
    EXPECT_NE(shown("tagged.jpg"), qRgb(255, 0, 255));
    EXPECT_NE(shown("tagged.png"), qRgb(255, 0, 255));
    // The tagged pictures' entries are of this build again.
    for (const char *name : {"tagged.jpg", "tagged.png"}) {
        const TThumbnailSource source = cache.Source(QFileInfo(Path(QLatin1String(name))).canonicalFilePath());
        EXPECT_TRUE(cache.Lookup(source, false).Private.startsWith("VCL5")) << name;
    }
}

// The cells of entries an earlier build wrote (the cell's picture as a PNG,
// or its rows as they are) are shown as the entries of this one; a cell
// whose chunk is damaged is decoded again from its picture.
TEST_F(GridCache, CellsOfEarlierOrDamagedEntriesAreShownAsFreshOnes)
{
    WritePhoto(Path(QStringLiteral("photo.jpg")), 2400, 1800);
    ASSERT_TRUE(QFile::copy(SamplesDir() + QStringLiteral("/paysage.jpg"), Path(QStringLiteral("paysage.jpg"))));
    const std::vector<QImage> fresh = Open();
    ASSERT_EQ(fresh.size(), 2u);
    const TThumbnailCache cache = TThumbnailCache::FromEnvironment();
    struct TKept
    {
        TThumbnailSource Source;
        TThumbnailEntry Entry;
        QImage Cell; // the chunk's picture
    };
    std::vector<TKept> kept;
    constexpr int header = 21;
    for (const char *name : {"photo.jpg", "paysage.jpg"}) {
        TKept k;
        k.Source = cache.Source(QFileInfo(Path(QLatin1String(name))).canonicalFilePath());
        k.Entry = cache.Lookup(k.Source, true);
        ASSERT_TRUE(k.Entry.Private.startsWith("VCL5")) << name;
        const auto number = [&](int at) {
            return qFromBigEndian<qint32>(reinterpret_cast<const uchar *>(k.Entry.Private.constData()) + at);
        };
        k.Cell = UnpackRows(k.Entry.Private.constData() + header, k.Entry.Private.size() - header,
                            QSize(number(8), number(12)));
        ASSERT_FALSE(k.Cell.isNull()) << name;
        kept.push_back(k);
    }
    const auto rows = [](const QImage &cell) {
        QByteArray out;
        for (int y = 0; y < cell.height(); ++y)
            out.append(reinterpret_cast<const char *>(cell.constScanLine(y)), qsizetype(cell.width()) * 3);
        return out;
    };
    struct TForm
    {
        const char *What;
        char Version;
        std::function<QByteArray(const TKept &)> Body;
    };
    const TForm forms[] = {
        {"a PNG", '4', [](const TKept &k) { return EncodePng(k.Cell); }},
        {"rows", '3', [&](const TKept &k) { return rows(k.Cell); }},
        {"cut short", '5', [](const TKept &k) { return k.Entry.Private.mid(header).chopped(40); }},
        {"garbage", '5', [](const TKept &k) { return QByteArray(k.Entry.Private.size() - header, '\x5a'); }},
    };
    for (const TForm &form : forms) {
        for (const TKept &k : kept) {
            QByteArray chunk = k.Entry.Private.left(header);
            chunk[3] = form.Version;
            ASSERT_TRUE(cache.Store(k.Source, k.Entry.Thumbnail, k.Entry.ImageSize, chunk + form.Body(k)));
        }
        const std::vector<QImage> cells = Open();
        ASSERT_EQ(cells.size(), fresh.size());
        for (size_t i = 0; i < cells.size(); ++i)
            EXPECT_EQ(cells[i], fresh[i]) << form.What << ": " << Form->ThumbnailPaths->at(qsizetype(i)).toStdString();
    }
}

// On a screen with a colour profile, the cells are shown in its colours;
// the cells kept and the cache's entries stay sRGB.
TEST_F(GridCache, CellsAreShownInTheDisplaysProfileAndKeptInSRGB)
{
    WritePicture(Path(QStringLiteral("red.png")), 300, 200, Qt::red);
    // Red and green swapped: sRGB's red is the screen's green.
    SetDisplayProfile(GraphicsDetail::IccFromPrimaries({0.3127, 0.3290, 0.30, 0.60, 0.64, 0.33, 0.15, 0.06}, 2.2));
    struct Reset
    {
        ~Reset() { SetDisplayProfile(QByteArray()); }
    } reset;
    const std::vector<QImage> cells = Open();
    ASSERT_EQ(cells.size(), 1u);
    const TThumbnail *cell = CellOf(QStringLiteral("red.png"));
    ASSERT_NE(cell, nullptr);
    const QPoint inside(cell->PictureX + cell->PictureWidth / 2, cell->PictureY + cell->PictureHeight / 2);
    EXPECT_EQ(PixelAt(cells[0], inside.x(), inside.y()), QColor(Qt::red).rgb());
    const QImage shown = Form->ThumbnailGrid->grab().toImage();
    const QColor onScreen = LogicalPixel(shown, cell->Left + inside.x(), cell->Top + inside.y());
    EXPECT_LT(onScreen.red(), 60);
    EXPECT_GT(onScreen.green(), 200);

    // The screen back to sRGB: the cells already drawn are drawn again in
    // its colours.
    SetDisplayProfile(QByteArray());
    const QImage redrawn = Form->ThumbnailGrid->grab().toImage();
    EXPECT_EQ(LogicalPixel(redrawn, cell->Left + inside.x(), cell->Top + inside.y()), QColor(Qt::red));

    // The entry written holds the sRGB cell: the reopen from it shows red.
    const std::vector<QImage> again = Open();
    ASSERT_EQ(again.size(), 1u);
    cell = CellOf(QStringLiteral("red.png")); // the open made the cells anew
    ASSERT_NE(cell, nullptr);
    const QImage plain = Form->ThumbnailGrid->grab().toImage();
    EXPECT_EQ(LogicalPixel(plain, cell->Left + inside.x(), cell->Top + inside.y()), QColor(Qt::red));
}

TEST_F(GridCache, ANameThatIsNotUtf8GetsTheEntryOfItsOwnBytes)
{
    WritePicture(Pictures.path() + QStringLiteral("/tmp.png"), 300, 200, Qt::blue);
    RenameToBytes(Pictures.path() + QStringLiteral("/tmp.png"), "\xe9t\xe9.png");

    std::vector<QImage> cells = Open();
    ASSERT_EQ(cells.size(), 1u);
    ASSERT_EQ(Entries("large").size(), 1u);
    const QImage entry(Home.path() + QStringLiteral("/thumbnails/large/") + Entries("large").at(0));
    // The byte E9 is escaped as it stands. Had the name been turned into UTF-8 first, the same
    // letter would read %C3%A9.
    EXPECT_TRUE(entry.text(QStringLiteral("Thumb::URI")).endsWith(QLatin1String("/%E9t%E9.png")))
        << entry.text(QStringLiteral("Thumb::URI")).toStdString();
    const std::vector<QImage> again = Open();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0], cells[0]);
    EXPECT_EQ(PixelAt(again[0], 79, 79), QColor(Qt::blue).rgb());
}

TEST_F(GridCache, PicturesInsideTheCacheFolderAreShownButNeverCached)
{
    const QString large = Home.path() + QStringLiteral("/thumbnails/large");
    ASSERT_TRUE(QDir().mkpath(large));
    // The name has 32 hexadecimal digits, the form that cache entries have, so the picture cannot
    // be told from an entry by its name.
    WritePicture(large + QStringLiteral("/0123456789abcdef0123456789abcdef.png"), 256, 192, Qt::blue);
    // The fixture's Open would answer with the Pictures folder, so this test installs its own
    // hook.
    Form->FolderPickerHook = [large](const QString &, QString &out) {
        out = large;
        return true;
    };
    Form->Image17Click();
    Form->WaitForThumbnailCache();
    ASSERT_EQ(Form->Thumbnails.size(), 1u);
    EXPECT_EQ(PixelAt(Form->ThumbnailGrid->CellPicture(*Form->Thumbnails[0]), 79, 79), QColor(Qt::blue).rgb());
    EXPECT_EQ(Entries("large").size(), 1u); // only the picture itself
}

TEST_F(GridCache, AnUnusableCacheFolderChangesNothing)
{
    WritePicture(Path(QStringLiteral("a.png")), 300, 200, Qt::blue);
    const std::vector<QImage> usual = Open();
    // A file where the cache folder would be: nothing can be read or written.
    const QString blocked = Home.path() + QStringLiteral("/blocked");
    WriteBytes(blocked, "x");
    // A path below a regular file cannot be created by anyone, the super-user included, which a
    // folder with its permissions removed would not ensure.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(blocked));
    const std::vector<QImage> cells = Open();
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0], usual[0]);
}

TEST_F(GridCache, TheGridHoldsLittleMemoryPerPicture)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's own memory hides the grid's";
#else
    // Six hundred 4:3 cells. Kept as whole images in memory, they would take
    // some 55 KB each; the bound only catches a regression of that order.
    WritePicture(Path(QStringLiteral("p0.png")), 640, 480, Qt::darkCyan);
    for (int i = 1; i < 600; ++i)
        ASSERT_TRUE(QFile::copy(Path(QStringLiteral("p0.png")), Path(QStringLiteral("p%1.png").arg(i))));
    // With the cache off, no entries are read or written while the memory is measured.
    qputenv("VORTANE_NO_THUMBNAIL_CACHE", "1");
    // The second number of statm is the resident set in pages, so it is multiplied by the page
    // size to give bytes.
    const auto resident = [] {
        long pages = 0, kept = 0;
        FILE *f = std::fopen("/proc/self/statm", "r");
        if (f) {
            if (std::fscanf(f, "%ld %ld", &pages, &kept) != 2)
                kept = 0;
            std::fclose(f);
        }
        return double(kept) * double(sysconf(_SC_PAGESIZE));
    };
    Open(false); // the threads and the libraries' first use
    // Closing the folder drops the cells of the first open, so the starting figure holds the
    // warmed-up program without a grid.
    Form->Image3Click();
    const double before = resident();
    Open(false);
    ASSERT_EQ(Form->Thumbnails.size(), 600u);
    // The growth is shared over the 600 cells, so the bound below allows 30,000 KB in all.
    const double perPicture = (resident() - before) / 600.0;
    EXPECT_LT(perPicture, 50.0 * 1024) << perPicture / 1024 << " KB per picture";
#endif
}
