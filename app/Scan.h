// The rules behind the thumbnail grid, free of any window: which files the
// folder scan accepts, where each cell goes, how a picture is fitted into its
// cell and where the folder picker is placed.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

// Grid constants: square cell, gap between cells, and the pitch, which is
// also the scroll step of the arrows and of the mouse wheel.
inline constexpr int ThumbnailCellSize = 159;
inline constexpr int ThumbnailGap = 2;
inline constexpr int ThumbnailPitch = ThumbnailCellSize + ThumbnailGap;

// The extensions the folder scan looks for.
inline constexpr char ThumbnailExtensions[] = ".bmp.gif.jpg.pcd.pcx.png.psd.psp.tga.tif";

// The extension of a file name as the scan sees it: from the last '.' to the
// end, dot included, ASCII letters lower-cased; empty without a dot.
QString ScanExtension(const QString &fileName);

// True when the name's extension is not empty and occurs anywhere in
// extensions: ".jpg", ".JPG", ".jp", ".p" and a lone "." pass against the
// standard string, ".jpeg" and ".tiff" do not.
bool ScanAccepts(const QString &fileName, const QString &extensions);

// scanPath + name for every entry of the folder scanPath (which ends in '/')
// that the scan accepts, in the order the file system lists them, hidden
// files included. Only regular files and links to regular files count:
// folders, FIFOs, sockets, devices and broken links are passed over. A
// folder that cannot be listed gives an empty list.
QStringList ScanFolderEntries(const QString &scanPath, const QString &extensions);

// Layout of n cells in a thumbnail area of the given client width.
struct TGridLayout
{
    int Columns = 0;
    int Rows = 0;
};
TGridLayout GridLayout(int clientWidth, int count);
// Top-left corner of cell `index` in a grid of `columns` columns.
QPoint GridCellPosition(int index, int columns);
// Height of the area that holds `rows` rows: down to the last cell's bottom
// (and so the width that holds as many columns, to the last cell's right).
int GridExtent(int rows);

// How a picture of width x height is drawn into a square cell of side
// `cellSize`.
struct TThumbnailGeometry
{
    enum TKind {
        tkEmpty,     // zero width or height: nothing is drawn, no frame
        tkFrameOnly, // so elongated that a scaled side is 0 or less: frame alone
        tkPicture,   // the picture scaled to Width x Height at (X, Y)
    };
    TKind Kind = tkEmpty;
    int Width = 0;
    int Height = 0;
    int X = 0;
    int Y = 0;
};
TThumbnailGeometry ThumbnailGeometry(int width, int height, int cellSize = ThumbnailCellSize);

// Where the folder picker goes: centred on `centre`, pushed back inside the
// work area's right and bottom edges, and never above or left of 0 (the
// lower bound is 0, not the work area's edge).
QPoint PickerPosition(QPoint centre, QSize pickerSize, const QRect &workArea);
// The centre of a window's outer rectangle, as the picker is centred on it.
QPoint PickerCentre(const QRect &outer);
