// The main window's folder scan and thumbnail grid: opening and closing a
// folder, and scrolling the grid from the toolbar.
#include "app/Pincipal.h"

#include "app/CellCache.h"
#include "app/CellStyle.h"
#include "app/FolderPicker.h"
#include "app/RenderThumbnails.h"
#include "app/Scan.h"
#include "app/ThumbnailStore.h"
#include "app/ThumbnailWriter.h"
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
#include <QLayout>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QThread>
#include <QThreadPool>
#include <QWindow>

#include <cstdio>
#include <exception>
#include <functional>
#include <memory>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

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
        // Above a picture decoded for a cell at ratio 2 (a 640 x 480 one at
        // half its size is 307 KB: mapped, each cost a third of a
        // millisecond of page faults), below a photo decoded for its
        // thumbnail (750 KB and more). The cells drawn after a jump, as
        // large, have pages of their own (PagedImage.h).
        mallopt(M_MMAP_THRESHOLD, 512 * 1024);
        mallopt(M_TRIM_THRESHOLD, 256 * 1024);
        return true;
    }();
    (void)done;
#endif
}

// Reads the file list again, also when the folder is the one already shown.
void ListFiles(TFileListBox &list, const QString &folder)
{
    if (list.Directory() == folder)
        list.Update();
    else
        list.SetDirectory(folder);
}

// One empty cell for each picture of the folder scanned.
void MakeCells(std::vector<TThumbnail *> &cells, int n)
{
    cells.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        auto *cell = new TThumbnail;
        cell->Width = ThumbnailCellSize;
        cell->Height = ThumbnailCellSize;
        cells.push_back(cell);
    }
}

// Places the cells by the client width of the empty area, without a scroll
// bar, and hands them to the canvas with their store: the window has drawn
// itself again by now.
TGridLayout ShowCells(TPrincipalForm &form, const TThumbnailStyle &style, std::shared_ptr<TThumbnailStore> store)
{
    if (!form.ScrollBox1->isVisible())
        ApplyLayouts(form.ScrollBox1);
    const int n = int(form.Thumbnails.size());
    const TGridLayout layout = GridLayout(form.ScrollBox1->maximumViewportSize().width(), n);
    for (int i = 0; i < n; ++i) {
        const QPoint at = GridCellPosition(i, layout.Columns);
        form.Thumbnails[size_t(i)]->Left = at.x();
        form.Thumbnails[size_t(i)]->Top = at.y();
    }
    TThumbnailGrid &grid = *form.ThumbnailGrid;
    grid.Style = style;
    grid.Store = std::move(store);
    grid.Columns = layout.Columns;
    grid.Cells = &form.Thumbnails;
    return layout;
}

// Loads the folder scanned into the grid: its cells rendered on the loading
// threads (from the persistent cache where it has them), then placed and
// shown, also when the loading failed; then the entries of the pictures
// decoded written in the background, and the canvas sized to the cells.
// `meanwhile` runs on this thread while the pictures load.
void LoadGrid(TPrincipalForm &form, const QString &folder, const std::function<void()> &meanwhile)
{
    if (!form.ThumbnailGrid) {
        form.ThumbnailGrid = new TThumbnailGrid;
        form.ScrollBox1->setWidgetResizable(false);
        form.ScrollBox1->setWidget(form.ThumbnailGrid);
    }
    MakeCells(form.Thumbnails, int(form.ThumbnailPaths->size()));
    const TThumbnailStyle style = form.CellStyle();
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
    // The canvas shows none of the cells until all are done (the progress
    // repaint may repaint the whole window).
    std::exception_ptr error;
    try {
        RenderThumbnails(
            *form.ThumbnailPaths, form.Thumbnails, style, *store, *form.ThumbnailPool,
            [&form](int done, int total) {
                form.EStatusBar1->SetSimpleText(
                    QStringLiteral("Chargement des vignettes... %1 / %2").arg(done).arg(total));
                form.EStatusBar1->repaint();
            },
            caching, &pending,
            // While the pictures load, on this thread that would only wait:
            // the window draws again what the picker covered (its window's
            // close reaches the screen only through the event loop; user
            // input stays queued until the grid is complete, and the grid
            // shows no cell before), and the caller's work is done.
            [&] {
                if (form.isVisible())
                    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                meanwhile();
            });
    } catch (...) {
        error = std::current_exception();
    }
    const TGridLayout layout = ShowCells(form, style, store);
    if (error)
        std::rethrow_exception(error);
    // The workers' heaps keep what their decoding freed; it goes back to the
    // system, so that only the grid's own memory stays: on a worker, as it
    // takes the better part of a millisecond (3 MB for 1,000 small pictures).
    QThreadPool::globalInstance()->start([] { TrimHeaps(); });
    form.ThumbnailWriter->Start(std::move(pending), cache, store, form.Thumbnails, style);
    // The canvas ends at the last column's right edge, which the vertical bar
    // does not reach: wider, it would scroll sideways under the hidden
    // horizontal bar (arrow keys, a tilted wheel).
    TThumbnailGrid &grid = *form.ThumbnailGrid;
    const QSize oldSize = grid.size();
    grid.resize(GridExtent(layout.Columns), GridExtent(layout.Rows));
    CanvasResized(&grid, oldSize);
    grid.update();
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
    TWaitCursor cursor;
    FreeThumbnails();
    ScanFolder(folder + QLatin1Char('/'), QString::fromLatin1(ThumbnailExtensions));
    const int n = int(ThumbnailPaths->size());
    bool listed = false;
    if (n > 0)
        LoadGrid(*this, folder, [&] {
            ListFiles(*FileListBox1, folder);
            listed = true;
        });
    cursor.Restore();
    EStatusBar1->setFocus();
    EditREPERTOIRE->setText(folder);
    EStatusBar1->SetSimpleText(folder + QStringLiteral(" | ") + QString::number(n) + QStringLiteral(" Image(s)"));
    if (!listed)
        ListFiles(*FileListBox1, folder);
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

    return PickFolder(this, title, rect, folder);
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
