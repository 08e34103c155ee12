// A small banded report engine: a report holds a detail band and a page
// footer band, the bands hold picture boxes, and the report is produced page
// by page either straight onto its own printer or into a page store
// (QRPageStore.h), which the standard preview window (QRPrev.h) shows.
#pragma once

#include "platform/graphics/Graphics.h"
#include "platform/report/QRLayout.h"
#include "platform/report/QRPageStore.h"
#include "platform/report/QRPrinter.h"

#include <QColor>
#include <QImage>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPrinter;
class TQuickRep;

// How a picture box's pixels go to a printer: Lossless keeps every pixel as it
// is (pictures of few colours or sharp edges); Photo lets them be stored as a
// high-quality JPEG, which is far smaller for photographs; Auto chooses by the
// picture's decoder (see QRLosslessPicture).
enum class TQRImageCoding { Auto, Lossless, Photo };

// Whether a picture is sent losslessly: Auto is Photo for the pictures of a
// decoder of photographs (TGraphic::Photographic) and Lossless for the others.
bool QRLosslessPicture(TQRImageCoding coding, const TGraphic *graphic);
// The coding of a picture loaded from fileName: Photo when its decoder is
// one of photographs, Lossless for the others.
TQRImageCoding QRCodingForFile(const QString &fileName);

// ---------------------------------------------------------------------------
// A picture box. Positions and sizes are tenths of a millimetre within its band.
class TQRImageAdapter
{
public:
    TQRImageAdapter();

    TPicture Picture;
    bool Center = true;
    bool Stretch = true;
    bool AutoSize = false;
    QColor Color = Qt::white;
    QRectF Bounds; // in the band, tenths of a millimetre
    QSize DesignSize{105, 105}; // in screen pixels
    TQRImageCoding Coding = TQRImageCoding::Auto;

    // Sets the design: position and size in millimetres and size in screen pixels.
    void SetBounds(double leftMM, double topMM, double widthMM, double heightMM, QSize designPixels);
};

enum class TQRBandType { rbDetail, rbPageFooter };

class TQRBand
{
public:
    TQRBand(TQRBandType type, double heightMM, double widthMM);

    TQRBandType BandType;
    int Height; // tenths of a millimetre, as the band flow uses it
    int Width;
    QColor Color = Qt::white;
    bool ForceNewPage = false;
    bool ForceNewColumn = false;

    // The band's picture boxes, owned by the band.
    TQRImageAdapter *AddImage();
    const std::vector<std::unique_ptr<TQRImageAdapter>> &Images() const { return FImages; }

private:
    std::vector<std::unique_ptr<TQRImageAdapter>> FImages;
};

// Report options.
enum TQROption : unsigned { FirstPageHeader = 1, LastPageFooter = 2, Compression = 4 };

// A report's own printer settings.
struct TQRPrinterSettings
{
    QString PrinterName;  // empty: the system's default printer (printer index -1)
    int Copies = 1;
    bool Duplex = false;
    int FirstPage = 0;    // 0 and 0: all pages
    int LastPage = 0;
    QPageLayout::Orientation Orientation = QPageLayout::Portrait;
    // When set, the report prints into this PDF file instead of a printer.
    QString OutputFileName;
    // Dots per inch to print at; 0 keeps the printer's own resolution.
    int Resolution = 0;
    // Grey only when the user chose it in the printer set-up; a printer's
    // own default never makes the reports grey.
    bool Grayscale = false;
};

// Where a run draws: a printer or the page store.
class TQRPageSink
{
public:
    virtual ~TQRPageSink() = default;
    virtual double Resolution() const = 0;
    // Begins page number page (from 1).
    virtual void BeginPage(int page) = 0;
    virtual void EndPage() = 0;
    // Ends the run; the pages produced so far are complete.
    virtual void Finish() = 0;
    virtual void FillWhite(const QRect &box) = 0;
    // Draws image stretched over target, clipped to clip unless it is null.
    // The sink sends no more of its pixels than QRPictureSize allows;
    // lossless keeps them exactly.
    virtual void DrawImage(const QRect &target, const QImage &image, const QRect &clip, bool lossless) = 0;
};

class TQuickRep : public QWidget
{
    Q_OBJECT
public:
    explicit TQuickRep(QWidget *parent = nullptr);
    ~TQuickRep() override;

    // ----------------------------------------------------------------- design
    // Page settings: A4 portrait with 10 mm margins unless changed.
    TQRPageSetup Page;
    QString ReportTitle;
    bool ShowProgress = false;
    bool PrintIfEmpty = true;
    unsigned Options = FirstPageHeader | LastPageFooter;
    TQRPrinterSettings PrinterSettings;

    TQRBand *AddBand(TQRBandType type, double heightMM, double widthMM);
    TQRBand *DetailBand() const;
    TQRBand *PageFooterBand() const;

    // Raised once at the start of every run; clearing the flag cancels the run.
    std::function<void(TQuickRep *sender, bool &printReport)> BeforePrint;
    // The data callback: the engine starts with MoreData on and calls it
    // before the first detail band, then after each detail band with MoreData
    // off; a detail band prints for every call that answers on.
    std::function<void(QObject *sender, bool &moreData)> OnNeedData;

    // ----------------------------------------------------------------- runs
    // Produces the report straight onto its printer, page by page. Does
    // nothing with no printer installed, or while the report is running.
    // A failure of the run ends it: the pages produced so far are printed,
    // then the error is raised.
    void Print();
    // Produces the report into a page store (a preview without its window).
    // A failure of the run is returned, the pages before it kept.
    std::exception_ptr ProduceInto(TQRPageStore &store);

    bool Running() const { return FRunning; }
    // Dots per inch of the device of the current run (0 when idle).
    double RunResolution() const { return FRunResolution; }
    // A picture box's rectangle on the device of the current run, for the
    // band's first place (the size is the same at every place).
    QSize DeviceBoxSize(const TQRImageAdapter &box) const;
    // The most pixels a picture in that box is sent with in the current run
    // (QRPictureSize of the box): what it needs to be decoded at.
    QSize PictureBoxSize(const TQRImageAdapter &box) const;
    // Pages of the last run, and whether it started a print job.
    int LastPageCount() const { return FLastPageCount; }
    bool LastRunStartedJob() const { return FLastJobStarted; }

    // The page setup as a run uses it (paper turned for landscape).
    TQRPageSetup EffectivePage() const;

    // The logical screen resolution natural-size pictures print at.
    static double ScreenPPI();
    // Seam: whether any printer is installed (the system's printer list by default).
    static std::function<bool()> PrintersInstalledHook;
    static bool PrintersInstalled();

protected:
    // Called at the start of every run, before the before-print event, once
    // the run's device resolution is known.
    virtual void RunStarted() {}
    // Called at the end of every run, finished or failed.
    virtual void RunFinished() {}

private:
    void Produce(TQRPageSink &sink);
    void DrawBand(TQRPageSink &sink, const TQRBand &band, const TQRBandPlace &place);
    void ConfigurePrinter(QPrinter &printer) const;

    std::vector<std::unique_ptr<TQRBand>> FBands;
    std::unique_ptr<QPrinter> FPrinter;
    bool FRunning = false;
    double FRunResolution = 0;
    int FLastPageCount = 0;
    bool FLastJobStarted = false;
};
