/*
 * Runs a report: Print and ProduceInto each wrap their destination in a sink and hand it to
 * Produce, which asks for data, places the detail bands on pages and has DrawBand send their
 * picture boxes to the sink. The printer sink queues its painting on a worker thread, while the
 * store sink keeps scaled copies in memory. Both entry points set FRunning and Produce clears it,
 * so a run asked for during another does nothing. The printer must be configured before its sink
 * is built, because the sink reads the resolution once and the whole layout follows from it.
 */
#include "platform/report/QuickRpt.h"

#include "platform/report/QRSerialWorker.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QPainter>
#include <QPageSize>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>

// --------------------------------------------------------------------------- design

bool QRLosslessPicture(TQRImageCoding coding, const TGraphic *graphic)
{
    switch (coding) {
    case TQRImageCoding::Lossless:
        return true;
    case TQRImageCoding::Photo:
        return false;
    case TQRImageCoding::Auto:
        break;
    }
    // Auto without a graphic counts as lossless; only a graphic that reports itself photographic
    // gives up exact pixels.
    return !(graphic && graphic->Photographic());
}

TQRImageCoding QRCodingForFile(const QString &fileName)
{
    const std::unique_ptr<TGraphic> decoder = TPicture::DecoderFor(fileName);
    // A name without a decoder falls back to Lossless, the choice that cannot spoil a picture.
    return decoder && decoder->Photographic() ? TQRImageCoding::Photo : TQRImageCoding::Lossless;
}

TQRImageAdapter::TQRImageAdapter()
{
    // The default design size of 105 pixels at 96 per inch is 105 * 25.4 / 96 = 27.78 mm, so the
    // box starts about 277.8 tenths of a millimetre square.
    const double mm = 105 * 25.4 / 96.0;
    Bounds = QRectF(0, 0, mm * 10, mm * 10);
}

void TQRImageAdapter::SetBounds(double leftMM, double topMM, double widthMM, double heightMM, QSize designPixels)
{
    Bounds = QRectF(leftMM * 10, topMM * 10, widthMM * 10, heightMM * 10);
    DesignSize = designPixels;
}

TQRBand::TQRBand(TQRBandType type, double heightMM, double widthMM)
    : BandType(type)
    , Height(QRTenths(heightMM))
    , Width(QRTenths(widthMM))
{
}

TQRImageAdapter *TQRBand::AddImage()
{
    // Each box is allocated by itself, so the pointer returned stays valid when the vector grows.
    FImages.push_back(std::make_unique<TQRImageAdapter>());
    return FImages.back().get();
}

// --------------------------------------------------------------------------- sinks

namespace {

// The picture as it is sent: no more pixels than within (its place on the
// device at the pictures' resolution); a smaller picture is sent as it is.
QImage ForDevice(const QImage &image, QSize within)
{
    // An empty limit means no limit. For a place of 2000 by 1500, a picture of 800 by 600 goes out
    // unchanged and one of 4000 by 3000 is reduced.
    if (within.isEmpty() || (image.width() <= within.width() && image.height() <= within.height()))
        return image;
    // Smooth scaling needs true colour: palette and one-bit pictures are
    // turned into it first.
    const QImage source = image.depth() >= 24 ? image
                          : image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                          : QImage::Format_RGB32);
    // The proportions may change here, since the sinks stretch the picture over its target anyway.
    return source.scaled(within, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Prints through a QPrinter. The painting itself (scaling the pictures,
// encoding them into the job, writing it and handing it to the print system)
// runs on a thread of its own, in order; the report's thread only waits for
// it where it must, letting its events through meanwhile.
class TPrinterSink : public TQRPageSink
{
public:
    TPrinterSink(QPrinter &printer, const TQRPrinterSettings &settings)
        : FPrinter(printer)
        , FResolution(printer.resolution())
        , FFirst(settings.FirstPage)
        , FLast(settings.LastPage)
    {
    }

    double Resolution() const override { return FResolution; }

    void BeginPage(int page) override
    {
        // A limit of 0 leaves that end open: first 2 and last 0 print page 2 and all later ones. A
        // page outside the range is still produced by the report, but its drawing calls are
        // dropped.
        FActive = (FFirst <= 0 || page >= FFirst) && (FLast <= 0 || page <= FLast);
        if (!FActive)
            return;
        if (!FStarted) {
            // The print job starts with its first page.
            bool began = false;
            // The task writes to a local variable, which is still there because Wait returns only
            // after the task has run.
            FWorker.Post([this, &began] { began = FPainter.begin(&FPrinter); });
            FWorker.Wait();
            if (!began) {
                // Nothing may be drawn with a painter that did not begin. Produce still calls
                // Finish after this error, which then finds the painter inactive.
                FActive = false;
                const QString where = FPrinter.outputFormat() == QPrinter::PdfFormat
                                          ? FPrinter.outputFileName()
                                          : FPrinter.printerName();
                throw Exception(QStringLiteral("Impossible d'imprimer sur %1").arg(where));
            }
            FStarted = true;
        } else {
            // Queued like the drawing, so the page changes only after everything posted for the
            // previous page has been painted.
            FWorker.Post([this] { FPrinter.newPage(); });
        }
    }
    void EndPage() override {}
    void Finish() override
    {
        // Hands the last page to the printer.
        FWorker.Post([this] {
            // The painter is inactive when no page was in the range or the job could not begin.
            if (FPainter.isActive())
                FPainter.end();
        });
        // A failure in a drawing task is raised again here, on the report's thread, if no earlier
        // Wait has done so.
        FWorker.Wait();
    }
    void FillWhite(const QRect &box) override
    {
        if (FActive)
            FWorker.Post([this, box] { FPainter.fillRect(box, Qt::white); });
    }
    void DrawImage(const QRect &target, const QImage &image, const QRect &clip, bool lossless) override
    {
        if (!FActive)
            return;
        const QSize within = QRPictureSize(target.size(), FResolution);
        // Everything is captured by value: the queued task holds its own reference to the image's
        // shared pixels, so the report can go on to its next picture before this one is painted.
        FWorker.Post([this, target, image, clip, lossless, within] {
            const QImage sent = ForDevice(image, within);
            if (!clip.isNull())
                FPainter.setClipRect(clip);
            // Set for every picture, because the painter keeps the hint from the one before.
            FPainter.setRenderHint(QPainter::LosslessImageRendering, lossless);
            // A picture that already has the target's size is painted pixel for pixel; only others
            // go through smooth stretching.
            if (sent.size() == target.size()) {
                FPainter.drawImage(target.topLeft(), sent);
            } else {
                FPainter.setRenderHint(QPainter::SmoothPixmapTransform, true);
                FPainter.drawImage(target, sent);
            }
            // Left on, the clip would also cut the pictures and white boxes that follow.
            if (!clip.isNull())
                FPainter.setClipping(false);
        });
    }
    bool Started() const { return FStarted; }

private:
    QPrinter &FPrinter;
    QPainter FPainter;
    // Copied at construction, so that the report's thread can read it without touching the printer
    // while the worker paints.
    const double FResolution;
    int FFirst;
    int FLast;
    bool FActive = false;
    bool FStarted = false;
    // Last, so that it has run everything posted before the rest goes.
    TQRSerialWorker FWorker;
};

// Records the drawing calls page by page, at once and on the caller's thread. BeginPage must come
// first, as both drawing methods add to the last page. A white box is kept as an entry with a null
// image.
class TStoreSink : public TQRPageSink
{
public:
    explicit TStoreSink(TQRPageStore &store) : FStore(store) {}
    double Resolution() const override { return FStore.Resolution; }
    void BeginPage(int) override { FStore.Pages.emplace_back(); }
    void EndPage() override {}
    void Finish() override {}
    void FillWhite(const QRect &box) override { FStore.Pages.back().push_back({box, QRect(), QImage()}); }
    void DrawImage(const QRect &target, const QImage &image, const QRect &clip, bool lossless) override
    {
        const QImage sent = ForDevice(image, QRPictureSize(target.size(), FStore.Resolution));
        // Pictures without transparency are kept in one 24-bit format; the others keep their alpha
        // channel.
        QImage kept = sent.hasAlphaChannel() ? sent : sent.convertToFormat(QImage::Format_RGB888);
        FStore.Pages.back().push_back({target, clip, std::move(kept), lossless});
    }

private:
    TQRPageStore &FStore;
};

} // namespace

// --------------------------------------------------------------------------- report

std::function<bool()> TQuickRep::PrintersInstalledHook;

TQuickRep::TQuickRep(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    hide();
}

TQuickRep::~TQuickRep() = default;

TQRBand *TQuickRep::AddBand(TQRBandType type, double heightMM, double widthMM)
{
    FBands.push_back(std::make_unique<TQRBand>(type, heightMM, widthMM));
    return FBands.back().get();
}

// The first band of the type in the order added is the one used, so Produce does not draw a second
// detail band. The footer is found the same way.
TQRBand *TQuickRep::DetailBand() const
{
    for (const auto &band : FBands)
        if (band->BandType == TQRBandType::rbDetail)
            return band.get();
    return nullptr;
}

TQRBand *TQuickRep::PageFooterBand() const
{
    for (const auto &band : FBands)
        if (band->BandType == TQRBandType::rbPageFooter)
            return band.get();
    return nullptr;
}

TQRPageSetup TQuickRep::EffectivePage() const
{
    TQRPageSetup page = Page;
    const bool wide = page.PaperWidth > page.PaperLength;
    // Swaps the sides only if the paper's shape disagrees with the orientation: 2100 by 2970 in
    // landscape becomes 2970 by 2100, while paper already wide stays as it is. Only the copy
    // changes, and the margins are not turned.
    if ((PrinterSettings.Orientation == QPageLayout::Landscape) != wide)
        std::swap(page.PaperWidth, page.PaperLength);
    return page;
}

double TQuickRep::ScreenPPI()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double ppi = screen ? screen->logicalDotsPerInch() : 0;
    // Falls back to 96 without a screen, so that the placement of pictures never gets a density of
    // zero.
    return ppi > 0 ? ppi : 96.0;
}

bool TQuickRep::PrintersInstalled()
{
    if (PrintersInstalledHook)
        return PrintersInstalledHook();
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

QSize TQuickRep::DeviceBoxSize(const TQRImageAdapter &box) const
{
    // The resolution is set only while Produce runs; at other times there is no device to measure
    // on and the size is invalid.
    if (FRunResolution <= 0)
        return QSize();
    return QRDeviceRect(box.Bounds, FRunResolution).size();
}

QSize TQuickRep::PictureBoxSize(const TQRImageAdapter &box) const
{
    return QRPictureSize(DeviceBoxSize(box), FRunResolution);
}

void TQuickRep::ConfigurePrinter(QPrinter &printer) const
{
    const TQRPrinterSettings &s = PrinterSettings;
    if (!s.OutputFileName.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(s.OutputFileName);
    } else {
        printer.setOutputFormat(QPrinter::NativeFormat);
        QString name = s.PrinterName;
        // A printer that is no longer known gives way to the system's default, and without a
        // default to the first one listed.
        if (name.isEmpty() || QPrinterInfo::printerInfo(name).isNull())
            name = QPrinterInfo::defaultPrinterName();
        if (name.isEmpty()) {
            const QStringList names = QPrinterInfo::availablePrinterNames();
            // Gives an empty name instead of failing when the list is empty.
            name = names.value(0);
        }
        printer.setPrinterName(name);
    }
    if (s.Resolution > 0)
        printer.setResolution(s.Resolution);
    // After the printer is chosen, which would set its own default (and a
    // queue without a printer description counts as grey).
    printer.setColorMode(s.Grayscale ? QPrinter::GrayScale : QPrinter::Color);
    if (printer.outputFormat() == QPrinter::NativeFormat) {
        // The print system is told too, so that a queue whose default is
        // monochrome prints the job as it is. (The CUPS options of Qt's CUPS
        // print engine, a key of its own.)
        const auto cupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);
        printer.printEngine()->setProperty(
            cupsOptions, QStringList{QStringLiteral("print-color-mode"),
                                     s.Grayscale ? QStringLiteral("monochrome") : QStringLiteral("color")});
    }
    // Tenths become millimetres, so 2100 by 2970 is looked up as 210 by 297 and found as A4. The
    // paper is passed unturned, because the orientation is set separately below.
    const QSizeF paper(Page.PaperWidth / 10.0, Page.PaperLength / 10.0);
    printer.setPageSize(QPageSize(QPageSize::id(paper, QPageSize::Millimeter, QPageSize::FuzzyMatch)));
    printer.setPageOrientation(s.Orientation);
    // Coordinates then start at the paper's edge, which the layout needs because its band places
    // already include the margins.
    printer.setFullPage(true);
    printer.setCopyCount(std::max(1, s.Copies));
    printer.setDuplex(s.Duplex ? QPrinter::DuplexAuto : QPrinter::DuplexNone);
    if (s.FirstPage > 0 || s.LastPage > 0) {
        printer.setPrintRange(QPrinter::PageRange);
        // First 0 and last 3 become 1 to 3, and the end is never below the start. The sink does
        // the skipping of pages itself, in BeginPage.
        printer.setFromTo(std::max(1, s.FirstPage), std::max(std::max(1, s.FirstPage), s.LastPage));
    } else {
        // The printer object is kept for the next run, so an earlier page range has to be taken
        // back.
        printer.setPrintRange(QPrinter::AllPages);
    }
    printer.setDocName(ReportTitle);
    printer.setCreator(QCoreApplication::applicationName());
}

void TQuickRep::Print()
{
    // Produce lets events through between bands, so the user can ask for another print in the
    // middle of a run.
    if (FRunning)
        return;
    if (PrinterSettings.OutputFileName.isEmpty() && !PrintersInstalled())
        return; // nothing to print on, and nothing to say
    FRunning = true;
    FLastJobStarted = false;
    if (!FPrinter)
        FPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    try {
        ConfigurePrinter(*FPrinter);
    } catch (...) {
        // Produce's guard does not exist yet, so the flag is cleared here; otherwise the report
        // would refuse every later run.
        FRunning = false;
        throw;
    }
    TPrinterSink sink(*FPrinter, PrinterSettings);
    // Copies the sink's answer when the scope is left, by an error too. It is declared after the
    // sink and so goes before it. Produce has already called RunFinished by then, so
    // LastRunStartedJob is still false in there.
    struct Started
    {
        TPrinterSink &sink;
        bool &flag;
        ~Started() { flag = sink.Started(); }
    } started{sink, FLastJobStarted};
    Produce(sink);
}

std::exception_ptr TQuickRep::ProduceInto(TQRPageStore &store)
{
    if (FRunning)
        return nullptr;
    FRunning = true;
    FLastJobStarted = false;
    const TQRPageSetup page = EffectivePage();
    // Uses the turned paper, matching the layout Produce works out from the same EffectivePage.
    store.PaperSizeMM = QSizeF(page.PaperWidth / 10.0, page.PaperLength / 10.0);
    store.Pages.clear();
    TStoreSink sink(store);
    try {
        Produce(sink);
    } catch (...) {
        // The error is returned, not raised, so the caller can still show the pages already in the
        // store.
        return std::current_exception();
    }
    return nullptr;
}

void TQuickRep::Produce(TQRPageSink &sink)
{
    // Ends the run on every way out. The state is reset first, so RunFinished finds the report
    // idle with resolution 0. An override must not let an exception out, since it is called from a
    // destructor.
    struct RunGuard
    {
        TQuickRep &report;
        ~RunGuard()
        {
            report.FRunResolution = 0;
            report.FRunning = false;
            report.RunFinished();
        }
    } guard{*this};
    // Set ahead of RunStarted and the callbacks, which can then ask PictureBoxSize how large to
    // decode their pictures.
    FRunResolution = sink.Resolution();
    FLastPageCount = 0;

    try {
        RunStarted();
        bool printReport = true;
        if (BeforePrint)
            BeforePrint(this, printReport);
        if (printReport) {
            const TQRPageSetup page = EffectivePage();
            const TQRBand *detail = DetailBand();
            const TQRBand *footer = PageFooterBand();
            const int footerHeight = footer ? footer->Height : 0;
            const int bandHeight = detail ? detail->Height : 0;
            const bool withFooter = (Options & LastPageFooter) != 0;
            int current = 0; // page being produced, 0 before the first
            // Every page but the last gets the footer; the last gets it only with the
            // LastPageFooter option.
            auto endPage = [&](bool last) {
                if (footer && (!last || withFooter)) {
                    TQRBandPlace place;
                    place.Page = current;
                    place.Left = page.LeftMargin;
                    place.Top = QRFooterTop(page, footerHeight);
                    DrawBand(sink, *footer, place);
                }
                sink.EndPage();
            };

            bool moreData = true;
            // Without a detail band nothing is produced. Without OnNeedData, a single band prints
            // if PrintIfEmpty is set.
            for (int index = 0; detail; ++index) {
                if (OnNeedData) {
                    QCoreApplication::processEvents();
                    OnNeedData(this, moreData);
                    if (!moreData)
                        break;
                } else if (index > 0 || !PrintIfEmpty) {
                    break;
                }
                const TQRBandPlace place = QRDetailPlace(page, bandHeight, footerHeight, index);
                // A page begins only when a band falls on it, so a run whose first data call
                // answers off makes no page and starts no print job.
                if (place.Page != current) {
                    if (current > 0)
                        endPage(false);
                    current = place.Page;
                    sink.BeginPage(current);
                    FLastPageCount = current;
                }
                DrawBand(sink, *detail, place);
                // The callback has to turn this on again for each further band; one that leaves it
                // alone ends the report.
                moreData = false;
            }
            if (current > 0)
                endPage(true);
        }
    } catch (...) {
        // The pages produced so far are complete; the current one without
        // its footer.
        sink.Finish();
        throw;
    }
    // Kept outside the try block, so that an error raised by Finish does not lead to a second call
    // of it.
    sink.Finish();
}

void TQuickRep::DrawBand(TQRPageSink &sink, const TQRBand &band, const TQRBandPlace &place)
{
    // Bands are white like the paper: only their picture boxes draw.
    const double dpi = sink.Resolution();
    // Boxes are drawn in the order they were added, so a later one covers an earlier one where
    // they overlap.
    for (const auto &image : band.Images()) {
        const QRect box = QRDeviceRect(QRPaperRect(place, image->Bounds), dpi);
        const TPicture &picture = image->Picture;
        // An empty picture is passed on as an invalid size, which tells the placement that there
        // is nothing to measure.
        const QSize full = picture.Empty() ? QSize() : QSize(picture.Width(), picture.Height());
        const TQRPicturePlacement placement =
            QRPlacePicture(box, full, image->DesignSize, image->Center, image->Stretch, ScreenPPI(), dpi);
        if (placement.How == TQRPicturePlacement::FillWhite) {
            sink.FillWhite(box);
            continue;
        }
        if (placement.Target.isEmpty())
            continue;
        // Boxes without a graphic must have left the loop by one of the two exits above, because
        // the graphic is used here unchecked. A null clip tells the sink not to clip.
        sink.DrawImage(placement.Target, picture.Graphic()->Image(), placement.Clip ? box : QRect(),
                       QRLosslessPicture(image->Coding, picture.Graphic()));
    }
}
