/*
 * Checks how TPicture picks a decoder, what it throws when a load fails and what it still holds
 * afterwards. A load by name looks the extension up in a registry of factories, opens the file and
 * hands it to the TGraphic the factory made; a load from an open descriptor uses the name for its
 * extension only. The registry is static state shared by all the tests here, so the one test that
 * changes it does so through a scoped object that puts the entries back. Failures are told apart
 * by type: EInvalidGraphic for an unknown extension, EFOpenError for a file that cannot be opened.
 */
#include "platform/graphics/DecoderTable.h"
#include "platform/graphics/Graphics.h"
#include "platform/system/FileName.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The path does not exist either, so opening first would raise EFOpenError; getting
// EInvalidGraphic shows that the extension is checked before the file is touched.
TEST(PictureContainer, UnknownExtensionIsRefusedBeforeOpening)
{
    TPicture picture;
    try {
        picture.LoadFromFile(QStringLiteral("/nonexistent/x.Psp"));
        FAIL() << "no error";
    } catch (const EInvalidGraphic &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Extension de fichier image inconnue (.Psp)"));
    }
}

TEST(PictureContainer, MissingFileIsAnOpenError)
{
    TPicture picture;
    EXPECT_THROW(picture.LoadFromFile(QStringLiteral("/nonexistent/x.png")), EFOpenError);
}

namespace {

// A graphic that is recognisable by its size.
class TMarkerGraphic : public TGraphicClone<TMarkerGraphic>
{
public:
    // The file and the requested size are ignored and the pixels are left uninitialised, so tests
    // may rely on the 3 by 2 size but not on the contents.
    void LoadFromFile(const TPictureFile &, QSize) override { SetImage(QImage(3, 2, QImage::Format_RGB32)); }
};

// Registers a factory for an extension for the life of the object, then
// puts back what was there.
class ScopedRegistration
{
public:
    // RegisterFileFormat returns the factory it replaces, which is empty if the extension had
    // none.
    ScopedRegistration(QString extension, TPicture::Factory factory)
        : FExtension(std::move(extension)),
          FPrevious(TPicture::RegisterFileFormat(FExtension, QString(), std::move(factory)))
    {
    }
    ~ScopedRegistration()
    {
        // An empty previous factory means the extension was unknown, so it is removed; registering
        // the empty one would leave an entry behind.
        if (FPrevious)
            TPicture::RegisterFileFormat(FExtension, QString(), FPrevious);
        else
            TPicture::UnregisterFileFormat(FExtension);
    }

private:
    // Must stay declared before FPrevious, whose initialiser reads it: members are initialised in
    // order of declaration.
    QString FExtension;
    TPicture::Factory FPrevious;
};

} // namespace

TEST(PictureContainer, RegistryHoldsExactlyTheNineDecodableExtensions)
{
    for (const char *ext : {"bmp", "gif", "jpg", "pcd", "pcx", "png", "psd", "tga", "tif"})
        EXPECT_TRUE(TPicture::HasFileFormat(QString::fromLatin1(ext))) << ext;
    // Near misses: "jp" is only the start of "jpg", and the long spellings "jpeg" and "tiff" are
    // not aliases.
    for (const char *ext : {"psp", "jpeg", "tiff", "", "jp"})
        EXPECT_FALSE(TPicture::HasFileFormat(QString::fromLatin1(ext))) << ext;
}

// The decoders loaded on first decode are known before it by what they say
// of themselves: the same as the decoders themselves say, for every format
// the decoder table serves (all but BMP and PNG).
TEST(PictureContainer, DecodersLoadedLaterSayWhatTheirDecodersSay)
{
    for (const QString &extension : TPicture::StandardExtensions()) {
        SCOPED_TRACE(extension.toStdString());
        const std::unique_ptr<TGraphic> registered = TPicture::DecoderFor(QStringLiteral("x.") + extension);
        const std::unique_ptr<TGraphic> decoder = vortane_decoder_table()->Make(extension.toLatin1().constData());
        ASSERT_NE(registered, nullptr);
        const bool own = extension == QLatin1String("bmp") || extension == QLatin1String("png");
        // The table must return null for exactly the two formats it does not serve. Being an
        // ASSERT, this also stops the test before a null decoder is dereferenced below.
        ASSERT_EQ(decoder == nullptr, own);
        if (own)
            continue;
        EXPECT_EQ(registered->Photographic(), decoder->Photographic());
        EXPECT_EQ(registered->Errors().Class, decoder->Errors().Class);
        EXPECT_EQ(registered->Errors().French, decoder->Errors().French);
    }
}

TEST(PictureContainer, ExtensionLetterCaseIsIgnored)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case { const char *name; const char *sample; };
    for (const Case &c : {Case{"/A.JPG", "paysage.jpg"}, Case{"/b.Jpg", "paysage.jpg"}, Case{"/c.PnG", "disques.png"},
                          Case{"/d.TIF", "degrade.tif"}, Case{"/e.Pcx", "dessin.pcx"}}) {
        const char *name = c.name;
        const QString target = dir.path() + QLatin1String(name);
        ASSERT_TRUE(QFile::copy(Sample(c.sample), target));
        TPicture picture;
        ASSERT_NO_THROW(picture.LoadFromFile(target)) << name;
        EXPECT_FALSE(picture.Empty()) << name;
    }
}

TEST(PictureContainer, NamesWithoutAKnownExtensionAreRefusedWithTheExtensionAsSpelled)
{
    struct Case { const char *name; const char *shown; };
    // Only a dot in the last path component counts, so "/tmp/dir.d/file" has no extension, and
    // "trailing." has an empty one. "photo.JPEG" is reported in its own capitals.
    for (const Case &c : {Case{"", ""}, Case{"/tmp/noextension", ""}, Case{"/tmp/dir.d/file", ""},
                          Case{"photo.JPEG", "JPEG"}, Case{"scan.tiff", "tiff"}, Case{"trailing.", ""}}) {
        TPicture picture;
        try {
            picture.LoadFromFile(QString::fromLatin1(c.name));
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EInvalidGraphic &e) {
            EXPECT_EQ(e.Message().toStdString(), QStringLiteral("Extension de fichier image inconnue (.%1)").arg(QLatin1String(c.shown)).toStdString());
        }
    }
}

TEST(PictureContainer, AFolderOrAMissingFileCannotBeOpened)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.png")));
    // On Linux a plain read-only open of a directory succeeds, so the open call alone would not
    // turn folder.png away.
    for (const QString &path : {dir.path() + QStringLiteral("/folder.png"), dir.path() + QStringLiteral("/missing.jpg")}) {
        TPicture picture;
        try {
            picture.LoadFromFile(path);
            ADD_FAILURE() << "no error";
        } catch (const EFOpenError &e) {
            EXPECT_EQ(e.Message().toStdString(), QStringLiteral("Impossible d'ouvrir le fichier %1").arg(path).toStdString());
        }
    }
}

TEST(PictureContainer, TheLastRegistrationOfAnExtensionWins)
{
    TPicture picture;
    {
        // Registered in capitals but used for a ".jpg" file, so registering ignores letter case as
        // loading does.
        ScopedRegistration marker(QStringLiteral("JPG"), [] { return std::make_unique<TMarkerGraphic>(); });
        picture.LoadFromFile(Sample("paysage.jpg"));
        EXPECT_EQ(picture.Width(), 3);
        EXPECT_NE(dynamic_cast<TMarkerGraphic *>(picture.Graphic()), nullptr);

        ScopedRegistration psp(QStringLiteral("psp"), [] { return std::make_unique<TMarkerGraphic>(); });
        picture.LoadFromFile(Sample("esquisse.psp"));
        EXPECT_EQ(picture.Height(), 2);
    }
    // Both registrations undone.
    picture.LoadFromFile(Sample("paysage.jpg"));
    // 800 is the sample's real width, where the marker gave 3: the earlier JPEG factory is back.
    EXPECT_EQ(picture.Width(), 800);
    EXPECT_FALSE(TPicture::HasFileFormat(QStringLiteral("psp")));
}

TEST(PictureContainer, AFailedLoadKeepsWhatTheContainerHeld)
{
    TPicture picture;
    int changes = 0;
    picture.OnChange = [&] { ++changes; };
    picture.LoadFromFile(Sample("paysage.jpg"));
    ASSERT_EQ(changes, 1);
    const TGraphic *held = picture.Graphic();
    // A QImage copy keeps these pixels even if the graphic's own image is replaced later, so the
    // comparison in the loop means something.
    const QImage pixels = held->Image();

    const QString damaged = FixturesDir() + QStringLiteral("/graphics/truncated.jpg");
    // The loads fail at different stages: an unknown extension before opening, a missing file on
    // opening, and damaged data once a decoder is already at work.
    for (const QString &path : {damaged, QStringLiteral("/nonexistent/x.png"), Sample("esquisse.psp"),
                                FixturesDir() + QStringLiteral("/graphics/badcrc.png")}) {
        EXPECT_ANY_THROW(picture.LoadFromFile(path)) << path.toStdString();
        EXPECT_EQ(picture.Graphic(), held);
        EXPECT_EQ(picture.Width(), 800);
        EXPECT_EQ(picture.Height(), 600);
        EXPECT_EQ(picture.Graphic()->Image(), pixels);
    }
    // Still the one change from the first load: a failed load does not call OnChange.
    EXPECT_EQ(changes, 1);
}

TEST(PictureContainer, CopiesAreIndependentAndDraw)
{
    TPicture picture;
    picture.LoadFromFile(Sample("disques.png"));
    TPicture copy(picture);
    // Clearing the original first shows that the copy does not depend on it.
    picture.Clear();
    EXPECT_TRUE(picture.Empty());
    ASSERT_FALSE(copy.Empty());
    EXPECT_EQ(copy.Width(), 400);
    EXPECT_TRUE(copy.Graphic()->Transparent());
}

TEST(PictureContainer, EveryDecoderReadsOnlyTheDescriptorItIsHanded)
{
    // Handed a descriptor left in the middle of the file, under a name that
    // cannot be opened: each decoder gives the same picture as a load by
    // name, and leaves the descriptor open.
    for (const char *name : {"paysage.jpg", "etoile.gif", "disques.png", "mosaique.bmp", "coucher.tga", "calques.psd",
                             "degrade.tif", "vallee.pcd", "dessin.pcx"}) {
        TPicture byName;
        byName.LoadFromFile(Sample(name));
        const int fd = ::open(QFile::encodeName(Sample(name)).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0) << name;
        struct stat st;
        ASSERT_EQ(::fstat(fd, &st), 0);
        // A decoder that read on from the current offset, without going back to the start, would
        // see only the second half of the file.
        ASSERT_EQ(::lseek(fd, st.st_size / 2, SEEK_SET), st.st_size / 2);
        TPicture byDescriptor;
        try {
            byDescriptor.LoadFromOpenFile({fd, qint64(st.st_size), QStringLiteral("/nonexistent/") + QLatin1String(name)});
        } catch (const Exception &e) {
            // Caught rather than left to escape, so that the descriptor is still checked and
            // closed.
            ADD_FAILURE() << name << ": " << e.what();
        }
        // F_GETFD returns -1 for a descriptor that is no longer open, so this has to come before
        // the test's own close.
        EXPECT_NE(::fcntl(fd, F_GETFD), -1) << name << ": descriptor closed";
        ::close(fd);
        ASSERT_FALSE(byDescriptor.Empty()) << name;
        EXPECT_EQ(byDescriptor.Graphic()->Image(), byName.Graphic()->Image()) << name;
    }
}

TEST(PictureContainer, ANameThatIsNotUtf8OpensByItsBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QFile::copy(Sample("disques.png"), dir.path() + QStringLiteral("/tmp.png")));
    // The bytes E9 and FF do not form valid UTF-8 here. QString::fromUtf8 puts replacement
    // characters in their place, which encode to other bytes, while DecodeFileName keeps enough to
    // get the originals back.
    const QByteArray bytes = EncodeFileName(RenameToBytes(dir.path() + QStringLiteral("/tmp.png"), "\xE9t\xE9 \xFF.png"));
    TPicture picture;
    ASSERT_NO_THROW(picture.LoadFromFile(DecodeFileName(bytes)));
    EXPECT_EQ(picture.Width(), 400);
    // The lossy form Qt would make of it names no file.
    EXPECT_THROW(picture.LoadFromFile(QString::fromUtf8(bytes)), EFOpenError);
}

TEST(PictureContainer, AFifoIsRefusedWithoutWaitingForAWriter)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/pipe.png");
    // A blocking read-only open of a FIFO waits until a writer appears, and none ever does here,
    // so a loader that waited would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    TPicture picture;
    EXPECT_THROW(picture.LoadFromFile(path), EFOpenError);
}
