// The persistent thumbnail cache: where entries go, when they count, and how
// it behaves when its folder cannot be used.
#include "platform/graphics/ThumbnailCache.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace {

// The result is a temporary, so callers take constData() inside the same expression as the system
// call; a pointer kept past that expression would dangle.
QByteArray Bytes(const QString &path)
{
    return QFile::encodeName(path);
}

// Sets access and modification time alike, in whole seconds. A failed ASSERT leaves only this
// helper, so a test body that calls it goes on.
void SetMTime(const QString &path, time_t when)
{
    const utimbuf times{when, when};
    ASSERT_EQ(::utime(Bytes(path).constData(), &times), 0);
}

// Permission bits with set-id and sticky bits included, so a comparison with 0600 is exact. A path
// that cannot be examined gives -1, which equals no mode, and so a missing file fails the check
// too.
int Mode(const QString &path)
{
    struct stat info;
    return ::stat(Bytes(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// RGB32 has no transparency, so pixel() gives an opaque value that can be compared directly with
// QColor::rgb().
QImage Solid(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

TEST(ThumbnailCacheNames, UriAndEntryNameFollowTheStandard)
{
    // The standard's own example.
    const QByteArray uri = TThumbnailCache::FileUri("/home/jens/photos/me.png");
    EXPECT_EQ(uri, QByteArray("file:///home/jens/photos/me.png"));
    const TThumbnailCache cache(QStringLiteral("/c/thumbnails"));
    // The name is the MD5 of the URI in hexadecimal. Thumbnail and failure entry share it and
    // differ only in their folder, so both can be found from the URI alone.
    EXPECT_EQ(cache.EntryPath(uri), QStringLiteral("/c/thumbnails/large/c6ee772d9e49320e97ec29a7eb5b1697.png"));
    EXPECT_EQ(cache.FailurePath(uri),
              QStringLiteral("/c/thumbnails/fail/vortane-1.1/c6ee772d9e49320e97ec29a7eb5b1697.png"));

    // Every byte outside the path's plain set is escaped, also those of a
    // name that is not UTF-8.
    EXPECT_EQ(TThumbnailCache::FileUri("/a b/100%#?;[x]/\xc3\xa9t\xe9.jpg"),
              QByteArray("file:///a%20b/100%25%23%3F%3B%5Bx%5D/%C3%A9t%E9.jpg"));
    // These characters must stay as they are: escaping one of them would change the URI, hence its
    // MD5, and entries written by other programs would no longer be found.
    EXPECT_EQ(TThumbnailCache::FileUri("/!$&'()*+,-.:=@_~"), QByteArray("file:///!$&'()*+,-.:=@_~"));
}

TEST(ThumbnailCacheNames, EnvironmentChoosesTheFolderOrTurnsTheCacheOff)
{
    const QByteArray savedHome = qgetenv("XDG_CACHE_HOME");
    const QByteArray savedOff = qgetenv("VORTANE_NO_THUMBNAIL_CACHE");
    struct Case {
        const char *home;
        const char *off; // nullptr: unset
        QString root;    // empty: off
    };
    // Expected when XDG_CACHE_HOME is empty or relative; only an absolute value is used.
    const QString fallback = QDir::homePath() + QStringLiteral("/.cache/thumbnails");
    const Case cases[] = {
        {"/x/cache", nullptr, QStringLiteral("/x/cache/thumbnails")},
        {"/x/cache", "0", QStringLiteral("/x/cache/thumbnails")},
        {"/x/cache", "", QStringLiteral("/x/cache/thumbnails")},
        {"/x/cache", "1", QString()},
        {"/x/cache", "yes", QString()},
        {"relative/cache", nullptr, fallback},
        {"", nullptr, fallback},
    };
    for (const Case &c : cases) {
        qputenv("XDG_CACHE_HOME", c.home);
        // Each row sets or clears the switch itself, because the environment outlasts the round:
        // without the unset, the "yes" of the fifth row would still hold in the sixth.
        if (c.off)
            qputenv("VORTANE_NO_THUMBNAIL_CACHE", c.off);
        else
            qunsetenv("VORTANE_NO_THUMBNAIL_CACHE");
        const TThumbnailCache cache = TThumbnailCache::FromEnvironment();
        EXPECT_EQ(cache.Root(), c.root) << c.home << " " << (c.off ? c.off : "(unset)");
        // An empty root and a cache that is off must be the same state.
        EXPECT_EQ(cache.Enabled(), !c.root.isEmpty());
    }
    qputenv("XDG_CACHE_HOME", savedHome);
    // A null array means the variable was unset, while an empty one means it was set to nothing;
    // the two are put back differently.
    if (savedOff.isNull())
        qunsetenv("VORTANE_NO_THUMBNAIL_CACHE");
    else
        qputenv("VORTANE_NO_THUMBNAIL_CACHE", savedOff);
}

// A picture of known size and time beside a cache root that does not exist yet. Each test gets a
// fresh fixture with its own temporary folder, so no entry passes from one test to another.
class ThumbnailCacheRules : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Root = Dir.path() + QStringLiteral("/cache/thumbnails");
        // The space in the name makes the URI differ from the plain path, so escaping is exercised
        // as well.
        Picture = Dir.path() + QStringLiteral("/pictures/photo one.jpg");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(Picture).path()));
        WriteBytes(Picture, QByteArray(5000, 'p'));
        // Must follow the write, which sets the modification time to now.
        SetMTime(Picture, 1600000000);
    }

    // Removes the whole tree when the fixture is destroyed, which needs folders that can still be
    // listed and written.
    QTemporaryDir Dir;
    QString Root;
    QString Picture;
};

// Each row stores a good entry, lets its function disturb the file or the cache, then looks the
// picture up again. The undisturbed first row shows that the misses of the others come from what
// they changed.
TEST_F(ThumbnailCacheRules, EntriesCountOnlyWhileTheyMatchTheFile)
{
    struct Case {
        const char *name;
        // Changes the file or the entry after the entry was written.
        std::function<void(const TThumbnailCache &, const QString &picture)> after;
        TThumbnailEntry::TKind expected;
    };
    const Case cases[] = {
        {"hit", [](const TThumbnailCache &, const QString &) {}, TThumbnailEntry::ekHit},
        {"stale time", [](const TThumbnailCache &, const QString &p) { SetMTime(p, 1600000001); },
         TThumbnailEntry::ekMiss},
        {"stale size",
         [](const TThumbnailCache &, const QString &p) {
             // One byte more, then the old time again, so that the size alone gives the change
             // away: 5001 against the stored 5000.
             WriteBytes(p, QByteArray(5001, 'p'));
             SetMTime(p, 1600000000);
         },
         TThumbnailEntry::ekMiss},
        {"entry of another file under this name",
         [](const TThumbnailCache &cache, const QString &p) {
             // The entry has the right name and the right time but names another file, as would
             // happen if two URIs had the same MD5.
             const TThumbnailSource source = cache.Source(p);
             QImage other = Solid(256, 192, Qt::green);
             other.setText(QStringLiteral("Thumb::URI"), QStringLiteral("file:///elsewhere/other.jpg"));
             other.setText(QStringLiteral("Thumb::MTime"), QStringLiteral("1600000000"));
             ASSERT_TRUE(other.save(cache.EntryPath(source.Uri), "PNG"));
         },
         TThumbnailEntry::ekMiss},
        {"damaged entry",
         [](const TThumbnailCache &cache, const QString &p) {
             // The eight signature bytes are right and only what follows is not, so looking at the
             // signature would not be enough. The length of 17 counts the literal's closing zero.
             WriteBytes(cache.EntryPath(cache.Source(p).Uri), QByteArray("\x89PNG\r\n\x1a\n garbage", 17));
         },
         TThumbnailEntry::ekMiss},
        {"failure entry of the unchanged file",
         [](const TThumbnailCache &cache, const QString &p) {
             const TThumbnailSource source = cache.Source(p);
             // The thumbnail stored by the loop has to go first, so that only the failure entry is
             // left to answer the lookup.
             QFile::remove(cache.EntryPath(source.Uri));
             ASSERT_TRUE(cache.StoreFailure(source));
         },
         TThumbnailEntry::ekFailed},
        {"failure entry of a file changed since",
         [](const TThumbnailCache &cache, const QString &p) {
             const TThumbnailSource source = cache.Source(p);
             QFile::remove(cache.EntryPath(source.Uri));
             ASSERT_TRUE(cache.StoreFailure(source));
             // The failure was recorded for time 1600000000. With the file now five seconds newer
             // the answer is a miss, not a failure, so the picture can be tried again.
             SetMTime(p, 1600000005);
         },
         TThumbnailEntry::ekMiss},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier rows leave entries, a changed size or a changed time behind; cache and picture
        // both go back to the start before the next row.
        QDir(Dir.path() + QStringLiteral("/cache")).removeRecursively();
        WriteBytes(Picture, QByteArray(5000, 'p'));
        SetMTime(Picture, 1600000000);
        const TThumbnailCache cache(Root);
        const TThumbnailSource source = cache.Source(Picture);
        ASSERT_TRUE(source.Valid);
        EXPECT_EQ(source.MTime, 1600000000);
        EXPECT_EQ(source.Size, 5000);
        // 1000 x 256 / 1500 is 170.67, hence a thumbnail 171 high. The size passed beside it is
        // that of the full picture.
        ASSERT_TRUE(cache.Store(source, Solid(256, 171, Qt::blue), QSize(1500, 1000), QByteArray("own bytes")));

        c.after(cache, Picture);

        // The source is taken anew because it carries the file's size and time; the one from
        // before the change would still match the old entry.
        const TThumbnailEntry entry = cache.Lookup(cache.Source(Picture), true);
        EXPECT_EQ(entry.Kind, c.expected);
        if (entry.Kind == TThumbnailEntry::ekHit) {
            EXPECT_EQ(entry.ImageSize, QSize(1500, 1000));
            EXPECT_EQ(entry.Private, QByteArray("own bytes"));
            EXPECT_EQ(entry.Thumbnail.size(), QSize(256, 171));
            EXPECT_EQ(entry.Thumbnail.pixel(100, 100), QColor(Qt::blue).rgb());
        }
    }
}

TEST_F(ThumbnailCacheRules, EntriesAreStandardPngsWrittenPrivately)
{
    const TThumbnailCache cache(Root);
    const TThumbnailSource source = cache.Source(Picture);
    QImage thumbnail(200, 100, QImage::Format_ARGB32);
    // Half transparent, in a format that is not premultiplied, so the colour should come back from
    // the PNG exactly.
    thumbnail.fill(QColor(10, 200, 30, 128));
    ASSERT_TRUE(cache.Store(source, thumbnail, QSize(400, 200), QByteArray("x")));

    // What any other program reads.
    const QString path = cache.EntryPath(source.Uri);
    // Read with Qt's reader and not with Lookup, so the file itself is checked and not just that
    // the cache understands its own output.
    QImageReader reader(path);
    const QImage read = reader.read();
    ASSERT_FALSE(read.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(read.size(), QSize(200, 100));
    EXPECT_EQ(read.pixelColor(5, 5), QColor(10, 200, 30, 128));
    EXPECT_EQ(read.text(QStringLiteral("Thumb::URI")),
              QStringLiteral("file://") + Dir.path() + QStringLiteral("/pictures/photo%20one.jpg"));
    EXPECT_EQ(read.text(QStringLiteral("Thumb::MTime")), QStringLiteral("1600000000"));
    EXPECT_EQ(read.text(QStringLiteral("Thumb::Size")), QStringLiteral("5000"));
    // The sides of the full picture, 400 x 200, not those of the 200 x 100 thumbnail.
    EXPECT_EQ(read.text(QStringLiteral("Thumb::Image::Width")), QStringLiteral("400"));
    EXPECT_EQ(read.text(QStringLiteral("Thumb::Image::Height")), QStringLiteral("200"));

    EXPECT_EQ(Mode(path), 0600);
    // SetUp made none of these, so all three folders come from Store and their modes are its
    // doing.
    for (const QString &folder : {Dir.path() + QStringLiteral("/cache"), Root, Root + QStringLiteral("/large")})
        EXPECT_EQ(Mode(folder), 0700) << folder.toStdString();
    ASSERT_TRUE(cache.StoreFailure(source));
    EXPECT_EQ(Mode(cache.FailurePath(source.Uri)), 0600);
    EXPECT_EQ(Mode(Root + QStringLiteral("/fail/vortane-1.1")), 0700);
    // Nothing is left under a temporary name.
    EXPECT_EQ(QDir(Root + QStringLiteral("/large")).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
}

TEST_F(ThumbnailCacheRules, AnotherProgramsEntryIsUsed)
{
    // As a desktop thumbnailer writes it: no size, no private chunk, texts
    // before the picture (Qt writes them there).
    const TThumbnailCache cache(Root);
    const TThumbnailSource source = cache.Source(Picture);
    // Nothing has been stored yet, and saving an image does not create its folder.
    ASSERT_TRUE(QDir().mkpath(Root + QStringLiteral("/large")));
    QImage theirs = Solid(256, 192, Qt::red);
    // Latin-1 loses nothing here, since bytes outside ASCII are escaped in the URI.
    theirs.setText(QStringLiteral("Thumb::URI"), QString::fromLatin1(source.Uri));
    theirs.setText(QStringLiteral("Thumb::MTime"), QStringLiteral("1600000000"));
    theirs.setText(QStringLiteral("Thumb::Image::Width"), QStringLiteral("4000"));
    theirs.setText(QStringLiteral("Thumb::Image::Height"), QStringLiteral("3000"));
    ASSERT_TRUE(theirs.save(cache.EntryPath(source.Uri), "PNG"));

    const TThumbnailEntry entry = cache.Lookup(source, false);
    EXPECT_EQ(entry.Kind, TThumbnailEntry::ekHit);
    // Comes from the two texts, not from the 256 x 192 pixels of the entry.
    EXPECT_EQ(entry.ImageSize, QSize(4000, 3000));
    EXPECT_TRUE(entry.Private.isEmpty());
    // Without a chunk of ours the picture is needed, so it is decoded.
    ASSERT_EQ(entry.Thumbnail.size(), QSize(256, 192));
    EXPECT_EQ(entry.Thumbnail.pixel(10, 10), QColor(Qt::red).rgb());
}

TEST_F(ThumbnailCacheRules, FolderThatCannotBeUsedIsNoCache)
{
    struct Case {
        const char *name;
        // Called inside the loop, after the super-user check, so a skipped row leaves no folder
        // behind.
        std::function<QString()> makeRoot;
        bool needsUser; // permissions do not stop the super-user
    };
    const Case cases[] = {
        {"a file where the folder should be",
         [this] {
             // A path that runs through a plain file cannot be created, whoever runs the test.
             WriteBytes(Dir.path() + QStringLiteral("/plain"), "x");
             return Dir.path() + QStringLiteral("/plain/thumbnails");
         },
         false},
        {"on a file system that takes no folders", [] { return QStringLiteral("/proc/vortane/thumbnails"); }, false},
        {"read-only folder",
         [this] {
             // Mode 0500 still lets the folder be listed and searched but takes no new files; mode
             // 0 in the next row forbids searching too.
             const QString root = Dir.path() + QStringLiteral("/readonly");
             QDir().mkpath(root + QStringLiteral("/large"));
             ::chmod(Bytes(root + QStringLiteral("/large")).constData(), 0500);
             return root;
         },
         true},
        {"unreadable folder",
         [this] {
             const QString root = Dir.path() + QStringLiteral("/unreadable");
             QDir().mkpath(root + QStringLiteral("/large"));
             ::chmod(Bytes(root + QStringLiteral("/large")).constData(), 0);
             return root;
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsUser && ::geteuid() == 0)
            continue;
        const TThumbnailCache cache(c.makeRoot());
        const TThumbnailSource source = cache.Source(Picture);
        ASSERT_TRUE(source.Valid);
        EXPECT_FALSE(cache.Store(source, Solid(10, 10, Qt::red), QSize(10, 10)));
        EXPECT_FALSE(cache.StoreFailure(source));
        // An unusable folder must read as a miss: a failure would say that the picture itself
        // cannot be decoded.
        EXPECT_EQ(cache.Lookup(source, true).Kind, TThumbnailEntry::ekMiss);
    }
    // Gives the permissions back so that the temporary folder can be removed. If the rows were
    // skipped the folders do not exist, and the ignored chmod does nothing.
    for (const char *name : {"/readonly/large", "/unreadable/large"})
        ::chmod(Bytes(Dir.path() + QLatin1String(name)).constData(), 0700);
}

TEST_F(ThumbnailCacheRules, FilesInsideTheCacheFolderAreNeverThumbnailed)
{
    const TThumbnailCache cache(Root);
    ASSERT_TRUE(QDir().mkpath(Root + QStringLiteral("/large")));
    const QString inside = Root + QStringLiteral("/large/0123.png");
    WriteBytes(inside, "x");
    EXPECT_FALSE(cache.Source(inside).Valid);
    // Also when reached through a link to the cache folder.
    const QString link = Dir.path() + QStringLiteral("/link");
    ASSERT_EQ(::symlink(Bytes(Root).constData(), Bytes(link).constData()), 0);
    // Its root is spelled as the link while the file is given by its real path, so comparing the
    // two as text would not find the file inside.
    const TThumbnailCache throughLink(link);
    EXPECT_FALSE(throughLink.Source(inside).Valid);
    EXPECT_FALSE(cache.Source(QStringLiteral("/not/there.jpg")).Valid);
    EXPECT_FALSE(TThumbnailCache().Source(Picture).Valid); // a cache that is off
    // The counterpart: an ordinary picture is accepted by the same cache, so the refusals above
    // are not general.
    EXPECT_TRUE(cache.Source(Picture).Valid);
}
