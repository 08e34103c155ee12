// Where a picture goes in a slide of a fixed size, and the picture's pixels
// reduced to that place, so that whoever decodes a picture for a slide may
// hand out only the pixels the slide shows.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

// Where a picture of w x h goes in a slide of cw x ch. A picture larger than
// the slide in both directions is scaled down to fill one of them, keeping its
// aspect ratio, and centred; any other picture keeps its own size and is
// centred, cut off on the sides where it is larger. Right and bottom are
// exclusive; the rectangle may lie partly outside the slide. An empty picture
// or slide gives an empty rectangle.
struct TSlideRect
{
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    QRect ToRect() const { return QRect(Left, Top, Width(), Height()); }
    bool operator==(const TSlideRect &) const = default;
};

TSlideRect SlideRect(int w, int h, int cw, int ch);

// a * b / c rounded to the nearest integer, halves away from zero, with a
// 64-bit intermediate product. c must not be 0.
int MulDivRound(int a, int b, int c);

// A slide a picture is decoded for: its size in logical pixels and the
// device pixel ratio of the screen it is made for. An invalid size: no slide.
struct TSlideFrame
{
    QSize Size;
    double Ratio = 1;
    bool Valid() const { return Size.width() > 0 && Size.height() > 0 && Ratio > 0; }
    bool operator==(const TSlideFrame &) const = default;
};

// The device pixels of the slide the picture of full size fills: its
// SlideRect between the device edges of its logical edges.
QRect SlideTarget(QSize full, const TSlideFrame &frame);

// How the slide puts pixels (the picture, at full size or decoded smaller)
// into its target rectangle: copied as they are at equal sizes, each a
// square of device pixels at its own size on a whole ratio, area-reduced
// (AreaReduce) when smaller and opaque 32-bit, else resampled smooth.
enum class TSlideDraw { Copy, Squares, AreaReduce, Smooth };
TSlideDraw SlideDrawFor(const QImage &pixels, QSize target);

// The pixels (of a picture of full size) reduced to the slide's target
// rectangle exactly as the slide would reduce them (QImage::Format_RGB888),
// for a slide they are to be area-reduced into; a null image for any other
// (a picture with alpha, which the slide flattens first, a picture not larger
// than its place, no slide) or when memory is short. Before the reduction
// the picture and its reduction are announced together to the process's
// whole-picture gate (WholePictureGate.h), since both are held at once.
QImage ReducedForSlide(const QImage &pixels, QSize full, const TSlideFrame &frame);
