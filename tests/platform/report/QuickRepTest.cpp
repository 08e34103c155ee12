// The report engine: the run's order of events, the data callback protocol,
// printing to a PDF file through the report's own printer, failures.
#include "platform/controls/Application.h"
#include "platform/graphics/ColourProfile.h"
#include "platform/graphics/DisplayProfile.h"
#include "platform/report/QRPrev.h"
#include "platform/report/QuickRpt.h"

#include "TestSupport.h"
#include "printing/PdfCheck.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QTest>
#include <QScreen>
#include <QTimer>

#include <optional>

#include <gtest/gtest.h>

namespace {

// Runs pdfinfo on the file and reads the number after "Pages:". A file that is absent or a tool
// that does not start gives no such line and so -1, which can match none of the page counts the
// tests expect.
int PdfPages(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {file});
    p.waitForFinished(30000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    for (const QString &line : out.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// A report of cells like the thumbnail sheet's, each with a picture box.
class TestReport : public TQuickRep
{
public:
    // The bands have the heights used in the layout tests: 431 and 132 tenths of a millimetre
    // leave 2638 for the cells of a column, so six fit and four columns make 24 cells a page. The
    // page counts in the tests below rest on that 24.
    TestReport()
    {
        Page.Columns = 4;
        Box = AddBand(TQRBandType::rbDetail, 43.13, 47.36)->AddImage();
        // The box is given twice, in millimetres and as its design size in pixels: 137 pixels at
        // 96 per inch are 36.25 mm.
        Box->SetBounds(5.56, 3.44, 36.25, 36.25, QSize(137, 137));
        Box->Picture.SetGraphic(std::make_unique<TBitmap>(137, 137));
        AddBand(TQRBandType::rbPageFooter, 13.23, 189.97);
        ReportTitle = QStringLiteral(" Aperçu avant impression");
    }
    TQRImageAdapter *Box;
    // Not cleared between runs: a report run twice holds the events of both, so a test that
    // compares the whole list needs a fresh report.
    std::vector<QString> Events;

protected:
    void RunStarted() override { Events.push_back(QStringLiteral("started")); }
    void RunFinished() override { Events.push_back(QStringLiteral("finished")); }
};

class QuickRepTest : public ::testing::Test
{
protected:
    // The hooks are shared by the whole process and many hold references to a test's local
    // variables. They are cleared here, which happens after a failed assertion too, so that no
    // later test calls into variables that are gone.
    void TearDown() override
    {
        TQuickRep::PrintersInstalledHook = nullptr;
        TQRStandardPreview::ShowHook = nullptr;
        TApplication::ExceptionHook = nullptr;
        PrinterDialogResponder = nullptr;
    }
    QTemporaryDir dir;
    QString Pdf(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
};

} // namespace

// Each answer is written to the flag in turn; a call past the end of a non-empty list answers
// false, and an empty list leaves the flag as it came. With 25 answers the callback is thus called
// 26 times, and the last call ends the run.
TEST_F(QuickRepTest, DataCallbackProtocol)
{
    // The flag the callback receives and what it answers, call by call.
    struct Case
    {
        const char *what;
        std::vector<bool> answers;
        int bands;
    };
    // In the third case the first call finds the flag true and leaves it, so one band prints; the
    // second finds it false and leaves it, so the run ends.
    const Case cases[] = {
        {"no data", {false}, 0},
        {"three cells", {true, true, true, false}, 3},
        {"a callback that leaves the flag prints one band", {}, 1},
        {"twenty-five cells", std::vector<bool>(25, true), 25},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TestReport report;
        std::vector<bool> received;
        int beforePrint = 0;
        report.BeforePrint = [&](TQuickRep *sender, bool &go) {
            EXPECT_EQ(sender, &report);
            EXPECT_TRUE(go);
            // No data may have been asked for yet: the event comes before the first callback.
            EXPECT_TRUE(received.empty());
            ++beforePrint;
        };
        report.OnNeedData = [&](QObject *sender, bool &more) {
            EXPECT_EQ(sender, &report);
            received.push_back(more);
            const size_t call = received.size() - 1;
            if (call < c.answers.size())
                more = c.answers[call];
            else if (!c.answers.empty())
                more = false;
        };
        TQRPageStore store;
        // ProduceInto returns the failure as an exception pointer instead of throwing it; null
        // means the run went through.
        EXPECT_FALSE(report.ProduceInto(store));
        EXPECT_EQ(beforePrint, 1);
        // One call for each band and one more that ends the run. It has to be an ASSERT, because
        // the next line reads the first element.
        ASSERT_EQ(int(received.size()), c.bands + 1);
        EXPECT_TRUE(received[0]); // MoreData starts on
        for (size_t i = 1; i < received.size(); ++i)
            EXPECT_FALSE(received[i]); // and is set off before every later call
        size_t items = 0;
        for (const auto &page : store.Pages)
            items += page.size();
        EXPECT_EQ(int(items), c.bands);
        // Division by 24 rounded up: 0 bands give 0 pages, 1 gives 24 / 24 = 1 and 25 give 48 / 24
        // = 2.
        EXPECT_EQ(int(store.Pages.size()), (c.bands + 23) / 24);
        // Both events come even when the run has no data and makes no page.
        EXPECT_EQ(report.Events, (std::vector<QString>{QStringLiteral("started"), QStringLiteral("finished")}));
    }
}

TEST_F(QuickRepTest, WithoutCallbackTheDetailBandPrintsOnce)
{
    TestReport report;
    TQRPageStore store;
    report.ProduceInto(store);
    ASSERT_EQ(store.Pages.size(), 1u);
    EXPECT_EQ(store.Pages[0].size(), 1u);

    // Cancelled by the before-print event: nothing at all.
    report.BeforePrint = [](TQuickRep *, bool &go) { go = false; };
    // The store still holds the page of the first run, so finding it empty also shows that a run
    // replaces what was there.
    report.ProduceInto(store);
    EXPECT_TRUE(store.Pages.empty());
}

TEST_F(QuickRepTest, PrintsToItsOwnPrinterAndStartsNoJobWithoutPages)
{
    TestReport report;
    int cells = 30;
    // True for 30 calls and false at the 31st. 30 cells fill one page of 24 and put 6 on a second.
    report.OnNeedData = [&](QObject *, bool &more) { more = cells-- > 0; };
    report.PrinterSettings.OutputFileName = Pdf("thirty.pdf");
    report.PrinterSettings.Resolution = 100;
    report.Print();
    EXPECT_TRUE(report.LastRunStartedJob());
    EXPECT_EQ(report.LastPageCount(), 2);
    EXPECT_EQ(PdfPages(Pdf("thirty.pdf")), 2);

    report.OnNeedData = [](QObject *, bool &more) { more = false; };
    report.PrinterSettings.OutputFileName = Pdf("empty.pdf");
    report.Print();
    EXPECT_FALSE(report.LastRunStartedJob());
    // The count belongs to the latest run: the 2 of the first print must not remain.
    EXPECT_EQ(report.LastPageCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(Pdf("empty.pdf")));
}

TEST_F(QuickRepTest, PageRangeLimitsThePrintedPages)
{
    TestReport report;
    int cells = 60;
    // The callback uses the counter up, so it is filled again as each run starts.
    report.BeforePrint = [&](TQuickRep *, bool &) { cells = 60; };
    report.OnNeedData = [&](QObject *, bool &more) { more = cells-- > 0; };
    report.PrinterSettings.OutputFileName = Pdf("range.pdf");
    report.PrinterSettings.Resolution = 72;
    report.PrinterSettings.FirstPage = 2;
    report.PrinterSettings.LastPage = 3;
    report.Print();
    // The range does not change the count of pages produced: 60 cells make pages of 24, 24 and 12,
    // of which only the second and third reach the file.
    EXPECT_EQ(report.LastPageCount(), 3);
    EXPECT_EQ(PdfPages(Pdf("range.pdf")), 2);
}

TEST_F(QuickRepTest, AFailureEndsTheRunAndKeepsThePagesBeforeIt)
{
    TestReport report;
    int call = 0;
    // The callback never answers false, so nothing but the exception ends this run.
    report.OnNeedData = [&](QObject *, bool &more) {
        if (++call == 27) // the 27th cell, second on page 2
            throw EInvalidGraphic(QStringLiteral("Extension de fichier image inconnue (.PSP)"));
        more = true;
    };
    report.PrinterSettings.OutputFileName = Pdf("stopped.pdf");
    report.PrinterSettings.Resolution = 72;
    try {
        report.Print();
        ADD_FAILURE() << "the failure did not reach the caller";
    } catch (const EInvalidGraphic &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Extension de fichier image inconnue (.PSP)"));
    }
    EXPECT_FALSE(report.Running());
    // The page under way when the failure came is printed too, not just the full one before it.
    EXPECT_EQ(PdfPages(Pdf("stopped.pdf")), 2);

    // The counter starts again so that the second run fails at the same call. Here the error is
    // returned with the pages, where Print threw it.
    call = 0;
    TQRPageStore store;
    const std::exception_ptr error = report.ProduceInto(store);
    EXPECT_TRUE(error);
    ASSERT_EQ(store.Pages.size(), 2u);
    // 26 cells were placed before the throw: 24 on the first page and two on this one.
    EXPECT_EQ(store.Pages[1].size(), 2u);
    // RunFinished is called after a failure as well, so clean-up placed there can be relied on.
    EXPECT_EQ(report.Events.back(), QStringLiteral("finished"));
}

TEST_F(QuickRepTest, RequestsDuringARunAreIgnoredAndMessagesGetThrough)
{
    TestReport report;
    report.PrinterSettings.OutputFileName = Pdf("once.pdf");
    int beforePrint = 0, calls = 0, delivered = 0;
    report.BeforePrint = [&](TQuickRep *, bool &) { ++beforePrint; };
    report.OnNeedData = [&](QObject *, bool &more) { more = ++calls <= 3; };
    // A message posted before the run is delivered during it, before a cell,
    // and the print it asks for is ignored.
    QTimer::singleShot(0, &report, [&] {
        ++delivered;
        EXPECT_TRUE(report.Running());
        // Neither request may start a run inside the run. One that did would raise BeforePrint a
        // second time and call the callback more than the four times checked below, three cells
        // and the end.
        report.Print();
        PreviewReport(report);
    });
    report.Print();
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(beforePrint, 1);
    EXPECT_EQ(calls, 4);
}

TEST_F(QuickRepTest, NoPrinterInstalledPrintsNothingAndSaysNothing)
{
    TQuickRep::PrintersInstalledHook = [] { return false; };
    QString shown;
    TApplication::ExceptionHook = [&](const QString &text) { shown = text; };
    TestReport report;
    int beforePrint = 0;
    report.BeforePrint = [&](TQuickRep *, bool &) { ++beforePrint; };
    EXPECT_NO_THROW(report.Print());
    // The run stops before its first event, and the message hook stays silent.
    EXPECT_EQ(beforePrint, 0);
    EXPECT_FALSE(report.LastRunStartedJob());
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(QuickRepTest, PreviewShowsTheProducedPagesThenTheRunError)
{
    TestReport report;
    int call = 0;
    report.OnNeedData = [&](QObject *, bool &more) {
        // 29 cells are placed before this call: 24 on the first page and 5 on the second.
        if (++call == 30)
            throw EFOpenError(QStringLiteral("Impossible d'ouvrir le fichier 30.png"));
        more = true;
    };
    QString shown;
    TApplication::ExceptionHook = [&](const QString &text) { shown = text; };
    int shownWindows = 0;
    // The hook gets the window with its pages ready, and stands in for the user. By then the run's
    // error has already gone to the exception hook.
    TQRStandardPreview::ShowHook = [&](TQRStandardPreview &w) {
        ++shownWindows;
        EXPECT_EQ(w.windowTitle(), QStringLiteral(" Aperçu avant impression"));
        EXPECT_EQ(shown, QStringLiteral("Impossible d'ouvrir le fichier 30.png"));
        EXPECT_EQ(w.PageCount(), 2);
        EXPECT_EQ(w.PreviewWidget->pageCount(), 2);
        EXPECT_EQ(w.CurrentPage(), 1);
        w.NextPage();
        EXPECT_EQ(w.CurrentPage(), 2);
        // On the last page the request changes nothing.
        w.NextPage();
        EXPECT_EQ(w.CurrentPage(), 2);
        w.FirstPage();
        EXPECT_EQ(w.CurrentPage(), 1);
        EXPECT_EQ(w.CloseBtn->text(), QStringLiteral("&Fermer"));
    };
    PreviewReport(report);
    // The checks above sit inside the hook, so this count also proves that they ran.
    EXPECT_EQ(shownWindows, 1);
    EXPECT_FALSE(report.Running());
}

// The preview's pages are made at the density the screen shows them at 100 %
// (twice the logical one at a device pixel ratio of 2), never coarser than
// the store's own 150 dots per inch.
TEST_F(QuickRepTest, PreviewPagesAtTheScreensDensity)
{
    TestReport report;
    report.Box->Picture.SetGraphic(std::make_unique<TBitmap>(2000, 2000));
    const QScreen *screen = QGuiApplication::primaryScreen();
    // For example, 96 logical dots per inch at a ratio of 2 ask for 192, while 96 at a ratio of 1
    // is below the floor and gives 150.
    const double density = screen->logicalDotsPerInch() * screen->devicePixelRatio();
    // Starting at zero makes the comparisons below fail if the hook is not called.
    double shownAt = 0;
    TQRStandardPreview::ShowHook = [&](TQRStandardPreview &w) { shownAt = w.PageDensity(); };
    PreviewReport(report);
    EXPECT_GE(shownAt, density);
    EXPECT_GE(shownAt, 150.0);
    if (density <= 150) {
        EXPECT_EQ(shownAt, 150.0) << "unchanged on a usual screen";
    }
}

// Printing to a file, chosen in the preview's printer set-up, is where that
// report's later prints go.
TEST_F(QuickRepTest, PrintToFileChosenInThePreviewSetUpIsKept)
{
    TestReport report;
    int cells = 0;
    report.OnNeedData = [&](QObject *, bool &more) { more = ++cells <= 3; };
    report.PrinterSettings.OutputFileName = Pdf("first.pdf");
    report.PrinterSettings.Resolution = 50;
    // Answers the printer dialog in the user's place: it changes the dialog's printer, then
    // returns the code of an accepted dialog.
    PrinterDialogResponder = [&](QDialog &dialog) {
        auto *print = qobject_cast<QPrintDialog *>(&dialog);
        EXPECT_TRUE(print);
        print->printer()->setOutputFormat(QPrinter::PdfFormat);
        print->printer()->setOutputFileName(Pdf("chosen.pdf"));
        return int(QDialog::Accepted);
    };
    TQRStandardPreview::ShowHook = [](TQRStandardPreview &w) { w.PrinterSetup(); };
    PreviewReport(report);
    EXPECT_EQ(report.PrinterSettings.OutputFileName, Pdf("chosen.pdf"));
    // The preview's run has used the counter up; without this the print would have no cells and
    // would write no file.
    cells = 0;
    report.Print();
    EXPECT_TRUE(QFileInfo::exists(Pdf("chosen.pdf")));
    EXPECT_FALSE(QFileInfo::exists(Pdf("first.pdf")));
    EXPECT_EQ(PdfPages(Pdf("chosen.pdf")), 1);
}

// At every device resolution the pictures land where they always did, and
// are sent with the pixels their place needs at 300 dpi (or the device's
// resolution where that is lower), not with the device's own.
TEST_F(QuickRepTest, PicturesAreSentAtNoMoreThan300DpiAndLandAlikeAtEveryResolution)
{
    TestReport report;
    auto red = std::make_unique<TBitmap>(2000, 1500);
    red->Canvas().fill(QColor(255, 0, 0));
    report.Box->Picture.SetGraphic(std::move(red));
    // 36.25 mm wide from 15.56 mm, 27.19 mm high from 17.97 mm (centred),
    // in pixels of a page rendered at 100 dpi.
    const QRect expected(QPoint(61, 71), QPoint(203, 177));
    for (const int dpi : {72, 150, 300, 600, 1200}) {
        SCOPED_TRACE(testing::Message() << dpi << " dpi");
        const QString pdf = Pdf("resolution.pdf");
        report.PrinterSettings.OutputFileName = pdf;
        report.PrinterSettings.Resolution = dpi;
        report.Print();
        const std::vector<PdfImage> images = ListPdfImages(pdf);
        // Without a data callback the report has one cell, and so one image.
        ASSERT_EQ(images.size(), 1u);
        EXPECT_LE(images[0].XPpi, 300.5);
        EXPECT_LE(images[0].YPpi, 300.5);
        // The lower bound catches pictures reduced too far: at least 70.5 for a 72 dpi device and
        // 298.5 from 300 dpi up. The slack allows for sizes rounded to whole pixels.
        EXPECT_GE(images[0].XPpi, std::min(dpi, 300) - 1.5);
        // The page is rendered at 100 dpi whatever the print's resolution, so one expected
        // rectangle serves for all.
        const QRect drawn = ColourBounds(RenderPdfPage(pdf, 1, 100), QColor(255, 0, 0));
        EXPECT_LE(std::abs(drawn.left() - expected.left()), 1) << drawn.left();
        EXPECT_LE(std::abs(drawn.top() - expected.top()), 1) << drawn.top();
        EXPECT_LE(std::abs(drawn.right() - expected.right()), 1) << drawn.right();
        EXPECT_LE(std::abs(drawn.bottom() - expected.bottom()), 1) << drawn.bottom();
    }
}

// Colour unless grey was chosen in the report's printer set-up.
TEST_F(QuickRepTest, ReportsPrintInColourUnlessGreyWasChosen)
{
    TestReport report;
    auto orange = std::make_unique<TBitmap>(300, 300);
    orange->Canvas().fill(QColor(255, 128, 0));
    report.Box->Picture.SetGraphic(std::move(orange));
    report.PrinterSettings.OutputFileName = Pdf("colour.pdf");
    report.PrinterSettings.Resolution = 100;
    struct Case
    {
        const char *what;
        std::optional<QPrinter::ColorMode> answer; // the set-up's answer; none: not opened
        const char *colour;
    };
    // The order matters: one report goes through all the cases, and each starts from the colour
    // mode the one before left.
    const Case cases[] = {
        {"as it starts", std::nullopt, "rgb"},
        {"grey chosen", QPrinter::GrayScale, "gray"},
        {"grey stays for later prints", std::nullopt, "gray"},
        {"colour chosen again", QPrinter::Color, "rgb"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.answer) {
            const QPrinter::ColorMode mode = *c.answer;
            // An accepted set-up also decides where later prints go, so the present file name is
            // handed back to the dialog's printer. The responder takes both values by copy because
            // it outlives this block.
            const QString file = report.PrinterSettings.OutputFileName;
            PrinterDialogResponder = [mode, file](QDialog &dialog) {
                QPrinter *p = qobject_cast<QPrintDialog *>(&dialog)->printer();
                p->setOutputFileName(file);
                p->setColorMode(mode);
                return int(QDialog::Accepted);
            };
            TQRStandardPreview::ShowHook = [](TQRStandardPreview &w) { w.PrinterSetup(); };
            PreviewReport(report);
        }
        report.Print();
        const std::vector<PdfImage> images = ListPdfImages(Pdf("colour.pdf"));
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0].Colour, c.colour);
    }
}

TEST_F(QuickRepTest, PreviewClosesOnItsMnemonic)
{
    TestReport report;
    bool closedByKey = false;
    TQRStandardPreview *shown = nullptr;
    // Once the window is up, Alt+F; should it not close, the guard does.
    QTimer::singleShot(0, [&] {
        // PreviewReport returns only after the window has closed, so the window is looked for
        // among the application's own.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *preview = qobject_cast<TQRStandardPreview *>(w); preview && preview->isVisible())
                shown = preview;
        ASSERT_TRUE(shown);
        shown->activateWindow();
        // The mnemonic is a shortcut, and shortcuts work only in the active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(shown));
        QTest::keyClick(shown, Qt::Key_F, Qt::AltModifier);
        closedByKey = !shown->isVisible();
        if (!closedByKey)
            shown->reject();
    });
    PreviewReport(report);
    // Tested against null only: the window may no longer exist once PreviewReport has returned.
    EXPECT_TRUE(shown);
    EXPECT_TRUE(closedByKey);
}

// With a display profile (one whose red and green are swapped), the
// preview shows the pages' pictures in it; the saved PDF and the print stay
// sRGB.
TEST_F(QuickRepTest, PreviewInTheDisplaysColoursPrintAndPdfInSRGB)
{
    TestReport report;
    auto red = std::make_unique<TBitmap>(300, 300);
    red->Canvas().fill(QColor(255, 0, 0));
    report.Box->Picture.SetGraphic(std::move(red));
    // The white point comes first, then the sRGB primaries with green's in red's place and red's
    // in green's. Pure red therefore has to be sent to this display as pure green.
    SetDisplayProfile(GraphicsDetail::IccFromPrimaries({0.3127, 0.3290, 0.30, 0.60, 0.64, 0.33, 0.15, 0.06}, 2.2));
    // The profile is shared by the process; the destructor removes it even when an ASSERT leaves
    // the test early.
    struct Reset
    {
        ~Reset() { SetDisplayProfile(QByteArray()); }
    } reset;
    ASSERT_TRUE(HasDisplayProfile());
    QImage shown;
    TQRStandardPreview::ShowHook = [&](TQRStandardPreview &w) {
        w.resize(800, 1000);
        w.ZoomToFit();
        shown = w.PreviewWidget->grab().toImage();
        EXPECT_TRUE(w.SaveToPdf(Pdf("saved.pdf")));
    };
    PreviewReport(report);
    ASSERT_FALSE(shown.isNull());
    const auto count = [](const QImage &image, QRgb colour) {
        int n = 0;
        // RGB32 makes every pixel opaque, as the colours from qRgb are.
        const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < rgb.height(); ++y)
            for (int x = 0; x < rgb.width(); ++x)
                n += Near(rgb.pixel(x, y), colour, 40);
        return n;
    };
    EXPECT_GT(count(shown, qRgb(0, 255, 0)), 100) << "the preview's picture in the display's colours";
    EXPECT_EQ(count(shown, qRgb(255, 0, 0)), 0);
    report.PrinterSettings.OutputFileName = Pdf("printed.pdf");
    report.PrinterSettings.Resolution = 100;
    report.Print();
    for (const char *file : {"saved.pdf", "printed.pdf"}) {
        const QImage page = RenderPdfPage(Pdf(file), 1, 50);
        ASSERT_FALSE(page.isNull()) << file;
        // At 50 dpi the box is about 71 pixels square, some 5000 in all, so 100 is well below what
        // a drawn picture gives.
        EXPECT_GT(count(page, qRgb(255, 0, 0)), 100) << file;
        EXPECT_EQ(count(page, qRgb(0, 255, 0)), 0) << file;
    }
}
