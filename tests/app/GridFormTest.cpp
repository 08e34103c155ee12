// Opening, closing and scrolling a folder in the main window, with the folder
// picker answered through its seam.
#include "app/Pincipal.h"

#include "app/Scan.h"
#include "app/CellStyle.h"
#include "app/ThumbnailStore.h"
#include "app/Vignettes.h"
#include "platform/controls/EStatusBar.h"
#include "platform/controls/FileCtrl.h"
#include "platform/system/FileName.h"

#include "GridTestSupport.h"
#include "TestSupport.h"

#include <QDir>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Drives the real main window through folder operations and checks what it then shows: cells,
// paths, status text, file list and current folder. Open installs an answer in the picker hook and
// clicks the open command, after which a test reads the form's public members directly. Thumbnails
// and ThumbnailPaths are read as parallel lists, so index i in one names the file behind cell i in
// the other. Pixel checks take the cell from Shown and compare it with Frame and Background, which
// come from the scroll area's palette rather than from fixed colours. Each test gets a new
// temporary folder and a new form.
class GridForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT returns from SetUp and the test body is skipped, but TearDown still
        // runs; resetting the empty Form there does nothing.
        ASSERT_TRUE(Dir.isValid());
        Form = std::make_unique<TPrincipalForm>();
        Form->show();
        Form->activateWindow();
        // The wait matters for the focus check after an open: a widget reports hasFocus only while
        // its window is the active one.
        EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    }

    void TearDown() override
    {
        // The form goes while the temporary folder still exists, since Dir is destroyed only with
        // the fixture itself.
        Form.reset();
    }

    QString Path(const QString &name) const { return Dir.path() + QLatin1Char('/') + name; }

    // Opens `folder` through the open command, the picker answering it.
    void Open(const QString &folder)
    {
        // The hook stays installed after Open returns, so the folder is captured by value.
        // Returning true stands for a confirmed picker, and the title is kept for the test to
        // compare.
        Form->FolderPickerHook = [this, folder](const QString &title, QString &out) {
            PickerTitle = title;
            out = folder;
            return true;
        };
        Form->Image17Click();
    }

    QStringList Names() const
    {
        QStringList names;
        // Without a separator lastIndexOf gives -1, so mid starts at 0 and the whole string is
        // kept.
        for (const QString &path : *Form->ThumbnailPaths)
            names << path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        return names;
    }

    QString StatusText() const { return Form->EStatusBar1->SimpleText(); }
    // The whole cell as the grid draws it.
    QImage Shown(const TThumbnail *cell) const { return Form->ThumbnailGrid->CellPicture(*cell); }
    QRgb Background() const { return Form->ScrollBox1->palette().color(Form->ScrollBox1->backgroundRole()).rgb(); }
    QRgb Frame() const { return Form->ScrollBox1->palette().color(QPalette::Dark).rgb(); }

    QTemporaryDir Dir;
    std::unique_ptr<TPrincipalForm> Form;
    QString PickerTitle;

private:
    // Declared after Dir, so it is destroyed before Dir. Moving it above Dir would reverse that
    // order, and the temporary folder would be removed first.
    TKeepCurrentFolder FKeptFolder;
};

} // namespace

TEST_F(GridForm, SevenPicturesOpenAsTwoRows)
{
    for (int i = 0; i < 7; ++i)
        WritePicture(Path(QStringLiteral("p%1.png").arg(i)), 20, 10);
    // Starts on the other page, so that finding page 0 afterwards proves the open command turned
    // back to the grid.
    Form->Notebook1->setCurrentIndex(1);

    Open(Dir.path());

    // The blank at the end belongs to the expected title.
    EXPECT_EQ(PickerTitle, QStringLiteral("Sélectionner le répertoire d'origine "));
    EXPECT_EQ(Form->Notebook1->currentIndex(), 0);
    // Fatal, because the indexing below would run past the end if cells were lacking.
    ASSERT_EQ(Form->Thumbnails.size(), 7u);
    // A column is 161 wide, the cell of 159 plus a gap of 2, and the first starts at 2: column 3
    // is at 2 + 3 x 161 = 485.
    const int lefts[] = {2, 163, 324, 485, 646, 807};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Form->Thumbnails[i]->Position(), QPoint(lefts[i], 2)) << i;
    // The seventh cell wraps to the first column, one row of 161 below the top margin of 2.
    EXPECT_EQ(Form->Thumbnails[6]->Position(), QPoint(2, 163));
    for (const TThumbnail *cell : Form->Thumbnails) {
        EXPECT_EQ(cell->Width, 159);
        EXPECT_EQ(cell->Height, 159);
        EXPECT_EQ(LogicalSize(Shown(cell)), QSize(159, 159));
        // Made in the screen's device pixels.
        const int device = DeviceEdge(159, Form->devicePixelRatioF());
        // size() counts device pixels, while the logical size above stays 159 on a screen of any
        // ratio.
        EXPECT_EQ(Shown(cell).size(), QSize(device, device));
        EXPECT_FALSE(cell->Failed);
    }
    EXPECT_EQ(Form->EditREPERTOIRE->text(), Dir.path());
    EXPECT_EQ(StatusText(), Dir.path() + QStringLiteral(" | 7 Image(s)"));
    EXPECT_EQ(Form->FileListBox1->Count(), 7);
    EXPECT_EQ(QDir::currentPath(), Dir.path());
    // An override cursor set during the open must have been taken off again, or the whole
    // application would keep it.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(Form->EStatusBar1->hasFocus());
}

TEST_F(GridForm, PicturesAreFittedIntoFramedCells)
{
    struct Case {
        const char *name;
        int w, h;
        // Where the picture itself must lie, in logical pixels of the 159 by 159 cell. The frame
        // takes the outermost pixel on each side, which leaves 157 by 157 for the picture.
        QRect drawn;
    };
    // The long side of a large picture becomes 157. The short side is 159 times the ratio, cut to
    // a whole number, less 2: for 1600 x 1200 that is 119.25, so 119 - 2 = 117, centred at (159 -
    // 117) / 2 = 21. A picture that already fits, such as 100 x 50, keeps its size and is only
    // centred, at 29 and 54.
    const Case cases[] = {
        {"a.png", 1500, 1000, QRect(1, 28, 157, 103)},
        {"b.png", 1600, 1200, QRect(1, 21, 157, 117)},
        {"c.png", 1000, 1000, QRect(1, 1, 157, 157)},
        {"d.png", 100, 50, QRect(29, 54, 100, 50)},
        {"e.png", 1000, 1500, QRect(28, 1, 103, 157)},
    };
    const QColor blue(0, 0, 255);
    const QRgb blueRgb = blue.rgb();
    for (const Case &c : cases)
        WritePicture(Path(QLatin1String(c.name)), c.w, c.h, blue);

    Open(Dir.path());

    ASSERT_EQ(Form->Thumbnails.size(), std::size(cases));
    for (size_t i = 0; i < Form->Thumbnails.size(); ++i) {
        const TThumbnail *cell = Form->Thumbnails[i];
        // Cells come in the file system's order, not in the order of the table, so the expected
        // case is looked up by file name.
        const QString name = Form->ThumbnailPaths->at(qsizetype(i)).section(QLatin1Char('/'), -1);
        const Case *c = nullptr;
        for (const Case &k : cases)
            if (name == QLatin1String(k.name))
                c = &k;
        ASSERT_NE(c, nullptr) << name.toStdString();
        const QImage p = Shown(cell);
        ASSERT_EQ(LogicalSize(p), QSize(159, 159));
        const QRect r = c->drawn;
        // The frame round the whole cell.
        for (const QPoint at : {QPoint(0, 0), QPoint(158, 0), QPoint(0, 158), QPoint(158, 158), QPoint(79, 0),
                                QPoint(0, 79)})
            EXPECT_EQ(PixelAt(p, at), Frame()) << c->name << " frame at " << at.x() << "," << at.y();
        // The picture exactly in its rectangle, the background round it.
        EXPECT_EQ(PixelAt(p, r.topLeft()), blueRgb) << c->name;
        // QRect counts its right and bottom edges as inside: a width of 103 from x = 28 ends at
        // 130, so this is the picture's last pixel and not the one after it.
        EXPECT_EQ(PixelAt(p, r.bottomRight()), blueRgb) << c->name;
        // A picture that starts at 1 touches the frame, so there is no background on that side to
        // test. The same holds for the other three sides, where the last inner pixel is 157.
        if (r.top() > 1) {
            EXPECT_EQ(PixelAt(p, r.left(), r.top() - 1), Background()) << c->name;
        }
        if (r.bottom() < 157) {
            EXPECT_EQ(PixelAt(p, r.right(), r.bottom() + 1), Background()) << c->name;
        }
        if (r.left() > 1) {
            EXPECT_EQ(PixelAt(p, r.left() - 1, r.top()), Background()) << c->name;
        }
        if (r.right() < 157) {
            EXPECT_EQ(PixelAt(p, r.right() + 1, r.bottom()), Background()) << c->name;
        }
    }
}

TEST_F(GridForm, NameRulesHiddenPicturesAndTheErrorCell)
{
    // The scan and the file list follow different rules. The scan takes an extension that is part
    // of its extension string, so .jp passes and .jpeg does not, and it includes hidden files; the
    // file list goes by its masks.
    for (const char *name : {"PHOTO.JPG", "photo.jpg", "photo.jpeg", ".hidden.png"})
        WritePicture(Path(QLatin1String(name)), 40, 30);
    WriteBytes(Path(QStringLiteral("scan.tiff")), "II*");
    WritePicture(Path(QStringLiteral("tmp.png")), 40, 30);
    // The bytes are still those of a picture written as PNG, yet the cell is expected to fail
    // below: the scan accepts .jp, but the picture cannot be loaded under that name.
    ASSERT_TRUE(QFile::rename(Path(QStringLiteral("tmp.png")), Path(QStringLiteral("x.jp"))));
    WriteBytes(Path(QStringLiteral("broken.png")), "not a picture");
    // A FIFO with an accepted extension. It must be left out by its file type, because opening one
    // for reading can block until something writes to it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path(QStringLiteral("x.jpg"))).constData(), 0600), 0);

    Open(Dir.path());

    QStringList names = Names();
    // Sorted only for the comparison, since the grid's own order depends on the file system. This
    // sort respects case, so capitals come before small letters.
    names.sort();
    // The extra parentheses keep the macro from taking the commas of the braced list as separators
    // between its own arguments.
    EXPECT_EQ(names, (QStringList{".hidden.png", "PHOTO.JPG", "broken.png", "photo.jpg", "x.jp"}));
    EXPECT_EQ(StatusText(), Dir.path() + QStringLiteral(" | 5 Image(s)"));
    // The picture file list: normal files by the masks, sorted without regard
    // to case; no hidden file, no FIFO.
    EXPECT_EQ(Form->FileListBox1->Items(), (QStringList{"broken.png", "PHOTO.JPG", "photo.jpg"}));

    ASSERT_EQ(Form->Thumbnails.size(), 5u);
    for (size_t i = 0; i < Form->Thumbnails.size(); ++i) {
        const TThumbnail *cell = Form->Thumbnails[i];
        const QString name = Names().at(qsizetype(i));
        const bool shouldFail = name == QLatin1String("x.jp") || name == QLatin1String("broken.png");
        EXPECT_EQ(cell->Failed, shouldFail) << name.toStdString();
        ASSERT_EQ(LogicalSize(Shown(cell)), QSize(159, 159));
        EXPECT_EQ(PixelAt(Shown(cell), 0, 0), Frame());
        if (!shouldFail)
            continue;
        // "FEHLER" in red about the middle, on the background elsewhere.
        int red = 0;
        const QImage shown = Shown(cell);
        const double ratio = shown.devicePixelRatio();
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                // Loose limits, because smoothed glyph edges blend with the background and are not
                // pure red.
                if (c.red() > 200 && c.green() < 80 && c.blue() < 80) {
                    ++red;
                    // The bounds lie evenly about the middle of the cell: 40 + 119 and 60 + 99
                    // both make 159. Dividing by the ratio turns device pixels into logical ones
                    // first.
                    EXPECT_GT(x / ratio, 40);
                    EXPECT_LT(x / ratio, 119);
                    EXPECT_GT(y / ratio, 60);
                    EXPECT_LT(y / ratio, 99);
                }
            }
        // Without a minimum, a cell with no text at all would pass, as the loop would have found
        // nothing to check.
        EXPECT_GT(red, 20) << name.toStdString();
        EXPECT_EQ(PixelAt(Shown(cell), 10, 10), Background());
    }
}

TEST_F(GridForm, ANameThatIsNotUtf8ShowsItsPicture)
{
    // "été.png" in Latin-1, as an old archive keeps it.
    WritePicture(Path(QStringLiteral("tmp.png")), 40, 30, Qt::blue);
    // The returned path is the program's own string form of the raw name, and both the grid's path
    // and the file list must match it exactly.
    const QString path = RenameToBytes(Path(QStringLiteral("tmp.png")), "\xE9t\xE9.png");

    Open(Dir.path());

    ASSERT_EQ(Form->ThumbnailPaths->size(), 1);
    EXPECT_EQ(Form->ThumbnailPaths->at(0), path);
    EXPECT_EQ(Form->FileListBox1->Items(), QStringList{path.mid(path.lastIndexOf(QLatin1Char('/')) + 1)});
    ASSERT_EQ(Form->Thumbnails.size(), 1u);
    EXPECT_FALSE(Form->Thumbnails[0]->Failed);
    EXPECT_EQ(PixelAt(Shown(Form->Thumbnails[0]), 79, 79), qRgb(0, 0, 255));
}

// A folder named in Latin-1, given on the command line and through the open
// command: its pictures, its file list and the current folder are its own.
TEST_F(GridForm, AFolderWhoseNameIsNotUtf8Opens)
{
    ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("tmp")));
    WritePicture(Path(QStringLiteral("tmp/a.png")), 40, 30, Qt::blue);
    // Joined as bytes, since a lone E9 byte is not valid UTF-8. The t ends the hex escape, not
    // being a hex digit.
    const QByteArray bytes = EncodeFileName(Dir.path()) + "/\xE9t\xE9";
    ASSERT_EQ(std::rename(EncodeFileName(Path(QStringLiteral("tmp"))).constData(), bytes.constData()), 0);
    struct Removal
    {
        // Clears the folder away by its raw bytes when the test ends, also when an ASSERT returns
        // early. The picture goes first, because rmdir only removes an empty folder.
        QByteArray Folder;
        ~Removal()
        {
            ::unlink((Folder + "/a.png").constData());
            ::rmdir(Folder.constData());
        }
    } removal{bytes};
    const QString folder = DecodeFileName(bytes);

    for (const bool commandLine : {true, false}) {
        SCOPED_TRACE(commandLine ? "command line" : "open command");
        // Moves away before each pass; otherwise the second could find the right current folder
        // merely because the first had left it there.
        SetCurrentFolder(Dir.path());
        if (commandLine)
            Form->OpenFolder(folder + QStringLiteral("/a.png")); // a picture opens its folder
        else
            Open(folder);
        ASSERT_EQ(Form->ThumbnailPaths->size(), 1);
        EXPECT_EQ(Form->ThumbnailPaths->at(0), folder + QStringLiteral("/a.png"));
        ASSERT_EQ(Form->Thumbnails.size(), 1u);
        EXPECT_FALSE(Form->Thumbnails[0]->Failed);
        EXPECT_EQ(Form->FileListBox1->Items(), QStringList{QStringLiteral("a.png")});
        EXPECT_EQ(Form->FileListBox1->Directory(), folder);
        EXPECT_EQ(CurrentFolder(), folder);
    }
}

TEST_F(GridForm, GridFollowsTheFileSystemOrderAndTheFileListIsSorted)
{
    const QStringList created{"m.png", "b.png", "Z.png", "a.png", "k.png", "c.png", "y.png", "D.png"};
    for (const QString &name : created)
        WritePicture(Path(name), 8, 8);

    Open(Dir.path());

    // No order is written into the test, as it differs between file systems. An unsorted QDir
    // listing serves as the reference, and every file created here is one the scan accepts.
    const QStringList systemOrder = QDir(Dir.path()).entryList(QDir::Files, QDir::Unsorted);
    EXPECT_EQ(Names(), systemOrder);
    // Sorted without regard to case: D.png stands between c.png and k.png, where a sort by
    // character code would put it first.
    EXPECT_EQ(Form->FileListBox1->Items(),
              (QStringList{"a.png", "b.png", "c.png", "D.png", "k.png", "m.png", "y.png", "Z.png"}));
}

TEST_F(GridForm, CellsOfUnusualPictures)
{
    // Zero-size pictures come from a decoder of our own for ".ti", which the
    // scan accepts; ".t" gives a picture too thin to be scaled.
    class TSized : public TGraphicClone<TSized>
    {
    public:
        void LoadFromFile(const TPictureFile &file, QSize) override
        {
            // A width of 0 makes the picture empty. The other one is 1000 x 3: 159 x 0.003 is
            // 0.477, cut to 0, less 2 gives -2, so no height is left to draw and only the frame
            // remains.
            if (file.Name.endsWith(QLatin1String(".ti")))
                SetImage(QImage(), 0, 5);
            else {
                QImage image(1000, 3, QImage::Format_RGB32);
                image.fill(Qt::blue);
                SetImage(image);
            }
        }
    };
    // Registering returns the decoder that held the extension before, or nothing. It is kept so
    // that it can be put back.
    const auto previousTi = TPicture::RegisterFileFormat(QStringLiteral("ti"), QString(), [] { return std::make_unique<TSized>(); });
    const auto previousT = TPicture::RegisterFileFormat(QStringLiteral("t"), QString(), [] { return std::make_unique<TSized>(); });
    WriteBytes(Path(QStringLiteral("empty.ti")), "x");
    WriteBytes(Path(QStringLiteral("thin.t")), "x");
    WritePicture(Path(QStringLiteral("fine.png")), 30, 30, Qt::blue);

    Open(Dir.path());

    // Put back before the first ASSERT, since an early return would leave the test decoders
    // registered for later tests in the process. This relies on the open having loaded the
    // pictures by the time it returns.
    TPicture::UnregisterFileFormat(QStringLiteral("ti"));
    TPicture::UnregisterFileFormat(QStringLiteral("t"));
    if (previousTi)
        TPicture::RegisterFileFormat(QStringLiteral("ti"), QString(), previousTi);
    if (previousT)
        TPicture::RegisterFileFormat(QStringLiteral("t"), QString(), previousT);

    ASSERT_EQ(Form->Thumbnails.size(), 3u);
    EXPECT_EQ(StatusText(), Dir.path() + QStringLiteral(" | 3 Image(s)"));
    for (size_t i = 0; i < 3; ++i) {
        const TThumbnail *cell = Form->Thumbnails[i];
        const QString name = Names().at(qsizetype(i));
        // Neither odd size counts as a failed load, so no cell here carries the error text.
        EXPECT_FALSE(cell->Failed);
        if (name == QLatin1String("empty.ti")) {
            EXPECT_TRUE(Shown(cell).isNull()); // no picture, no frame
        } else if (name == QLatin1String("thin.t")) {
            ASSERT_EQ(LogicalSize(Shown(cell)), QSize(159, 159));
            EXPECT_EQ(PixelAt(Shown(cell), 0, 79), Frame());
            EXPECT_EQ(PixelAt(Shown(cell), 79, 79), Background()); // the frame alone
        } else {
            EXPECT_EQ(PixelAt(Shown(cell), 79, 79), QColor(Qt::blue).rgb());
        }
    }
}

TEST_F(GridForm, EmptyFolderStillBecomesTheCurrentFolder)
{
    // A folder with a picture is opened first, so that there are cells, a file list and a current
    // folder for the empty one to replace.
    QTemporaryDir pictures;
    WritePicture(pictures.path() + QStringLiteral("/a.png"), 8, 8);
    Open(pictures.path());
    ASSERT_EQ(Form->Thumbnails.size(), 1u);
    WriteBytes(Path(QStringLiteral("notes.txt")), "x");

    Open(Dir.path());

    EXPECT_TRUE(Form->Thumbnails.empty());
    EXPECT_TRUE(Form->ThumbnailPaths->isEmpty());
    EXPECT_EQ(Form->EditREPERTOIRE->text(), Dir.path());
    EXPECT_EQ(StatusText(), Dir.path() + QStringLiteral(" | 0 Image(s)"));
    EXPECT_EQ(Form->FileListBox1->Count(), 0);
    EXPECT_EQ(QDir::currentPath(), Dir.path());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(GridForm, SameFolderOpenedTwiceIsReadAgain)
{
    WritePicture(Path(QStringLiteral("a.png")), 8, 8);
    Open(Dir.path());
    ASSERT_EQ(Form->Thumbnails.size(), 1u);
    ASSERT_EQ(Form->FileListBox1->Count(), 1);

    WritePicture(Path(QStringLiteral("b.png")), 8, 8);
    // Moves the current folder elsewhere, so the last check shows that opening the same folder
    // again sets it again.
    QDir::setCurrent(QDir::tempPath());
    Open(Dir.path());

    EXPECT_EQ(Form->Thumbnails.size(), 2u);
    EXPECT_EQ(Form->FileListBox1->Items(), (QStringList{"a.png", "b.png"}));
    EXPECT_EQ(StatusText(), Dir.path() + QStringLiteral(" | 2 Image(s)"));
    EXPECT_EQ(QDir::currentPath(), Dir.path());
}

TEST_F(GridForm, CancelledPickerChangesNothingButThePage)
{
    WritePicture(Path(QStringLiteral("a.png")), 8, 8);
    Open(Dir.path());
    // Kept to compare addresses: the same cell object afterwards means the grid was left alone,
    // not rebuilt with equal content.
    const TThumbnail *cell = Form->Thumbnails.at(0);
    Form->Notebook1->setCurrentIndex(1);

    for (const bool confirmed : {false, true}) {
        // Cancelled, or confirmed on an item without a path.
        Form->FolderPickerHook = [confirmed](const QString &, QString &out) {
            out.clear();
            return confirmed;
        };
        Form->Image17Click();

        EXPECT_EQ(Form->Notebook1->currentIndex(), 0);
        ASSERT_EQ(Form->Thumbnails.size(), 1u);
        EXPECT_EQ(Form->Thumbnails.at(0), cell);
        EXPECT_EQ(Form->EditREPERTOIRE->text(), Dir.path());
        EXPECT_EQ(StatusText(), Dir.path() + QStringLiteral(" | 1 Image(s)"));
        EXPECT_EQ(Form->FileListBox1->Count(), 1);
        // Back to the other page, so the next pass again has a page change to show.
        Form->Notebook1->setCurrentIndex(1);
    }
}

TEST_F(GridForm, CloseEmptiesTheGridAndKeepsStatusAndList)
{
    WritePicture(Path(QStringLiteral("a.png")), 8, 8);
    Open(Dir.path());

    Form->Image3Click();

    EXPECT_TRUE(Form->Thumbnails.empty());
    EXPECT_EQ(Form->EditREPERTOIRE->text(), QString());
    // Closing clears the path field and the cells, but the status text and the file list still
    // describe the folder that was open.
    EXPECT_EQ(StatusText(), Dir.path() + QStringLiteral(" | 1 Image(s)"));
    EXPECT_EQ(Form->FileListBox1->Items(), QStringList{"a.png"});
}

TEST_F(GridForm, ArrowsScrollByOneRowWithinTheRange)
{
    WritePicture(Path(QStringLiteral("p0.png")), 4, 4);
    for (int i = 1; i < 60; ++i) // ten rows
        ASSERT_TRUE(QFile::copy(Path(QStringLiteral("p0.png")), Path(QStringLiteral("p%1.png").arg(i))));
    Open(Dir.path());
    ASSERT_EQ(Form->Thumbnails.size(), 60u);
    QScrollBar *bar = Form->ScrollBox1->verticalScrollBar();
    // Leaves room for the single steps below, which go no further than 322, so none of them is cut
    // short by the end of the range.
    ASSERT_GT(bar->maximum(), 3 * 161);

    Form->PrecedentClick();
    // Already at the top, so a step back must stay at 0.
    EXPECT_EQ(bar->value(), 0);
    Form->SuivantClick();
    EXPECT_EQ(bar->value(), 161);
    Form->SuivantClick();
    EXPECT_EQ(bar->value(), 322);
    Form->PrecedentClick();
    EXPECT_EQ(bar->value(), 161);
    // Twenty steps ask for 3220 pixels, while ten rows are only 1610 high, so the end is reached
    // whatever the height of the window.
    for (int i = 0; i < 20; ++i)
        Form->SuivantClick();
    EXPECT_EQ(bar->value(), bar->maximum());

    // A new open starts at the top again.
    Open(Dir.path());
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(GridForm, TheGridNeverScrollsSideways)
{
    // Enough rows for the vertical bar, which narrows the visible area.
    WritePicture(Path(QStringLiteral("p0.png")), 4, 4);
    for (int i = 1; i < 60; ++i)
        ASSERT_TRUE(QFile::copy(Path(QStringLiteral("p0.png")), Path(QStringLiteral("p%1.png").arg(i))));
    Open(Dir.path());
    ASSERT_EQ(Form->Thumbnails.size(), 60u);
    // Lets pending layout and show events run, so that the scroll bar's visibility and range are
    // settled before they are read.
    QApplication::processEvents();
    ASSERT_TRUE(Form->ScrollBox1->verticalScrollBar()->isVisible());

    // Arrow keys in the area and a sideways tilt of the wheel.
    QScrollBar *sideways = Form->ScrollBox1->horizontalScrollBar();
    Form->ScrollBox1->setFocus();
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(Form->ScrollBox1, Qt::Key_Right);
    QTest::keyClick(Form->ScrollBox1, Qt::Key_End);
    const QPointF at(5, 5);
    // The angle delta has only an x part, -120 being one notch of a common wheel, so nothing here
    // asks for vertical movement.
    QWheelEvent tilt(at, Form->ScrollBox1->viewport()->mapToGlobal(at), QPoint(), QPoint(-120, 0), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Form->ScrollBox1->viewport(), &tilt);

    // A maximum of 0 leaves the bar no range at all, which is stronger than the value merely being
    // 0 now.
    EXPECT_EQ(sideways->maximum(), 0);
    EXPECT_EQ(sideways->value(), 0);
    // The first cell keeps its left frame at x = 2 (in device pixels, where
    // the cell begins).
    Form->ScrollBox1->verticalScrollBar()->setValue(0);
    const QImage shown = Form->ScrollBox1->viewport()->grab().toImage();
    const QPoint origin = Form->ThumbnailGrid->Style.DeviceCellOrigin(2, 2);
    // Logical height 80 lies near the middle of the first row, which covers 2 to 160, so the line
    // crosses the left frame away from the corners.
    const int y = DeviceEdge(80, shown.devicePixelRatio());
    EXPECT_EQ(shown.pixel(origin.x() - 1, y), Background());
    EXPECT_EQ(shown.pixel(origin.x(), y), Frame());
}

TEST_F(GridForm, CommandLineFolderOpensAsThePickerWould)
{
    WritePicture(Path(QStringLiteral("a.png")), 8, 8);
    WritePicture(Path(QStringLiteral("b.png")), 8, 8);

    Form->OpenFolder(Dir.path() + QStringLiteral("/")); // as typed, with its separator
    EXPECT_EQ(Form->Thumbnails.size(), 2u);
    // The separator typed at the end is gone from the path shown, which therefore equals the one
    // the picker gives.
    EXPECT_EQ(Form->EditREPERTOIRE->text(), Dir.path());
    EXPECT_EQ(StatusText(), Dir.path() + QStringLiteral(" | 2 Image(s)"));
    EXPECT_EQ(Form->FileListBox1->Items(), (QStringList{"a.png", "b.png"}));
    EXPECT_EQ(QDir::currentPath(), Dir.path());

    // Relative to the current directory, and a picture opens its folder.
    Form->Image3Click();
    QDir::setCurrent(Dir.path());
    // Naming one picture opens its whole folder, so both files appear and not b.png alone.
    Form->OpenFolder(QStringLiteral("b.png"));
    EXPECT_EQ(Form->Thumbnails.size(), 2u);
    EXPECT_EQ(Form->EditREPERTOIRE->text(), Dir.path());
}

TEST_F(GridForm, CommandLinePathThatDoesNotExistOpensNothing)
{
    ::testing::internal::CaptureStderr();
    Form->OpenFolder(Path(QStringLiteral("missing")));
    const std::string message = ::testing::internal::GetCapturedStderr();

    EXPECT_NE(message.find(Path(QStringLiteral("missing")).toStdString()), std::string::npos) << message;
    EXPECT_NE(message.find("n'existe pas"), std::string::npos) << message;
    EXPECT_TRUE(Form->Thumbnails.empty());
    EXPECT_EQ(Form->EditREPERTOIRE->text(), QString());
    // A single blank is the status text of a form that has not opened any folder yet.
    EXPECT_EQ(StatusText(), QStringLiteral(" "));
}

TEST_F(GridForm, FolderThatCannotBeListedOpensEmpty)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "the super-user lists every folder";
    const QString locked = Path(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkdir(locked));
    WritePicture(locked + QStringLiteral("/a.png"), 8, 8);
    // Mode 0300 lets the owner enter the folder and write in it but not list it. The mode is set
    // back to 0700 right after the open, before any check, so that the temporary folder can be
    // emptied again.
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0300), 0); // enterable, not readable

    Open(locked);
    ::chmod(QFile::encodeName(locked).constData(), 0700);

    EXPECT_TRUE(Form->Thumbnails.empty());
    EXPECT_EQ(Form->EditREPERTOIRE->text(), locked);
    EXPECT_EQ(StatusText(), locked + QStringLiteral(" | 0 Image(s)"));
}

TEST(GridHiddenWindow, LaysOutSixColumnsBeforeTheWindowIsShown)
{
    // A plain TEST without the fixture, whose SetUp would show the window, so the current folder
    // is saved and restored by hand.
    const QString saved = QDir::currentPath();
    QTemporaryDir dir;
    for (int i = 0; i < 7; ++i)
        WritePicture(dir.path() + QStringLiteral("/p%1.png").arg(i), 4, 4);
    TPrincipalForm form; // never shown

    form.OpenFolder(dir.path());

    ASSERT_EQ(form.Thumbnails.size(), 7u);
    // The sixth cell ends at 807 + 159 = 966, so the column count must come from the window's full
    // width even though it was never shown.
    EXPECT_EQ(form.Thumbnails[5]->Position(), QPoint(807, 2));
    EXPECT_EQ(form.Thumbnails[6]->Position(), QPoint(2, 163));
    QDir::setCurrent(saved);
}

TEST_F(GridForm, TheThumbnailAreaShowsTheCellsAtTheirPlaces)
{
    // The colours all differ, so a cell painted in another one's place is noticed. The 25 pictures
    // make four full rows and one cell in a fifth.
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan, Qt::magenta, Qt::black,
                              Qt::darkRed, Qt::darkGreen, Qt::darkBlue, Qt::darkYellow, Qt::darkCyan,
                              Qt::darkMagenta, Qt::gray, Qt::white, Qt::darkGray, QColor(10, 20, 30),
                              QColor(200, 100, 50), QColor(50, 100, 200), QColor(90, 90, 10), QColor(1, 2, 3),
                              QColor(120, 60, 240), QColor(240, 120, 60), QColor(60, 240, 120), QColor(33, 66, 99)};
    int k = 0;
    for (const QColor &c : colours)
        WritePicture(Path(QStringLiteral("p%1.png").arg(k++)), 60, 40, c);
    Open(Dir.path());
    ASSERT_EQ(Form->Thumbnails.size(), std::size(colours));

    QWidget *viewport = Form->ScrollBox1->viewport();
    for (const int wanted : {0, 150}) {
        Form->ScrollBox1->verticalScrollBar()->setValue(wanted);
        const int scroll = Form->ScrollBox1->verticalScrollBar()->value();
        // setValue clamps to the bar's range, so this makes sure the canvas really is scrolled as
        // far as wanted.
        ASSERT_EQ(scroll, wanted);
        const QImage shown = viewport->grab().toImage();
        int checked = 0;
        const double ratio = shown.devicePixelRatio();
        for (const TThumbnail *cell : Form->Thumbnails) {
            // Every cell in device pixels, at the device pixel of its place.
            const QImage expected = Shown(cell);
            // The scroll is rounded separately from the origin. At a ratio of 1.25 a scroll of 150
            // is 187.5 device pixels, and floor(-187.5 + 0.5) gives -187, so the canvas moves up
            // by 187 and not 188.
            const QPoint origin = Form->ThumbnailGrid->Style.DeviceCellOrigin(cell->Left, cell->Top);
            // The canvas is scrolled by whole device pixels, half of one upwards.
            const QRect place(origin + QPoint(0, int(std::floor(-scroll * ratio + 0.5))), expected.size());
            // Only cells wholly in view can be compared. Scrolled by 150, the first row starts at
            // 2 - 150 = -148 and is passed over.
            if (!shown.rect().contains(place))
                continue;
            ++checked;
            // Both sides are brought to one format first, because images of different formats do
            // not compare as equal.
            EXPECT_EQ(shown.copy(place).convertToFormat(QImage::Format_RGB32),
                      expected.convertToFormat(QImage::Format_RGB32))
                << cell->Left << "," << cell->Top << " scrolled by " << scroll;
        }
        // Guards against passing with nothing compared. Three full rows must be in view each time:
        // rows 1 to 3 when unscrolled, and rows 2 to 4 when scrolled by 150, the last of these
        // ending at 485 + 159 - 150 = 494.
        EXPECT_GE(checked, 18) << scroll;
        // Between the cells, the area's background.
        EXPECT_EQ(PixelAt(shown, 161, 100), Background());
    }
}
