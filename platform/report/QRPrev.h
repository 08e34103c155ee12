// The report engine's standard preview window: the produced pages with page
// navigation and zoom, the report's printer set-up, printing the report
// again from the start, and saving the pages as a PDF file.
#pragma once

#include <QDialog>

#include <exception>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QPrinter;
class QPrintPreviewWidget;
class QToolBar;
class TQuickRep;
struct TQRPageStore;

// Produces the report into a page store and shows the standard preview
// window; returns when the window is closed. Nothing while the report runs.
void PreviewReport(TQuickRep &report);

class TQRStandardPreview : public QDialog
{
    Q_OBJECT
public:
    TQRStandardPreview(TQuickRep *report, std::shared_ptr<const TQRPageStore> pages, QWidget *parent = nullptr);
    ~TQRStandardPreview() override;

    // Shows the window maximised and modally and returns when it is closed.
    // A failure of the run that produced the pages is shown in the standard
    // error box once the window is up.
    void Run(std::exception_ptr runError = nullptr);

    // Dots per inch at which a preview's pages are produced: the store's
    // own (at least) or the density at which this window shows a page at
    // 100 % on the screen it opens on (logical dots per inch times the
    // device pixel ratio), whichever is finer, so that the pictures of the
    // pages are sharp on a high-density screen.
    static double PageResolution(const QWidget *parent, double atLeast);
    // Dots per inch of the pages shown.
    double PageDensity() const;

    int PageCount() const;
    int CurrentPage() const; // from 1; 0 without pages

    void FirstPage();
    void PriorPage();
    void NextPage();
    void LastPage();
    void ZoomIn();
    void ZoomOut();
    void ZoomToFit();
    void ZoomToWidth();
    void Zoom100();
    // The print dialog on the report's own printer settings; its choices
    // (printer or a file to print into, copies, orientation, page range)
    // stay with that report.
    void PrinterSetup();
    // Runs the report's print again, from the start.
    void PrintReport();
    // Asks for a file name and saves the pages there as PDF.
    void SaveReport();
    bool SaveToPdf(const QString &fileName) const;

    QPrintPreviewWidget *PreviewWidget = nullptr;
    QToolBar *ToolBar = nullptr;
    QAction *FirstPageBtn = nullptr, *PrevPageBtn = nullptr, *NextPageBtn = nullptr, *LastPageBtn = nullptr;
    QAction *ZoomFitBtn = nullptr, *ZoomWidthBtn = nullptr, *Zoom100Btn = nullptr, *ZoomInBtn = nullptr,
            *ZoomOutBtn = nullptr;
    QAction *PrintSetupBtn = nullptr, *PrintBtn = nullptr, *SaveBtn = nullptr, *CloseBtn = nullptr;
    QLabel *PageLabel = nullptr;

    // Seams for tests: ShowHook is called with the window in place of
    // showing it (the window counts as closed when it returns);
    // SaveFileNameHook answers the file dialog of SaveReport.
    static std::function<void(TQRStandardPreview &)> ShowHook;
    static std::function<QString(QWidget *)> SaveFileNameHook;

private:
    void PaintPages(QPrinter *printer);
    void UpdatePageLabel();

    TQuickRep *FReport;
    std::shared_ptr<const TQRPageStore> FPages;
    std::unique_ptr<QPrinter> FPreviewPrinter;
};
