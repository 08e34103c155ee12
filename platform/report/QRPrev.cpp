/*
 * Shows a produced report in a modal dialog where the user can turn pages, zoom, set up a printer,
 * print, or save a PDF. PreviewReport produces the pages first; the dialog then shares them as a
 * constant store, and both the screen and the PDF are painted from it. Printing goes back to the
 * report, whose settings PrinterSetup edits. An error raised while producing is carried along as
 * an exception pointer, and Run reports it.
 */
#include "platform/report/QRPrev.h"

#include "platform/controls/Application.h"
#include "platform/report/QuickRpt.h"

#include <QAction>
#include <QGuiApplication>
#include <QFileDialog>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

// When set, ShowHook takes the place of the modal loop in Run, and SaveFileNameHook that of the
// file dialog in SaveReport.
std::function<void(TQRStandardPreview &)> TQRStandardPreview::ShowHook;
std::function<QString(QWidget *)> TQRStandardPreview::SaveFileNameHook;

namespace {

void ShowRunError(const std::exception_ptr &error)
{
    if (!error)
        return;
    // Rethrowing is the way to reach what an exception pointer holds. Anything not derived from
    // std::exception is dropped without a message.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        TApplication::ShowException(e);
    } catch (...) {
    }
}

// A printer that only measures (the preview's own, or the one a PDF is saved on).
void SetUpPaper(QPrinter &printer, const TQRPageStore &pages)
{
    printer.setFullPage(true);
    const QSizeF paper = pages.PaperSizeMM;
    // The page size is looked up in portrait: a 297 x 210 sheet is turned to 210 x 297 to match
    // A4, and the orientation set below turns it back.
    const bool landscape = paper.width() > paper.height();
    const QSizeF portrait = landscape ? paper.transposed() : paper;
    printer.setPageSize(QPageSize(QPageSize::id(portrait, QPageSize::Millimeter, QPageSize::FuzzyMatch)));
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

// Whether the print dialog's answer is grey by the user's choice. Choosing a
// printer that Qt knows no colour for (a queue without a printer description)
// turns the dialog's printer grey by itself: that is the queue's default, not
// the user's choice, and the reports stay in colour there.
bool ChoseGrey(const QPrinter &setup)
{
    if (setup.colorMode() != QPrinter::GrayScale)
        return false;
    // File output has no queue whose default could have turned the printer grey, so grey counts as
    // chosen.
    if (setup.outputFormat() != QPrinter::NativeFormat)
        return true;
    // A queue that lists only grey, or no mode at all, gives false here.
    return QPrinterInfo(setup).supportedColorModes().contains(QPrinter::Color);
}

} // namespace

void PreviewReport(TQuickRep &report)
{
    if (report.Running())
        return;
    auto store = std::make_shared<TQRPageStore>();
    // Settled before the pages are produced, since their drawings are kept in pixels of this
    // resolution.
    store->Resolution = TQRStandardPreview::PageResolution(report.parentWidget(), store->Resolution);
    // The error is returned rather than thrown, so the preview still opens on whatever pages the
    // store holds.
    const std::exception_ptr error = report.ProduceInto(*store);
    TQRStandardPreview preview(&report, store, report.parentWidget());
    preview.Run(error);
}

// The report is held by plain pointer and must outlive the dialog: the printer set-up, printing
// and the PDF's title all go back to it.
TQRStandardPreview::TQRStandardPreview(TQuickRep *report, std::shared_ptr<const TQRPageStore> pages, QWidget *parent)
    : QDialog(parent)
    , FReport(report)
    , FPages(std::move(pages))
{
    setWindowTitle(report->ReportTitle);
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);

    // PDF output lets this printer measure without an installed one. With the store's resolution
    // PaintPages scales by 1, or slightly less when a fraction is cut off: 150.5 is set as 150.
    FPreviewPrinter = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
    FPreviewPrinter->setOutputFormat(QPrinter::PdfFormat);
    FPreviewPrinter->setResolution(int(FPages->Resolution));
    SetUpPaper(*FPreviewPrinter, *FPages);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ToolBar = new QToolBar(this);
    layout->addWidget(ToolBar);
    PreviewWidget = new QPrintPreviewWidget(FPreviewPrinter.get(), this);
    PreviewWidget->setViewMode(QPrintPreviewWidget::SinglePageView);
    layout->addWidget(PreviewWidget, 1);

    auto add = [this](const QString &text, const QString &tip, void (TQRStandardPreview::*slot)()) {
        QAction *action = ToolBar->addAction(text);
        action->setToolTip(tip);
        // The member pointer is captured by value because the click comes after add has returned;
        // the inner lambda may capture by reference, as it is used within the call.
        connect(action, &QAction::triggered, this, [this, slot] { Guarded([&] { (this->*slot)(); }); });
        return action;
    };
    ZoomFitBtn = add(QStringLiteral("Page entière"), QStringLiteral("Afficher la page entière"), &TQRStandardPreview::ZoomToFit);
    Zoom100Btn = add(QStringLiteral("100 %"), QStringLiteral("Taille réelle"), &TQRStandardPreview::Zoom100);
    ZoomWidthBtn = add(QStringLiteral("Largeur"), QStringLiteral("Largeur de la page"), &TQRStandardPreview::ZoomToWidth);
    ZoomInBtn = add(QStringLiteral("+"), QStringLiteral("Agrandir"), &TQRStandardPreview::ZoomIn);
    ZoomOutBtn = add(QStringLiteral("−"), QStringLiteral("Réduire"), &TQRStandardPreview::ZoomOut);
    ToolBar->addSeparator();
    FirstPageBtn = add(QStringLiteral("|◀"), QStringLiteral("Première page"), &TQRStandardPreview::FirstPage);
    PrevPageBtn = add(QStringLiteral("◀"), QStringLiteral("Page précédente"), &TQRStandardPreview::PriorPage);
    PageLabel = new QLabel(ToolBar);
    PageLabel->setContentsMargins(8, 0, 8, 0);
    ToolBar->addWidget(PageLabel);
    NextPageBtn = add(QStringLiteral("▶"), QStringLiteral("Page suivante"), &TQRStandardPreview::NextPage);
    LastPageBtn = add(QStringLiteral("▶|"), QStringLiteral("Dernière page"), &TQRStandardPreview::LastPage);
    ToolBar->addSeparator();
    PrintSetupBtn = add(QStringLiteral("Configurer l'imprimante"), QStringLiteral("Choisir l'imprimante et ses réglages"),
                        &TQRStandardPreview::PrinterSetup);
    PrintBtn = add(QStringLiteral("Imprimer"), QStringLiteral("Imprimer le document"), &TQRStandardPreview::PrintReport);
    SaveBtn = add(QStringLiteral("Enregistrer"), QStringLiteral("Enregistrer les pages en PDF"), &TQRStandardPreview::SaveReport);
    ToolBar->addSeparator();
    CloseBtn = ToolBar->addAction(QStringLiteral("&Fermer"));
    // A tool bar's button has no mnemonic of its own: Alt+F is its shortcut.
    CloseBtn->setShortcut(QKeySequence::mnemonic(CloseBtn->text()));
    connect(CloseBtn, &QAction::triggered, this, &QDialog::accept);

    connect(PreviewWidget, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter *printer) { Guarded([&] { PaintPages(printer); }); });
    // The current page can also change inside the widget, by scrolling for instance, without
    // passing through the page methods below.
    connect(PreviewWidget, &QPrintPreviewWidget::previewChanged, this, [this] { UpdatePageLabel(); });
    UpdatePageLabel();
}

TQRStandardPreview::~TQRStandardPreview() = default;

double TQRStandardPreview::PageResolution(const QWidget *parent, double atLeast)
{
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return atLeast;
    // At 96 logical dpi and a pixel ratio of 2 the result is 192; at a ratio of 1 a lower bound of
    // 150 wins.
    return std::max(atLeast, screen->logicalDotsPerInch() * screen->devicePixelRatio());
}

double TQRStandardPreview::PageDensity() const { return FPages->Resolution; }

void TQRStandardPreview::PaintPages(QPrinter *printer)
{
    if (FPages->Pages.empty())
        return; // no page: the painter is never opened, the preview stays blank
    QPainter painter(printer);
    for (int i = 0; i < int(FPages->Pages.size()); ++i) {
        // Opening the painter has already started the first page, so three pages need two calls.
        if (i > 0)
            printer->newPage();
        FPages->PaintPage(painter, i, printer->resolution(), true); // shown on the screen
    }
}

void TQRStandardPreview::Run(std::exception_ptr runError)
{
    // Makes the widget request its pages now, so that the page count is known before the label is
    // written or ShowHook looks at the dialog.
    PreviewWidget->updatePreview();
    UpdatePageLabel();
    if (ShowHook) {
        ShowRunError(runError);
        ShowHook(*this);
        return;
    }
    // Maximised; the whole available screen also where no window manager
    // applies the state.
    if (const QScreen *screen = this->screen())
        setGeometry(screen->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
    // Queued until the event loop of exec runs, so the message appears over the open preview. The
    // lambda's copy keeps the exception alive until then.
    if (runError)
        QTimer::singleShot(0, this, [runError] { ShowRunError(runError); });
    exec();
}

int TQRStandardPreview::PageCount() const
{
    return int(FPages->Pages.size());
}

int TQRStandardPreview::CurrentPage() const
{
    // With no pages the label reads 0 of 0, whatever page number the widget holds.
    return PageCount() ? PreviewWidget->currentPage() : 0;
}

void TQRStandardPreview::UpdatePageLabel()
{
    PageLabel->setText(QStringLiteral("Page %1 sur %2").arg(CurrentPage()).arg(PageCount()));
}

void TQRStandardPreview::FirstPage() { PreviewWidget->setCurrentPage(1); UpdatePageLabel(); }
// Both directions stop at the ends: from page 1, max(1, 0) stays on 1; from page 5 of 5, min(5, 6)
// stays on 5.
void TQRStandardPreview::PriorPage() { PreviewWidget->setCurrentPage(std::max(1, CurrentPage() - 1)); UpdatePageLabel(); }
void TQRStandardPreview::NextPage() { PreviewWidget->setCurrentPage(std::min(PageCount(), CurrentPage() + 1)); UpdatePageLabel(); }
void TQRStandardPreview::LastPage() { PreviewWidget->setCurrentPage(PageCount()); UpdatePageLabel(); }
void TQRStandardPreview::ZoomIn() { PreviewWidget->zoomIn(); }
void TQRStandardPreview::ZoomOut() { PreviewWidget->zoomOut(); }
void TQRStandardPreview::ZoomToFit() { PreviewWidget->fitInView(); }
void TQRStandardPreview::ZoomToWidth() { PreviewWidget->fitToWidth(); }
void TQRStandardPreview::Zoom100()
{
    // Leaves any fitting mode first, as a fitted view works out its factor again when the window
    // is resized.
    PreviewWidget->setZoomMode(QPrintPreviewWidget::CustomZoom);
    PreviewWidget->setZoomFactor(1.0);
}

void TQRStandardPreview::PrinterSetup()
{
    // The dialog works on a temporary printer filled from these settings. They are written back
    // only once it is accepted, so cancelling changes nothing.
    TQRPrinterSettings &s = FReport->PrinterSettings;
    QPrinter setup(QPrinter::HighResolution);
    // An output file takes precedence over a printer name, and a printer that is no longer known
    // is passed over.
    if (!s.OutputFileName.isEmpty()) {
        setup.setOutputFormat(QPrinter::PdfFormat);
        setup.setOutputFileName(s.OutputFileName);
    } else if (!s.PrinterName.isEmpty() && !QPrinterInfo::printerInfo(s.PrinterName).isNull()) {
        setup.setPrinterName(s.PrinterName);
    }
    setup.setCopyCount(std::max(1, s.Copies));
    setup.setPageOrientation(s.Orientation);
    setup.setColorMode(s.Grayscale ? QPrinter::GrayScale : QPrinter::Color);
    if (s.FirstPage > 0 || s.LastPage > 0) {
        setup.setPrintRange(QPrinter::PageRange);
        // Zero means no limit was set. First 0 and last 4 become 1 to 4; first 5 and last 2 become
        // 5 to 5, so the range is never reversed.
        setup.setFromTo(std::max(1, s.FirstPage), std::max(std::max(1, s.FirstPage), s.LastPage));
    }
    QPrintDialog dialog(&setup, this);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setMinMax(1, std::max(1, PageCount()));
    if (ExecPrinterDialog(dialog) != QDialog::Accepted)
        return;
    // A printer, or printing to a file: the next prints go there.
    if (setup.outputFormat() == QPrinter::NativeFormat) {
        // The file name has to be cleared along with this, or it would win over the printer the
        // next time the set-up opens.
        s.PrinterName = setup.printerName();
        s.OutputFileName.clear();
    } else if (!setup.outputFileName().isEmpty()) {
        s.OutputFileName = setup.outputFileName();
    }
    s.Copies = setup.copyCount();
    s.Orientation = setup.pageLayout().orientation();
    s.Grayscale = ChoseGrey(setup);
    if (setup.printRange() == QPrinter::PageRange) {
        s.FirstPage = setup.fromPage();
        s.LastPage = setup.toPage();
    } else {
        // Both at zero is what the test before the dialog reads as no page range.
        s.FirstPage = 0;
        s.LastPage = 0;
    }
}

void TQRStandardPreview::PrintReport()
{
    // Asks the report to print instead of painting the stored pages, which serve the screen and
    // the PDF here.
    FReport->Print();
}

void TQRStandardPreview::SaveReport()
{
    const QString fileName = SaveFileNameHook
                                 ? SaveFileNameHook(this)
                                 : QFileDialog::getSaveFileName(this, QStringLiteral("Enregistrer le document"), QString(),
                                                                QStringLiteral("Document PDF (*.pdf)"));
    // An empty name means the user cancelled, which is not an error.
    if (fileName.isEmpty())
        return;
    if (!SaveToPdf(fileName))
        throw Exception(QStringLiteral("Impossible d'enregistrer le fichier %1").arg(fileName));
}

bool TQRStandardPreview::SaveToPdf(const QString &fileName) const
{
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(fileName);
    pdf.setResolution(int(FPages->Resolution));
    pdf.setDocName(FReport->ReportTitle);
    SetUpPaper(pdf, *FPages);
    QPainter painter;
    // The settings above come first because a printer's set-up cannot be changed freely once
    // painting has begun. An output file that cannot be opened fails here, before any page is
    // painted.
    if (!painter.begin(&pdf))
        return false;
    for (int i = 0; i < int(FPages->Pages.size()); ++i) {
        if (i > 0)
            pdf.newPage();
        // The scale follows the resolution the printer reports, which may be the store's with its
        // fraction cut off.
        FPages->PaintPage(painter, i, pdf.resolution());
    }
    // Ending the painter completes the document, so its result counts too; false becomes the
    // exception in SaveReport.
    return painter.end();
}
