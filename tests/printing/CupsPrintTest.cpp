// Printing through the print system: the reports go to the default CUPS
// queue, a CUPS-PDF printer of the tree's own scheduler that scripts/cups.sh
// sets up, and the PDF files it writes are read back. Skipped where no such
// queue is ready.
#include "PdfCheck.h"
#include "PrintingFixture.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrinterInfo>
#include <QSet>
#include <QThread>

namespace {

QString CupsPdfDir()
{
    const QByteArray dir = qgetenv("VORTANE_PDF_DIR");
    return dir.isEmpty() ? QStringLiteral(VORTANE_SOURCE_DIR "/build/cups/pdf") : QString::fromLocal8Bit(dir);
}

QSet<QString> PdfFiles()
{
    QSet<QString> files;
    QDirIterator it(CupsPdfDir(), {QStringLiteral("*.pdf")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.insert(it.next());
    return files;
}

// The PDF file the queue writes for the job just sent, once it is complete.
QString AwaitNewPdf(const QSet<QString> &before)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 90000) {
        for (const QString &file : PdfFiles())
            if (!before.contains(file) && ReadPdfInfo(file).Pages > 0)
                return file;
        QThread::msleep(200);
    }
    return QString();
}

} // namespace

class CupsPrintTest : public PrintingFixture
{
protected:
    void SetUp() override
    {
        PrintingFixture::SetUp();
        // Only the tree's own scheduler (scripts/cups.sh), never the system's.
        if (qEnvironmentVariableIsEmpty("CUPS_SERVER"))
            GTEST_SKIP() << "CUPS_SERVER is not set (eval \"$(bash scripts/cups.sh env)\")";
        const QPrinterInfo queue = QPrinterInfo::defaultPrinter();
        if (queue.isNull() || !queue.makeAndModel().contains(QStringLiteral("PDF"), Qt::CaseInsensitive) ||
            !QFileInfo(CupsPdfDir()).isDir())
            GTEST_SKIP() << "no CUPS-PDF queue as the default printer (scripts/cups.sh start sets one up)";
    }
};

TEST_F(CupsPrintTest, ThumbnailSheetAndPictureReachTheQueue)
{
    OpenFolder(Fixture("sheet"));
    MessageDlgResponder = [](QMessageBox &) { return mrYes; };
    QSet<QString> before = PdfFiles();
    Guarded([] { PrincipalForm->Imprimerlesvignettes1Click(); });
    EXPECT_TRUE(Errors.empty());
    ASSERT_TRUE(QuickReportMosaic->LastRunStartedJob());
    const QString sheet = AwaitNewPdf(before);
    ASSERT_FALSE(sheet.isEmpty()) << "the queue wrote no PDF file";
    const PdfInfo info = ReadPdfInfo(sheet);
    EXPECT_EQ(info.Pages, 1);
    EXPECT_TRUE(IsA4Portrait(info)) << info.PageSizePt.width() << " x " << info.PageSizePt.height();
    const QImage page = RenderPdfPage(sheet, 1, 50);
    ASSERT_FALSE(page.isNull());
    EXPECT_TRUE(Near(ColorAt(page, CellX(0), CellY(0), 50), QColor(255, 0, 0)));
    EXPECT_TRUE(Near(ColorAt(page, CellX(0), CellY(2) - 10, 50), Qt::white));
    EXPECT_TRUE(Near(ColorAt(page, CellX(1), CellY(0), 50), QColor(255, 128, 0)));
    EXPECT_TRUE(Near(ColorAt(page, CellX(2), CellY(0), 50), Qt::white));
    QFile::remove(sheet);

    before = PdfFiles();
    TPicture picture;
    auto bitmap = std::make_unique<TBitmap>(800, 600);
    bitmap->Canvas().fill(QColor(0, 0, 255));
    picture.SetGraphic(std::move(bitmap));
    QuickReportImage->PrintPicture(picture);
    const QString single = AwaitNewPdf(before);
    ASSERT_FALSE(single.isEmpty()) << "the queue wrote no PDF file";
    const PdfInfo one = ReadPdfInfo(single);
    EXPECT_EQ(one.Pages, 1);
    EXPECT_TRUE(IsA4Portrait(one));
    const QImage shot = RenderPdfPage(single, 1, 50);
    // Scaled to the box's width, 127 mm high, centred on 148.64 mm.
    EXPECT_TRUE(Near(ColorAt(shot, 105, 148.64, 50), QColor(0, 0, 255)));
    EXPECT_TRUE(Near(ColorAt(shot, 105, 148.64 - 66, 50), Qt::white));
    QFile::remove(single);
}
