// Decoding ahead: what the report's own load gets back.
#include "platform/report/QRPrefetch.h"

#include "TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class QRPrefetchTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(QDir::setCurrent(Folder.path())); }
    QTemporaryDir Folder;

private:
    TKeepCurrentFolder FKeptFolder;
};

} // namespace

// A file deleted or rewritten after it was decoded ahead, before its turn,
// is loaded as it is at its turn: a file gone stops the sheet there.
TEST_F(QRPrefetchTest, AFileChangedAfterItWasDecodedAheadIsLoadedAsItIsNow)
{
    WritePicture(Folder.filePath(QStringLiteral("a.png")), 40, 30);
    WritePicture(Folder.filePath(QStringLiteral("b.png")), 40, 30);
    WritePicture(Folder.filePath(QStringLiteral("c.png")), 40, 30);
    TQRPicturePrefetch prefetch;
    prefetch.Reset(QSize(100, 100));
    prefetch.Schedule(0, QStringLiteral("a.png"));
    prefetch.Schedule(1, QStringLiteral("b.png"));
    prefetch.Schedule(2, QStringLiteral("c.png"));
    prefetch.WaitForDone();

    ASSERT_TRUE(QFile::remove(Folder.filePath(QStringLiteral("a.png"))));
    const QString b = Folder.filePath(QStringLiteral("b.png"));
    WritePicture(b, 70, 20);
    // Whatever the file system's clock resolution, the rewrite is seen.
    QFile rewritten(b);
    ASSERT_TRUE(rewritten.open(QIODevice::ReadWrite));
    ASSERT_TRUE(rewritten.setFileTime(QDateTime::currentDateTime().addSecs(10), QFileDevice::FileModificationTime));
    rewritten.close();

    TPicture picture;
    try {
        prefetch.Load(0, QStringLiteral("a.png"), picture);
        ADD_FAILURE() << "a file gone was served from the pictures decoded ahead";
    } catch (const EFOpenError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Impossible d'ouvrir le fichier a.png"));
    }
    prefetch.Load(1, QStringLiteral("b.png"), picture);
    EXPECT_EQ(picture.Width(), 70);
    EXPECT_EQ(picture.Height(), 20);
    // An unchanged file is still taken as decoded ahead.
    prefetch.Load(2, QStringLiteral("c.png"), picture);
    EXPECT_EQ(picture.Width(), 40);
}
