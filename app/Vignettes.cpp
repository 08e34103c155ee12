#include "app/Vignettes.h"

#include "app/Scan.h"
#include "platform/graphics/Graphics.h"

#include <QPaintEvent>
#include <QPainter>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>

// --------------------------------------------------------------------------- TThumbnailGrid

TThumbnailGrid::TThumbnailGrid(QWidget *parent)
    : QWidget(parent)
{
    // The area's background shows between the cells and in empty cells.
    setAutoFillBackground(true);
}

void TThumbnailGrid::paintEvent(QPaintEvent *event)
{
    if (!Cells)
        return;
    QPainter painter(this);
    const QRect exposed = event->rect();
    for (const TThumbnail *cell : *Cells)
        if (!cell->Picture.isNull() && exposed.intersects(cell->BoundsRect()))
            painter.drawImage(cell->Left, cell->Top, cell->Picture);
}

// --------------------------------------------------------------------------- rendering

TThumbnailStyle MakeThumbnailStyle(int cellSize, const QColor &background, const QColor &frame,
                                   const QFont &font)
{
    TThumbnailStyle style;
    style.CellSize = cellSize;
    style.Background = background;
    style.Frame = frame;

    // A 1-pixel frame in the frame colour round an area of the background colour.
    style.FrameCell = QImage(cellSize, cellSize, QImage::Format_RGB32);
    style.FrameCell.fill(frame);
    if (cellSize > 2) {
        QPainter painter(&style.FrameCell);
        painter.fillRect(1, 1, cellSize - 2, cellSize - 2, background);
    }

    style.ErrorCell = style.FrameCell.copy();
    {
        QPainter painter(&style.ErrorCell);
        painter.setFont(font);
        painter.setPen(QColor(255, 0, 0));
        const QString text = QStringLiteral("FEHLER");
        const QFontMetrics metrics = painter.fontMetrics();
        const int x = (cellSize - metrics.horizontalAdvance(text)) / 2;
        const int y = (cellSize - metrics.height()) / 2;
        painter.drawText(x, y + metrics.ascent(), text);
    }
    // Cells are kept in 24 bits.
    style.FrameCell.convertTo(QImage::Format_RGB888);
    style.ErrorCell.convertTo(QImage::Format_RGB888);
    return style;
}

void RenderThumbnail(const QString &fileName, const TThumbnailStyle &style, TThumbnail &cell,
                     TPicture &picture, TBitmap &bitmap)
{
    const int size = style.CellSize;
    cell.Failed = false;
    try {
        // Decoders may decode at a reduced scale for a picture shown this small.
        picture.LoadFromFile(fileName, QSize(size, size));
    } catch (...) {
        cell.Failed = true;
        cell.Picture = style.ErrorCell;
        return;
    }

    const TThumbnailGeometry g = ThumbnailGeometry(picture.Width(), picture.Height(), size);
    switch (g.Kind) {
    case TThumbnailGeometry::tkEmpty:
        cell.Picture = QImage();
        return;
    case TThumbnailGeometry::tkFrameOnly:
        cell.Picture = style.FrameCell;
        return;
    case TThumbnailGeometry::tkPicture:
        break;
    }

    // Scale once into the work bitmap, on the background colour (transparent
    // parts show it). Area averaging keeps the small picture free of the
    // aliasing a point-sampled reduction would give.
    const QImage &source = picture.Graphic()->Image();
    bitmap.SetSize(g.Width, g.Height);
    QImage &scaled = bitmap.Canvas();
    scaled.fill(style.Background);
    {
        QPainter painter(&scaled);
        if (source.width() == g.Width && source.height() == g.Height)
            painter.drawImage(0, 0, source);
        else
            painter.drawImage(0, 0, source.scaled(g.Width, g.Height, Qt::IgnoreAspectRatio,
                                                  Qt::SmoothTransformation));
    }

    // Then copy it unscaled into the framed cell.
    QImage result = style.FrameCell.copy();
    {
        QPainter painter(&result);
        painter.drawImage(g.X, g.Y, scaled);
    }
    cell.Picture = std::move(result);
}

void RenderThumbnails(const QStringList &paths, const std::vector<TThumbnail *> &cells,
                      const TThumbnailStyle &style, QThreadPool &pool,
                      const std::function<void(int done, int total)> &progress)
{
    const int total = int(std::min<qsizetype>(paths.size(), qsizetype(cells.size())));
    if (total == 0)
        return;

    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::mutex lock;
    std::condition_variable finished;
    std::exception_ptr error;
    const int workers = std::max(1, std::min(pool.maxThreadCount(), total));
    int running = workers;

    for (int w = 0; w < workers; ++w) {
        pool.start([&] {
            // Each worker has its own picture and bitmap: no more full pictures
            // are alive at once than there are workers.
            try {
                TPicture picture;
                TBitmap bitmap;
                for (int i = next++; i < total; i = next++) {
                    RenderThumbnail(paths.at(i), style, *cells[size_t(i)], picture, bitmap);
                    // Let go of the decoded picture before the next one is
                    // decoded beside it.
                    picture.Clear();
                    ++done;
                }
            } catch (...) {
                std::lock_guard guard(lock);
                if (!error)
                    error = std::current_exception();
                next = total; // the others stop after their current picture
            }
            std::lock_guard guard(lock);
            if (--running == 0)
                finished.notify_all();
        });
    }

    // Wait here, without handling events, and report progress now and then.
    std::exception_ptr progressError;
    std::unique_lock guard(lock);
    while (running > 0) {
        finished.wait_for(guard, std::chrono::milliseconds(100));
        if (running == 0 || !progress || progressError)
            continue;
        guard.unlock();
        try {
            progress(done.load(), total);
        } catch (...) {
            progressError = std::current_exception();
        }
        guard.lock();
    }
    guard.unlock();
    if (error)
        std::rethrow_exception(error);
    if (progressError)
        std::rethrow_exception(progressError);
}
