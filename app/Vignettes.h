// The thumbnail cells of the grid, and the canvas that shows them.
//
// A cell is not a widget: a folder of tens of thousands of pictures would
// otherwise cost as many window-system objects. The cells are plain objects
// holding their place and what they show, and one canvas widget inside the
// thumbnail area paints the ones in view. The cells' pictures lie in a store
// (ThumbnailStore.h), made by the open's loaders (RenderThumbnails.h).
#pragma once

#include "app/CellStyle.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <memory>
#include <vector>

class TThumbnailStore;

// One cell of the grid: a 159 x 159 square at its place in the thumbnail
// area. What it shows is kept apart: the frame and the error cell are shared
// by every cell, and the scaled picture lies in the grid's store.
class TThumbnail
{
public:
    enum TShows : unsigned char {
        tsNothing, // a picture of zero width or height: the area's background, no frame
        tsFrame,   // a picture too thin to be scaled: the frame alone
        tsError,   // a picture that could not be loaded: the error cell
        tsPicture, // the frame, and the scaled picture at (PictureX, PictureY)
    };

    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    TShows Shows = tsNothing;
    // True when the picture could not be loaded (Shows is tsError).
    bool Failed = false;
    short PictureX = 0, PictureY = 0, PictureWidth = 0, PictureHeight = 0;
    qint64 Slot = -1; // the scaled picture's place in the store

    QPoint Position() const { return QPoint(Left, Top); }
    QRect BoundsRect() const { return QRect(Left, Top, Width, Height); }
    QSize PictureSize() const { return QSize(PictureWidth, PictureHeight); }
    // Where the picture lies in the cell, in logical pixels.
    QRect PictureRect() const { return QRect(PictureX, PictureY, PictureWidth, PictureHeight); }
};

// The canvas inside the thumbnail area: paints the cells that are in view on
// the area's background. It has no mouse behaviour of its own: clicks and the
// context menu go on to the thumbnail area.
class TThumbnailGrid : public QWidget
{
    Q_OBJECT
public:
    explicit TThumbnailGrid(QWidget *parent = nullptr);

    // The cells shown, laid out in rows of Columns; the owner keeps the
    // vector alive and calls update().
    const std::vector<TThumbnail *> *Cells = nullptr;
    int Columns = 0;
    TThumbnailStyle Style;
    std::shared_ptr<TThumbnailStore> Store;

    // The whole cell as it is drawn, in device pixels (its device pixel
    // ratio set); null for tsNothing.
    QImage CellPicture(const TThumbnail &cell);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The shared cells in the screen's own format, made once per style.
    QImage FFramePaint, FErrorPaint;
    qint64 FFrameKey = 0, FErrorKey = 0;
};
