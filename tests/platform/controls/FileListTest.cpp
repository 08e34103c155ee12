/*
 * Fills temporary directories with small files and checks which names the list box keeps, in what
 * order, and what it selects. The filter and the sorting are tested through the static ListFiles,
 * without a widget; the selection needs a list with its mask and directory set first.
 */
#include "platform/controls/FileCtrl.h"

#include "TestSupport.h"

#include <QDir>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

TEST(FileListBox, NormalFilesByMaskSortedWithoutRegardToCase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char *name : {"b.JPG", "A.png", "c.jpeg", ".hidden.png", "d.Tif", "e.txt", "f.psp"})
        WriteBytes(dir.filePath(QString::fromUtf8(name)), "x");
    QDir(dir.path()).mkdir(QStringLiteral("g.png"));
    // A named pipe matches *.GIF by name but is not a regular file, just as g.png is a directory;
    // both must be left out.
    ASSERT_EQ(mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("h.gif"))).constData(), 0600), 0);

    const QStringList names = TFileListBox::ListFiles(
        dir.path(), QStringLiteral("*.BMP;*.GIF;*.JPG;*.PCD;*.PCX;*.PNG;*.PSD;*.PSP;*.TGA;*.TIF"));
    EXPECT_EQ(names, (QStringList{"A.png", "b.JPG", "d.Tif", "f.psp"}));
}

TEST(FileListBox, AccentedNamesSortAlphabeticallyInTheUsersLanguage)
{
    const QLocale previous;
    // The default locale counts for the whole process, so it is restored right after the listing,
    // before the check.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char *name : {"zèbre.jpg", "Été.jpg", "arbre.jpg", "Zoo.jpg"})
        WriteBytes(dir.filePath(QString::fromUtf8(name)), "x");
    const QStringList names = TFileListBox::ListFiles(dir.path(), QStringLiteral("*.JPG"));
    QLocale::setDefault(previous);
    // Plain code order would put Zoo before arbre and Été last.
    EXPECT_EQ(names, (QStringList{"arbre.jpg", "Été.jpg", "zèbre.jpg", "Zoo.jpg"}));
}

TEST(FileListBox, SelectingOutsideTheListSelectsNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WriteBytes(dir.filePath(QStringLiteral("a.png")), "x");
    TFileListBox list;
    list.SetMask(QStringLiteral("*.PNG"));
    ASSERT_TRUE(list.SetDirectory(dir.path()));
    list.SetItemIndex(0);
    EXPECT_EQ(list.FileName(), QDir(dir.path()).filePath(QStringLiteral("a.png")));
    // With a single file only index 0 is valid, so 1 is the first index past the end.
    for (int index : {-1, 1, 5}) {
        list.SetItemIndex(index);
        EXPECT_EQ(list.ItemIndex(), -1);
        EXPECT_TRUE(list.FileName().isEmpty());
    }
}
