// Reducing a picture while its rows arrive, for the decoders that read a
// picture row by row, so that a picture shown far smaller than it is never
// lies whole in memory: a 100-megapixel PNG on its way to a grid cell takes a
// row and a picture of a few hundred pixels a side, not 400 MB.
//
// The reduction is exact area averaging: each pixel of the result is the mean
// of the part of the picture it covers, each source pixel weighted by its
// share of that part (premultiplied by alpha, so that a transparent pixel's
// colour weighs nothing). The result is kept RowReductionMargin times the
// size the picture is shown at in each direction: the reduction to that size
// which follows (the grid's cell, the slide) then resamples a picture
// already smooth, and its result stays within a few levels of the one made
// from the whole picture (tests/app/CellReductionTest.cpp gives the figures).
#pragma once

#include <QImage>
#include <QSize>

#include <vector>

inline constexpr int RowReductionMargin = 4;

// The size a picture of `full` pixels is reduced to when it is meant to be
// shown within `shownWithin`: RowReductionMargin times the picture fitted into
// that size, no larger than the picture; `full` itself when there is nothing
// to show within or the picture is not that much larger.
QSize RowReductionSize(QSize full, QSize shownWithin);

// A decoded picture (Format_RGB32, ARGB32 or ARGB32_Premultiplied) reduced
// to RowReductionSize for shownWithin, in the same format: for the decoders
// that must read a picture whole, so that what leaves the decoder (a helper's
// reply, the program's copy) is no larger than a reduced read would give.
// The picture itself when there is no reduction to make.
QImage ReducedForShowing(const QImage &picture, QSize shownWithin);

class TRowReducer
{
public:
    // A picture of width x height 32-bit pixels (QImage's Format_ARGB32
    // layout, or Format_ARGB32_Premultiplied's when premultiplied), alpha or
    // not, reduced to `size` (at most the picture's size; the picture's own
    // size keeps its rows as they come).
    TRowReducer(int width, int height, QSize size, bool alpha, bool premultiplied = false);

    // False when the memory for the result could not be had.
    bool Valid() const { return !FResult.isNull(); }
    bool Reduces() const { return FReduces; }

    // Where the next row of the picture goes (width pixels), then Push() once
    // it is there; height times in all.
    uchar *Row();
    void Push();
    // Without a reduction, the picture itself, for a decoder that writes its
    // rows in several passes (interlaced pictures) instead of Row and Push.
    QImage &Whole() { return FResult; }

    // The result, in Format_ARGB32 with alpha and Format_RGB32 without, as a
    // decoder reading the picture whole would give it (Format_ARGB32_
    // Premultiplied for premultiplied rows).
    QImage Take();

private:
    void EmitRow(int y);
    void EmitRowsBefore(int row); // the result rows above it, complete, out of FSums

    int FWidth, FHeight;
    bool FAlpha, FPremultiplied, FReduces = false;
    int FRow = 0;                    // rows pushed
    QImage FResult;
    std::vector<uchar> FLine;        // the row being pushed
    // Each source column's first result column and the share of it there
    // (the rest goes to the next column).
    std::vector<int> FColumn;
    std::vector<float> FShare;
    std::vector<float> FLineSums;    // the row, reduced along itself (4 a pixel)
    std::vector<float> FSums[2];     // the result row being made, and the next
    int FSumsRow = 0;                // the result row FSums[0] is for
};
