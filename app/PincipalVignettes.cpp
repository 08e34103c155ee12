// The main window's folder scan and thumbnail grid: opening and closing a
// folder, and scrolling the grid from the toolbar.
#include "app/Pincipal.h"

#include "app/Scan.h"
#include "app/Vignettes.h"
#include "platform/controls/EStatusBar.h"
#include "platform/controls/FileCtrl.h"
#include "platform/controls/WindowPlacement.h"
#include "platform/graphics/ThumbnailCache.h"
#include "platform/system/FileName.h"
#include "platform/system/HeapTrim.h"
#include "platform/system/ReleaseInBackground.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLayout>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QThread>
#include <QThreadPool>
#include <QWindow>

#include <cstdio>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Places the folder picker once it is about to appear, as its size is then known.
class TPickerPlacer : public QObject
{
public:
    explicit TPickerPlacer(QPoint centre)
        : FCentre(centre)
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *picker = static_cast<QWidget *>(watched);
            const QScreen *screen = QGuiApplication::primaryScreen();
            const QRect workArea = screen ? screen->availableGeometry() : QRect();
            // Placed by its outer rectangle, with the frame it is about to get.
            const QMargins frame = FrameExtents(picker);
            const QSize outer = OuterRect(QRect(QPoint(), picker->size()), frame).size();
            picker->setGeometry(ClientRectAt(PickerPosition(FCentre, outer, workArea), picker->size(), frame));
            picker->update();
        }
        return false;
    }

private:
    QPoint FCentre;
};

// Restores the cursor when an open ends, also when it ends by an error.
class TWaitCursor
{
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { Restore(); }
    void Restore()
    {
        if (FActive)
            QApplication::restoreOverrideCursor();
        FActive = false;
    }

private:
    bool FActive = true;
};

// Lets the scroll area take a new size of its canvas into account at once,
// also while the window is not shown (a hidden widget's resize is otherwise
// only reported when it is shown).
void CanvasResized(QWidget *canvas, QSize oldSize)
{
    if (canvas->isVisible())
        return;
    QResizeEvent event(canvas->size(), oldSize);
    QCoreApplication::sendEvent(canvas, &event);
}

// Lets a window that has just been shown reach the screen, handling no user
// input meanwhile, so that a long open that follows can be watched.
void LetWindowReachTheScreen(QWidget *window)
{
    const QWindow *handle = window->windowHandle();
    if (!window->isVisible() || !handle || handle->isExposed())
        return;
    QElapsedTimer clock;
    clock.start();
    while (!handle->isExposed() && clock.elapsed() < 1000) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (!handle->isExposed())
            QThread::msleep(5);
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Applies the layouts that size `widget`, from its window down. A window that
// has not been shown yet has not applied them: the thumbnail area would still
// have its initial size.
void ApplyLayouts(QWidget *widget)
{
    QList<QWidget *> chain;
    for (QWidget *w = widget->parentWidget(); w; w = w->parentWidget()) {
        chain.prepend(w);
        if (w->isWindow())
            break;
    }
    for (QWidget *w : chain)
        if (QLayout *layout = w->layout()) {
            layout->invalidate();
            layout->activate();
        }
}

// Large buffers (decoded pictures, batches of cells) come straight from the
// system and go back to it when freed. Left to itself, the allocator raises
// that limit after the first such buffer is freed, and each decoding thread
// then keeps a megabyte or two of freed memory for good.
void KeepLargeBuffersOutOfTheHeaps()
{
#ifdef __GLIBC__
    static const bool done = [] {
        // Above a cell's picture at ratio 2 (some 220 KB), below a photo
        // decoded for its thumbnail and a batch of cells.
        mallopt(M_MMAP_THRESHOLD, 256 * 1024);
        mallopt(M_TRIM_THRESHOLD, 256 * 1024);
        return true;
    }();
    (void)done;
#endif
}

} // namespace

// --------------------------------------------------------------------------- open

void TPrincipalForm::Image17Click()
{
    Notebook1->setCurrentIndex(0);
    QString folder;
    if (!BrowseForFolder(QStringLiteral("Sélectionner le répertoire d'origine "), folder, OuterGeometry(this)))
        return;
    OpenPickedFolder(folder);
}

void TPrincipalForm::OpenPickedFolder(const QString &folder)
{
    // Read the list again also when the folder is the one already shown.
    const auto listFiles = [&] {
        if (FileListBox1->Directory() == folder)
            FileListBox1->Update();
        else
            FileListBox1->SetDirectory(folder);
    };
    bool listed = false;
    TWaitCursor cursor;
    FreeThumbnails();
    ScanFolder(folder + QLatin1Char('/'), QString::fromLatin1(ThumbnailExtensions));

    const int n = int(ThumbnailPaths->size());
    if (n > 0) {
        if (!ThumbnailGrid) {
            ThumbnailGrid = new TThumbnailGrid;
            ScrollBox1->setWidgetResizable(false);
            ScrollBox1->setWidget(ThumbnailGrid);
        }
        Thumbnails.reserve(size_t(n));
        for (int i = 0; i < n; ++i) {
            auto *cell = new TThumbnail;
            cell->Width = ThumbnailCellSize;
            cell->Height = ThumbnailCellSize;
            Thumbnails.push_back(cell);
        }
        // The cells are placed once the window has drawn itself again (see
        // below): by the client width of the empty area, without a scroll bar.
        TGridLayout layout;
        const auto place = [&] {
            if (!ScrollBox1->isVisible())
                ApplyLayouts(ScrollBox1);
            layout = GridLayout(ScrollBox1->maximumViewportSize().width(), n);
            for (int i = 0; i < n; ++i) {
                const QPoint at = GridCellPosition(i, layout.Columns);
                Thumbnails[size_t(i)]->Left = at.x();
                Thumbnails[size_t(i)]->Top = at.y();
            }
        };

        const TThumbnailStyle style = CellStyle();
        // The decoders' one-time set-up belongs on this thread, not on a worker.
        PrepareDecoders();
        KeepLargeBuffersOutOfTheHeaps();
        // Pictures already in the persistent cache are taken from it; the
        // entries of the others are written once the grid is complete.
        const TThumbnailCache cache = TThumbnailCache::FromEnvironment();
        TThumbnailCaching caching;
        caching.Cache = &cache;
        caching.Folder = folder;
        caching.Canonical = CanonicalPath(folder);
        std::vector<TPendingEntry> pending;
        auto store = std::make_shared<TThumbnailStore>();
        store->Ratio = style.Ratio;
        // The workers fill the cells; the canvas shows none of them until all
        // are done (the progress repaint may repaint the whole window).
        const auto show = [&] {
            ThumbnailGrid->Style = style;
            ThumbnailGrid->Store = store;
            ThumbnailGrid->Columns = layout.Columns;
            ThumbnailGrid->Cells = &Thumbnails;
        };
        try {
            RenderThumbnails(
                *ThumbnailPaths, Thumbnails, style, *store, *ThumbnailPool,
                [this](int done, int total) {
                    EStatusBar1->SetSimpleText(
                        QStringLiteral("Chargement des vignettes... %1 / %2").arg(done).arg(total));
                    EStatusBar1->repaint();
                },
                caching, &pending,
                // While the pictures load, on this thread that would only
                // wait: the window draws again what the picker covered (its
                // window's close reaches the screen only through the event
                // loop; user input stays queued until the grid is complete,
                // and the grid shows no cell before), and the file list is
                // filled.
                [&] {
                    if (isVisible())
                        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                    listFiles();
                    listed = true;
                });
        } catch (...) {
            place();
            show();
            throw;
        }
        place();
        show();
        // The workers' heaps keep what their decoding freed; it goes back to
        // the system, so that only the grid's own memory stays: on a worker,
        // as it takes the better part of a millisecond (3 MB for 1,000
        // small pictures).
        QThreadPool::globalInstance()->start([] { TrimHeaps(); });
        if (!pending.empty()) {
            if (!ThumbnailWriter)
                ThumbnailWriter = std::make_shared<TThumbnailWriter>();
            ThumbnailWriter->Start(std::move(pending), cache, store, Thumbnails, style);
        }
        // The canvas ends at the last column's right edge, which the vertical
        // bar does not reach: wider, it would scroll sideways under the hidden
        // horizontal bar (arrow keys, a tilted wheel).
        const QSize oldSize = ThumbnailGrid->size();
        ThumbnailGrid->resize(GridExtent(layout.Columns), GridExtent(layout.Rows));
        CanvasResized(ThumbnailGrid, oldSize);
        ThumbnailGrid->update();
    }

    cursor.Restore();
    EStatusBar1->setFocus();
    EditREPERTOIRE->setText(folder);
    EStatusBar1->SetSimpleText(folder + QStringLiteral(" | ") + QString::number(n) + QStringLiteral(" Image(s)"));
    if (!listed)
        listFiles();
    SetCurrentFolder(folder);
}

void TPrincipalForm::OpenFolder(const QString &folder)
{
    if (folder.isEmpty())
        return;
    // By the name's bytes, which need not be UTF-8 (see FileName.h).
    if (!PathExists(folder)) {
        std::fprintf(stderr, "vortane : « %s » n'existe pas ; aucun dossier n'est ouvert.\n",
                     EncodeFileName(folder).constData());
        return;
    }
    QString path = QDir::cleanPath(AbsolutePath(folder));
    // A picture (or any other file) opens the folder that holds it.
    if (!IsFolder(path)) {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        path = slash > 0 ? path.left(slash) : QStringLiteral("/");
    }
    // At start-up the window is shown but not yet on screen.
    LetWindowReachTheScreen(this);
    OpenPickedFolder(path);
}

bool TPrincipalForm::BrowseForFolder(const QString &title, QString &folder, const QRect &rect)
{
    folder.clear();
    if (FolderPickerHook) {
        const bool picked = FolderPickerHook(title, folder);
        return picked && !folder.isEmpty();
    }

    QFileDialog picker(this, title);
    picker.setFileMode(QFileDialog::Directory);
    picker.setOption(QFileDialog::ShowDirsOnly);
    // Qt's own dialog, so that it can be placed.
    picker.setOption(QFileDialog::DontUseNativeDialog);
    picker.setDirectory(QDir::homePath());
    picker.setLabelText(QFileDialog::LookIn, QStringLiteral("Regarder dans :"));
    picker.setLabelText(QFileDialog::FileName, QStringLiteral("Dossier :"));
    picker.setLabelText(QFileDialog::FileType, QStringLiteral("Type :"));
    picker.setLabelText(QFileDialog::Accept, QStringLiteral("&Choisir"));
    picker.setLabelText(QFileDialog::Reject, QStringLiteral("Annuler"));
    TPickerPlacer placer(PickerCentre(rect));
    // Placed by TPickerPlacer alone: no centring of the toolkit's own first.
    picker.setAttribute(Qt::WA_Moved);
    picker.installEventFilter(&placer);
    if (picker.exec() != QDialog::Accepted)
        return false;
    const QString chosen = picker.selectedFiles().value(0);
    if (!IsFolder(chosen))
        return false;
    folder = QDir::cleanPath(chosen);
    return true;
}

TThumbnailStyle TPrincipalForm::CellStyle() const
{
    const QPalette palette = ScrollBox1->palette();
    return ThumbnailStyleFor(ThumbnailCellSize, palette.color(ScrollBox1->backgroundRole()),
                             palette.color(QPalette::Dark), ScrollBox1->font(), ScrollBox1->devicePixelRatioF());
}

void TPrincipalForm::ScanFolder(const QString &scanPath, const QString &extensions)
{
    *ThumbnailPaths = ScanFolderEntries(scanPath, extensions);
}

// --------------------------------------------------------------------------- close and scroll

void TPrincipalForm::Image3Click()
{
    FreeThumbnails();
    EditREPERTOIRE->setText(QString());
}

void TPrincipalForm::SuivantClick()
{
    QScrollBar *bar = ScrollBox1->verticalScrollBar();
    bar->setValue(bar->value() + ThumbnailPitch); // kept within the range by the bar
}

void TPrincipalForm::PrecedentClick()
{
    QScrollBar *bar = ScrollBox1->verticalScrollBar();
    bar->setValue(bar->value() - ThumbnailPitch);
}

void TPrincipalForm::WaitForThumbnailCache()
{
    if (ThumbnailWriter)
        ThumbnailWriter->Wait();
}

void TPrincipalForm::FreeThumbnails()
{
    // Entries not yet begun are left for a later open.
    if (ThumbnailWriter)
        ThumbnailWriter->Stop();
    if (ThumbnailGrid) {
        ThumbnailGrid->Cells = nullptr;
        // Its files go on a worker: the system takes a millisecond or more
        // for each megabyte of cells it lets go of, and more while it writes
        // them out.
        ReleaseInBackground(ThumbnailGrid->Store);
    }
    for (TThumbnail *thumbnail : Thumbnails)
        delete thumbnail;
    Thumbnails.clear();
    Thumbnails.shrink_to_fit();
    if (ThumbnailGrid) {
        const QSize oldSize = ThumbnailGrid->size();
        ThumbnailGrid->resize(ThumbnailGrid->width(), 0);
        CanvasResized(ThumbnailGrid, oldSize);
        ThumbnailGrid->update();
    }
    if (ScrollBox1)
        ScrollBox1->verticalScrollBar()->setValue(0);
}
