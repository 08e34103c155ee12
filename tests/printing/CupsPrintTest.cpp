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
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRandomGenerator>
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

// The scheduler's spool folder, where it keeps every job's documents
// (d<job>-<n>) and attributes (c<job>).
QString SpoolDir()
{
    return qEnvironmentVariable("VORTANE_CUPS_SPOOL");
}

QSet<QString> SpoolDocuments()
{
    QSet<QString> files;
    QDirIterator it(SpoolDir(), {QStringLiteral("d*")}, QDir::Files);
    while (it.hasNext())
        files.insert(it.next());
    return files;
}

QByteArray JobAttributes(const QString &document)
{
    QFile control(QFileInfo(document).dir().filePath(QLatin1Char('c') + QFileInfo(document).fileName().mid(1, 5)));
    return control.open(QIODevice::ReadOnly) ? control.readAll() : QByteArray();
}

// The document of the job just handed to queue: the data the program sent.
QString AwaitJobDocument(const QSet<QString> &before, const QString &queue)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 30000) {
        for (const QString &file : SpoolDocuments())
            if (!before.contains(file) && JobAttributes(file).contains("/printers/" + queue.toUtf8()))
                return file;
        QThread::msleep(100);
    }
    return QString();
}

// A job attribute's value as the scheduler keeps it (IPP: the name, then the
// value's length in two bytes and the value).
QByteArray JobAttribute(const QString &document, const QByteArray &name)
{
    const QByteArray all = JobAttributes(document);
    const qsizetype at = all.indexOf(name);
    if (at < 0 || at + name.size() + 2 > all.size())
        return QByteArray();
    const qsizetype start = at + name.size();
    const int length = (uchar(all[start]) << 8) | uchar(all[start + 1]);
    return all.mid(start + 2, length);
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
    EXPECT_TRUE(Near(ColorAt(page, CellX(0), CellY(0), 50), QColor(255, 0, 0), 48));
    EXPECT_TRUE(Near(ColorAt(page, CellX(0), CellY(2) - 10, 50), Qt::white, 48));
    EXPECT_TRUE(Near(ColorAt(page, CellX(1), CellY(0), 50), QColor(255, 128, 0), 48));
    EXPECT_TRUE(Near(ColorAt(page, CellX(2), CellY(0), 50), Qt::white, 48));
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
    EXPECT_TRUE(Near(ColorAt(shot, 105, 148.64, 50), QColor(0, 0, 255), 48));
    EXPECT_TRUE(Near(ColorAt(shot, 105, 148.64 - 66, 50), Qt::white, 48));
    QFile::remove(single);
}

// A 1200-dpi queue and a raw queue whose default is monochrome: the sheet
// arrives in colour, its pictures with the pixels their boxes need at 300
// dpi, the photograph as JPEG and the sharp-edged PNG exactly.
TEST_F(CupsPrintTest, HighResolutionAndMonochromeQueuesGetColourPicturesTheirBoxesNeed)
{
    if (SpoolDir().isEmpty() || !QFileInfo(SpoolDir()).isReadable())
        GTEST_SKIP() << "the scheduler's spool folder (VORTANE_CUPS_SPOOL) cannot be read";
    QTemporaryDir folder;
    QImage photo(1600, 1200, QImage::Format_RGB32);
    {
        QPainter p(&photo);
        QLinearGradient light(0, 0, 1600, 1200);
        light.setColorAt(0, QColor(40, 90, 200));
        light.setColorAt(1, QColor(230, 160, 60));
        p.fillRect(photo.rect(), light);
    }
    QRandomGenerator grain(7);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); x += 3)
            photo.setPixel(x, y, photo.pixel(x, y) ^ grain.bounded(8u));
    ASSERT_TRUE(photo.save(folder.filePath(QStringLiteral("a-photo.jpg")), "JPEG", 90));
    // 120 x 90 pixels, shown at its natural size: sent as it is.
    QImage sharp(120, 90, QImage::Format_RGB32);
    sharp.fill(Qt::white);
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x)
            if ((x / 3 + y / 5) % 4 == 0)
                sharp.setPixel(x, y, (x / 30) % 2 ? qRgb(200, 0, 0) : qRgb(0, 0, 0));
    ASSERT_TRUE(sharp.save(folder.filePath(QStringLiteral("b-sharp.png"))));
    OpenFolder(folder.path());
    MessageDlgResponder = [](QMessageBox &) { return mrYes; };

    for (const QString &queue : {QStringLiteral("VortanePDF1200"), QStringLiteral("VortaneRaw")}) {
        SCOPED_TRACE(queue.toStdString());
        ASSERT_FALSE(QPrinterInfo::printerInfo(queue).isNull()) << "scripts/cups.sh sets this queue up";
        QuickReportMosaic->PrinterSettings.PrinterName = queue;
        const QSet<QString> before = SpoolDocuments();
        Guarded([] { PrincipalForm->Imprimerlesvignettes1Click(); });
        EXPECT_TRUE(Errors.empty());
        ASSERT_TRUE(QuickReportMosaic->LastRunStartedJob());
        const QString job = AwaitJobDocument(before, queue);
        ASSERT_FALSE(job.isEmpty()) << "no job document in " << SpoolDir().toStdString();
        EXPECT_EQ(JobAttribute(job, "print-color-mode"), QByteArray("color"));
        const std::vector<PdfImage> images = ListPdfImages(job);
        ASSERT_EQ(images.size(), 2u);
        for (const PdfImage &image : images) {
            EXPECT_EQ(image.Colour, "rgb");
            EXPECT_LE(image.XPpi, 300.5);
            EXPECT_LE(image.YPpi, 300.5);
        }
        EXPECT_EQ(images[0].Encoding, "jpeg");
        EXPECT_EQ(images[0].Size, QSize(428, 321));
        EXPECT_EQ(images[1].Encoding, "image");
        const QImage sent = ExtractPdfImage(job, 1);
        ASSERT_FALSE(sent.isNull());
        EXPECT_TRUE(sent.convertToFormat(QImage::Format_RGB32) == sharp) << "the PNG cell's pixels changed";
    }

    // Choosing the raw queue in the preview's set-up turns the dialog's
    // printer grey by itself (Qt knows no colour for it): not the user's
    // choice, so the sheet stays in colour.
    QuickReportMosaic->PrinterSettings.PrinterName = QStringLiteral("VortanePDF1200");
    PrinterDialogResponder = [](QDialog &dialog) {
        QPrinter *p = qobject_cast<QPrintDialog *>(&dialog)->printer();
        p->setOutputFormat(QPrinter::NativeFormat);
        p->setPrinterName(QStringLiteral("VortaneRaw"));
        EXPECT_EQ(p->colorMode(), QPrinter::GrayScale);
        return int(QDialog::Accepted);
    };
    TQRStandardPreview::ShowHook = [](TQRStandardPreview &w) { w.PrinterSetup(); };
    PrincipalForm->Aperuavantimpression2Click();
    EXPECT_EQ(QuickReportMosaic->PrinterSettings.PrinterName, QStringLiteral("VortaneRaw"));
    EXPECT_FALSE(QuickReportMosaic->PrinterSettings.Grayscale);
}
