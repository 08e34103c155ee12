// The thumbnail sheet: what it prints from the main window's file list, its
// failures, the main window's commands, and its preview.
#include "PdfCheck.h"
#include "PrintingFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace {

const QColor Red(255, 0, 0), Green(0, 192, 0), Blue(0, 0, 255), Yellow(255, 255, 0), Magenta(255, 0, 255),
    Cyan(0, 255, 255), Orange(255, 128, 0), White(255, 255, 255);

// Hues step by 37 degrees and wrap at 360, so neighbouring cells differ clearly and none of the
// first 360 share a hue. Cell 23 gets 851 % 360 = 131, cell 24 gets 168.
QColor CellColor(int i)
{
    return QColor::fromHsv((i * 37) % 360, 255, 220);
}

// Names are padded to three digits, 000.png, 001.png and so on, so that sorting by name gives the
// order of the numbers and cell i of the sheet has CellColor(i).
void WriteCells(const QString &folder, int count)
{
    for (int i = 0; i < count; ++i)
        WritePicture(QStringLiteral("%1/%2.png").arg(folder).arg(i, 3, 10, QLatin1Char('0')), 150, 150, CellColor(i));
}

} // namespace

// An upright A4 sheet holds 4 columns of 6 cells, filled downwards and then to the right: on a
// page, cell i is in column i / 6 and row i % 6. Cell 6 tops the second column, cell 23 ends the
// first page and cell 24 starts the second. CellX and CellY give a cell's centre on the paper in
// millimetres.
class MosaicTest : public PrintingFixture
{
};

TEST_F(MosaicTest, PrintsTheFolderColumnByColumn)
{
    OpenFolder(Fixture("sheet"));
    PrintToFiles(100);
    QuickReportMosaic->Print();
    // FileIndex counts the files taken from the list, so after a full run it equals the seven
    // pictures of the folder.
    EXPECT_EQ(QuickReportMosaic->FileIndex, 7);

    const PdfInfo info = ReadPdfInfo(SheetPdf());
    EXPECT_EQ(info.Pages, 1);
    EXPECT_TRUE(IsA4Portrait(info)) << info.PageSizePt.width() << " x " << info.PageSizePt.height();
    const QImage page = RenderPdfPage(SheetPdf(), 1, 50);
    ASSERT_FALSE(page.isNull());
    struct Cell
    {
        int column, row;
        QColor color;
    };
    const Cell cells[] = {
        {0, 0, Red}, {0, 1, Green}, {0, 2, Blue}, {0, 3, Yellow}, {0, 4, Magenta}, {0, 5, Cyan},
        {1, 0, Orange}, // the seventh picture tops the second column
        {1, 1, White},  {2, 0, White}, {3, 0, White},
    };
    for (const Cell &c : cells) {
        SCOPED_TRACE(testing::Message() << "column " << c.column << " row " << c.row);
        EXPECT_TRUE(Near(ColorAt(page, CellX(c.column), CellY(c.row), 50), c.color, 48))
            << ColorAt(page, CellX(c.column), CellY(c.row), 50).name().toStdString();
    }
    // 100 x 80 at its natural size, centred: 26.46 x 21.17 mm, so 12 mm left
    // of the box's centre is paper.
    EXPECT_TRUE(Near(ColorAt(page, CellX(0) - 10, CellY(0), 50), Red, 48));
    // Half of 26.46 mm is 13.23: 10 mm left of the centre is still picture and 15 is paper,
    // whereas a picture enlarged to the box would be red at 15 too.
    EXPECT_TRUE(Near(ColorAt(page, CellX(0) - 15, CellY(0), 50), White, 48));
    // 138 x 50 scaled to the box's width: 13.1 mm high, centred vertically.
    EXPECT_TRUE(Near(ColorAt(page, CellX(0) - 16, CellY(2), 50), Blue, 48));
    // Half of 13.1 mm is about 6.5, so 10 mm above the centre is paper; a stretched picture would
    // be blue here.
    EXPECT_TRUE(Near(ColorAt(page, CellX(0), CellY(2) - 10, 50), White, 48));
    // 140 x 140 palette bitmap scaled into the whole box.
    EXPECT_TRUE(Near(ColorAt(page, CellX(0) - 16, CellY(3) - 16, 50), Yellow, 48));
}

TEST_F(MosaicTest, ANameThatIsNotUtf8IsPrintedLikeTheOthers)
{
    QTemporaryDir dir;
    WritePicture(dir.filePath(QStringLiteral("a.png")), 100, 80, Red);
    WritePicture(dir.filePath(QStringLiteral("tmp.png")), 100, 80, Green);
    // The byte 0xE9 followed by a plain letter or a dot is not valid UTF-8, so the name does not
    // survive ordinary decoding into a QString; the file is written under a plain name first and
    // renamed by its bytes. It sorts after a.png and must fill the second cell.
    RenameToBytes(dir.filePath(QStringLiteral("tmp.png")), "b \xE9t\xE9.png");
    OpenFolder(dir.path());
    PrintToFiles(100);
    QuickReportMosaic->Print();
    EXPECT_EQ(QuickReportMosaic->FileIndex, 2);
    EXPECT_TRUE(Errors.empty());
    const QImage page = RenderPdfPage(SheetPdf(), 1, 50);
    ASSERT_FALSE(page.isNull());
    EXPECT_TRUE(Near(ColorAt(page, CellX(0), CellY(0), 50), Red, 48));
    EXPECT_TRUE(Near(ColorAt(page, CellX(0), CellY(1), 50), Green, 48));
}

TEST_F(MosaicTest, TwentyFivePicturesTakeTwoPages)
{
    QTemporaryDir folder;
    WriteCells(folder.path(), 25);
    OpenFolder(folder.path());
    PrintToFiles(50);
    QuickReportMosaic->Print();
    EXPECT_EQ(ReadPdfInfo(SheetPdf()).Pages, 2);
    const QImage first = RenderPdfPage(SheetPdf(), 1, 50);
    EXPECT_TRUE(Near(ColorAt(first, CellX(3), CellY(5), 50), CellColor(23), 48));
    const QImage second = RenderPdfPage(SheetPdf(), 2, 50);
    EXPECT_TRUE(Near(ColorAt(second, CellX(0), CellY(0), 50), CellColor(24), 48));
    EXPECT_TRUE(Near(ColorAt(second, CellX(0), CellY(1), 50), White, 48));
    EXPECT_TRUE(Near(ColorAt(second, CellX(1), CellY(0), 50), White, 48));
}

TEST_F(MosaicTest, DataCallbackReadsTheListAtEveryCall)
{
    QTemporaryDir folder;
    WriteCells(folder.path(), 2);
    OpenFolder(folder.path());
    TQuickReportMosaic &r = *QuickReportMosaic;
    EXPECT_EQ(r.FileIndex, 0);
    bool more = false;
    // The callback is called directly, with no report running. Each call loads the file at
    // FileIndex, moves the index on and sets more to true; at the end of the list it sets false
    // and leaves index and picture alone.
    r.QuickRepNeedData(&r, more);
    EXPECT_TRUE(more);
    EXPECT_EQ(r.FileIndex, 1);
    EXPECT_EQ(r.QRImageNOM->Picture.Width(), 150);
    // A folder opened meanwhile changes the remaining cells, even where its
    // files have the same names as those decoded ahead from the first one.
    QTemporaryDir other;
    WritePicture(other.filePath(QStringLiteral("000.png")), 90, 60, Red);
    WritePicture(other.filePath(QStringLiteral("001.png")), 80, 40, Red);
    OpenFolder(other.path());
    r.QuickRepNeedData(&r, more);
    EXPECT_TRUE(more);
    // Index 1 of the new list is 80 pixels wide; 150 would mean that a picture decoded ahead from
    // the first folder was used, and 90 that the reading had started over.
    EXPECT_EQ(r.QRImageNOM->Picture.Width(), 80);
    EXPECT_EQ(r.FileIndex, 2);
    r.QuickRepNeedData(&r, more);
    EXPECT_FALSE(more);
    EXPECT_EQ(r.FileIndex, 2);
    EXPECT_EQ(r.QRImageNOM->Picture.Width(), 80); // keeps the last file loaded

    bool go = true;
    // Starting a run rewinds the list, and leaves go true so that printing proceeds.
    r.QuickRepBeforePrint(&r, go);
    EXPECT_TRUE(go);
    EXPECT_EQ(r.FileIndex, 0);
}

TEST_F(MosaicTest, CellPicturesKeepNoMorePixelsThanTheirBoxNeeds)
{
    OpenFolder(Fixture("sheet"));
    // The last cell, 07.png, is 2000 x 1500; its box is 143 pixels at 100
    // dpi, and 428 at 300 dpi, which is all a 1200-dpi printer is sent.
    for (const auto &[dpi, box] : {std::pair{100, 143}, std::pair{1200, 428}}) {
        SCOPED_TRACE(testing::Message() << dpi << " dpi");
        PrintToFiles(dpi);
        QuickReportMosaic->Print();
        const TPicture &picture = QuickReportMosaic->QRImageNOM->Picture;
        // Width and Height keep telling the file's size although the pixels held are fewer, so the
        // two must not be used in place of each other.
        EXPECT_EQ(picture.Width(), 2000);
        EXPECT_EQ(picture.Height(), 1500);
        ASSERT_TRUE(picture.Graphic());
        EXPECT_LE(picture.Graphic()->Image().width(), box);
        EXPECT_LE(picture.Graphic()->Image().height(), box);
    }
}

// Photographs may go to the printer as JPEG; pictures of few colours and
// sharp edges keep every pixel. The same in the PDF the preview saves.
TEST_F(MosaicTest, PhotographsGoAsJpegAndOtherPicturesLosslessly)
{
    OpenFolder(Fixture("sheet"));
    PrintToFiles(300);
    QuickReportMosaic->Print();
    const QString saved = Out.filePath(QStringLiteral("saved.pdf"));
    TQRStandardPreview::SaveFileNameHook = [&](QWidget *) { return saved; };
    // The hooks stand in for the user: one names the file and the other saves as soon as the
    // window shows, so saved.pdf exists when PreviewReport returns.
    TQRStandardPreview::ShowHook = [](TQRStandardPreview &w) { w.SaveReport(); };
    PreviewReport(*QuickReportMosaic);
    for (const QString &pdf : {SheetPdf(), saved}) {
        SCOPED_TRACE(pdf.toStdString());
        const std::vector<PdfImage> images = ListPdfImages(pdf);
        const char *const files[] = {"01.png", "02.jpg", "03.png", "04.bmp", "05.png", "06.jpg", "07.png"};
        ASSERT_EQ(images.size(), std::size(files));
        for (size_t i = 0; i < images.size(); ++i) {
            SCOPED_TRACE(files[i]);
            const bool photo = QString::fromLatin1(files[i]).endsWith(QStringLiteral(".jpg"));
            EXPECT_EQ(images[i].Encoding, photo ? "jpeg" : "image");
            EXPECT_EQ(images[i].Colour, "rgb");
        }
    }
}

TEST_F(MosaicTest, AnUnknownExtensionStopsTheSheetAfterTheCellsBeforeIt)
{
    OpenFolder(Fixture("psp"));
    PrintToFiles(100);
    MessageDlgResponder = [](QMessageBox &) { return mrYes; };
    Guarded([] { PrincipalForm->Imprimerlesvignettes1Click(); });
    EXPECT_EQ(Errors, std::vector<QString>{QStringLiteral("Extension de fichier image inconnue (.PSP)")});
    // The two good files count and the refused one does not: the index stays on the file that
    // failed, and the page begun is still printed with its two cells.
    EXPECT_EQ(QuickReportMosaic->FileIndex, 2);
    EXPECT_FALSE(QuickReportMosaic->Running());
    ASSERT_EQ(ReadPdfInfo(SheetPdf()).Pages, 1);
    const QImage page = RenderPdfPage(SheetPdf(), 1, 50);
    EXPECT_TRUE(Near(ColorAt(page, CellX(0), CellY(0), 50), Red, 48));
    EXPECT_TRUE(Near(ColorAt(page, CellX(0), CellY(1), 50), Green, 48));
    EXPECT_TRUE(Near(ColorAt(page, CellX(0), CellY(2), 50), White, 48));
    EXPECT_TRUE(Near(ColorAt(page, CellX(0), CellY(3), 50), White, 48));

    // In the preview the two cells stay in the window, and the error shows.
    Errors.clear();
    // Stays -1 if the window never shows. The error has to be reported before that, which is why
    // the hook already counts one.
    int pages = -1;
    TQRStandardPreview::ShowHook = [&](TQRStandardPreview &w) {
        pages = w.PageCount();
        EXPECT_EQ(Errors.size(), 1u);
    };
    PrincipalForm->Aperuavantimpression2Click();
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(Errors, std::vector<QString>{QStringLiteral("Extension de fichier image inconnue (.PSP)")});
}

TEST_F(MosaicTest, AFileGoneSinceTheListWasReadStopsTheSheetThere)
{
    QTemporaryDir folder;
    WriteCells(folder.path(), 30);
    OpenFolder(folder.path());
    // Removed after the folder was read, so the list still names it. Cell 26 would be the third on
    // the second page (26 - 24 = 2): rows 0 and 1 are printed and row 2 stays paper, though files
    // 027 to 029 exist.
    ASSERT_TRUE(QFile::remove(folder.filePath(QStringLiteral("026.png"))));
    PrintToFiles(50);
    Guarded([] { QuickReportMosaic->Print(); });
    EXPECT_EQ(Errors, std::vector<QString>{QStringLiteral("Impossible d'ouvrir le fichier 026.png")});
    EXPECT_EQ(QuickReportMosaic->FileIndex, 26);
    ASSERT_EQ(ReadPdfInfo(SheetPdf()).Pages, 2);
    const QImage second = RenderPdfPage(SheetPdf(), 2, 50);
    EXPECT_TRUE(Near(ColorAt(second, CellX(0), CellY(1), 50), CellColor(25), 48));
    EXPECT_TRUE(Near(ColorAt(second, CellX(0), CellY(2), 50), White, 48));
}

TEST_F(MosaicTest, PrintCommandAsksFirstAndOnlyWithAFolderOpen)
{
    PrintToFiles();
    std::vector<QString> asked;
    // The responder captures this by reference, so setting it later changes the next reply.
    int answer = mrNo;
    MessageDlgResponder = [&](QMessageBox &box) {
        asked.push_back(box.text());
        return answer;
    };
    // No folder open: not even the question.
    QuickReportMosaic->FileIndex = 5;
    // The index 5 is a marker: a run that starts would rewind it to 0. It survives the missing
    // folder and the No, and only the Yes clears it.
    PrincipalForm->Imprimerlesvignettes1Click();
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(QuickReportMosaic->FileIndex, 5);

    QTemporaryDir empty;
    OpenFolder(empty.path());
    PrincipalForm->Imprimerlesvignettes1Click(); // No
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], QStringLiteral("Voulez-vous vraiment imprimer les vignettes ?            "));
    EXPECT_EQ(QuickReportMosaic->FileIndex, 5);

    // A folder without pictures: Yes gives no page and no job.
    answer = mrYes;
    PrincipalForm->Imprimerlesvignettes1Click();
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(QuickReportMosaic->FileIndex, 0);
    EXPECT_FALSE(QuickReportMosaic->LastRunStartedJob());
    EXPECT_FALSE(QFileInfo::exists(SheetPdf()));
    EXPECT_TRUE(Errors.empty());
}

TEST_F(MosaicTest, NoPrinterInstalledGivesNoErrorAndNoOutput)
{
    OpenFolder(Fixture("sheet"));
    TQuickRep::PrintersInstalledHook = [] { return false; };
    MessageDlgResponder = [](QMessageBox &) { return mrYes; };
    QuickReportMosaic->FileIndex = 3;
    Guarded([] { PrincipalForm->Imprimerlesvignettes1Click(); });
    EXPECT_TRUE(Errors.empty());
    EXPECT_EQ(QuickReportMosaic->FileIndex, 3); // the run never began
    EXPECT_FALSE(QuickReportMosaic->LastRunStartedJob());

    QuickReportImage->QRImage1->Picture.SetGraphic(std::make_unique<TBitmap>(10, 10));
    // The argument is the report's own picture, so source and target are the same object; that
    // must work as well as a picture from elsewhere.
    EXPECT_NO_THROW(QuickReportImage->PrintPicture(QuickReportImage->QRImage1->Picture));
    EXPECT_FALSE(QuickReportImage->LastRunStartedJob());
}

TEST_F(MosaicTest, PreviewWithoutFolderShowsNoPage)
{
    int shown = 0;
    TQRStandardPreview::ShowHook = [&](TQRStandardPreview &w) {
        // Counted because the window must open even with nothing to show; without the count, a
        // hook never called would pass unnoticed.
        ++shown;
        EXPECT_EQ(w.PageCount(), 0);
        EXPECT_EQ(w.CurrentPage(), 0);
        EXPECT_EQ(w.windowTitle(), QStringLiteral(" Aperçu avant impression"));
    };
    PrincipalForm->Aperuavantimpression2Click();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(Errors.empty());
}

TEST_F(MosaicTest, PreviewPrintStartsAgainFromTheFirstFileAndSavesPdf)
{
    OpenFolder(Fixture("sheet"));
    PrintToFiles(100);
    const QString saved = Out.filePath(QStringLiteral("saved.pdf"));
    TQRStandardPreview::SaveFileNameHook = [&](QWidget *) { return saved; };
    TQRStandardPreview::ShowHook = [&](TQRStandardPreview &w) {
        EXPECT_EQ(w.PageCount(), 1);
        EXPECT_EQ(QuickReportMosaic->FileIndex, 7);
        w.SaveReport();
        // A wrong index left by something else must not matter: printing rewinds to 0. Started
        // from 4, the first cell would be the magenta of the fifth file, not the red checked
        // below.
        QuickReportMosaic->FileIndex = 4;
        w.PrintReport();
        EXPECT_EQ(QuickReportMosaic->FileIndex, 7);
    };
    PrincipalForm->Aperuavantimpression2Click();
    const PdfInfo printed = ReadPdfInfo(SheetPdf());
    EXPECT_EQ(printed.Pages, 1);
    const QImage page = RenderPdfPage(SheetPdf(), 1, 50);
    EXPECT_TRUE(Near(ColorAt(page, CellX(0), CellY(0), 50), Red, 48));
    const PdfInfo kept = ReadPdfInfo(saved);
    EXPECT_EQ(kept.Pages, 1);
    EXPECT_TRUE(IsA4Portrait(kept));
    const QImage savedPage = RenderPdfPage(saved, 1, 50);
    EXPECT_TRUE(Near(ColorAt(savedPage, CellX(1), CellY(0), 50), Orange, 48));
}

TEST_F(MosaicTest, PrinterSetUpInThePreviewStaysWithThatReport)
{
    QTemporaryDir folder;
    WriteCells(folder.path(), 30);
    OpenFolder(folder.path());
    PrintToFiles(50);
    // The main window's printer dialogs change the shared printer only.
    PrinterDialogResponder = [](QDialog &dialog) {
        // One responder serves both commands, whose dialogs are of different classes, so the
        // printer is fetched from whichever it is.
        QPrinter *shared = nullptr;
        if (auto *print = qobject_cast<QPrintDialog *>(&dialog))
            shared = print->printer();
        else if (auto *setup = qobject_cast<QPageSetupDialog *>(&dialog))
            shared = setup->printer();
        EXPECT_EQ(shared, &Printer());
        shared->setPageOrientation(QPageLayout::Landscape);
        return int(QDialog::Accepted);
    };
    PrincipalForm->Slectionnerlimprimante1Click();
    PrincipalForm->Configurerlimpression1Click();
    EXPECT_EQ(Printer().pageLayout().orientation(), QPageLayout::Landscape);
    // Put back upright, so that the landscape seen later can have come only from the preview's own
    // set-up.
    Printer().setPageOrientation(QPageLayout::Portrait);
    EXPECT_EQ(QuickReportMosaic->PrinterSettings.Orientation, QPageLayout::Portrait);

    // The preview's set-up: landscape, two copies, pages 2 to 2, still to
    // the same file. (Building the dialog on a machine with printers selects
    // the default printer in its printer; accepting the real dialog would put
    // the file back, so the answer says it explicitly.)
    const QString sheetFile = QuickReportMosaic->PrinterSettings.OutputFileName;
    PrinterDialogResponder = [sheetFile](QDialog &dialog) {
        auto *print = qobject_cast<QPrintDialog *>(&dialog);
        EXPECT_TRUE(print);
        QPrinter *p = print->printer();
        // The preview's dialog works on a printer other than the shared one; changes made there
        // are carried into this report's settings once accepted.
        EXPECT_NE(p, &Printer());
        p->setOutputFileName(sheetFile);
        p->setPageOrientation(QPageLayout::Landscape);
        p->setCopyCount(2);
        p->setPrintRange(QPrinter::PageRange);
        p->setFromTo(2, 2);
        return int(QDialog::Accepted);
    };
    TQRStandardPreview::ShowHook = [](TQRStandardPreview &w) { w.PrinterSetup(); };
    PrincipalForm->Aperuavantimpression2Click();
    const TQRPrinterSettings &s = QuickReportMosaic->PrinterSettings;
    EXPECT_EQ(s.Orientation, QPageLayout::Landscape);
    EXPECT_EQ(s.Copies, 2);
    EXPECT_EQ(s.FirstPage, 2);
    EXPECT_EQ(s.LastPage, 2);
    const TQRPrinterSettings &other = QuickReportImage->PrinterSettings;
    EXPECT_EQ(other.Orientation, QPageLayout::Portrait);
    EXPECT_EQ(other.Copies, 1);
    EXPECT_EQ(other.FirstPage, 0);

    // Later direct prints keep them: 30 cells on landscape paper (16 a page)
    // make 2 pages, of which the second alone is printed.
    QuickReportMosaic->Print();
    // LastPageCount counts the pages laid out, not those sent: cells 0 to 15 make page 1 and 16 to
    // 29 page 2, so the file's only page starts with cell 16.
    EXPECT_EQ(QuickReportMosaic->LastPageCount(), 2);
    const PdfInfo info = ReadPdfInfo(SheetPdf());
    EXPECT_EQ(info.Pages, 1);
    EXPECT_GT(info.PageSizePt.width(), info.PageSizePt.height());
    const QImage page = RenderPdfPage(SheetPdf(), 1, 50);
    EXPECT_TRUE(Near(ColorAt(page, CellX(0), CellY(0), 50), CellColor(16), 48));

    // An empty picture still gives a page, which is enough to show that this report prints upright
    // after the other was turned.
    QuickReportImage->PrintPicture(TPicture());
    EXPECT_TRUE(IsA4Portrait(ReadPdfInfo(PicturePdf())));
}
