// The thumbnail cells of the grid, the canvas that shows them, and their
// rendering.
//
// A cell is not a widget: a folder of tens of thousands of pictures would
// otherwise cost as many window-system objects. The cells are plain objects
// holding their place and their 159 x 159 picture, and one canvas widget
// inside the thumbnail area paints the ones in view.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class TBitmap;
class TPicture;
class QThreadPool;

// One cell of the grid: a 159 x 159 picture at its place in the thumbnail area.
class TThumbnail
{
public:
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    // The rendered cell, Width x Height; null when the picture has zero width
    // or height (the cell then shows the area's background, without frame).
    QImage Picture;
    // True when the picture could not be loaded: Picture is the error cell.
    bool Failed = false;

    QPoint Position() const { return QPoint(Left, Top); }
    QRect BoundsRect() const { return QRect(Left, Top, Width, Height); }
};

// The canvas inside the thumbnail area: paints the cells that are in view on
// the area's background. It has no mouse behaviour of its own: clicks and the
// context menu go on to the thumbnail area.
class TThumbnailGrid : public QWidget
{
    Q_OBJECT
public:
    explicit TThumbnailGrid(QWidget *parent = nullptr);

    // The cells shown; the owner keeps the vector alive and calls update().
    const std::vector<TThumbnail *> *Cells = nullptr;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// What every cell of one open shares: its side, its colours, and the two
// cells that do not depend on the picture (shared between the cells).
struct TThumbnailStyle
{
    int CellSize = 159;
    QColor Background;
    QColor Frame;
    QImage ErrorCell; // frame, background and "FEHLER" centred in red
    QImage FrameCell; // frame and background alone
};

// Builds the style; draws the error text, so it runs on the user-interface thread.
TThumbnailStyle MakeThumbnailStyle(int cellSize, const QColor &background, const QColor &frame,
                                   const QFont &font);

// Loads one picture into `picture`, scales it into `bitmap` and gives the cell
// its rendered picture. A picture that fails to load gets the error cell; the
// failure is not reported. Safe on a worker thread when each thread has its
// own picture and bitmap.
void RenderThumbnail(const QString &fileName, const TThumbnailStyle &style, TThumbnail &cell,
                     TPicture &picture, TBitmap &bitmap);

// Renders paths[i] into cells[i] for every i, decoding and scaling on all
// the pool's threads, each with a picture and a bitmap of its own. Returns
// when every cell is rendered. Meanwhile `progress(done, total)` is called
// from the calling thread every few tenths of a second; no event is handled.
// An error other than a picture that fails to load is raised again here.
void RenderThumbnails(const QStringList &paths, const std::vector<TThumbnail *> &cells,
                      const TThumbnailStyle &style, QThreadPool &pool,
                      const std::function<void(int done, int total)> &progress);
