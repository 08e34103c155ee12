// Composing a slide: the picture fitted into a fixed-size bitmap on the
// window's colour.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>

#include <cstdint>

class TGraphic;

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

// The picture's pixels on white, so that its transparent parts come out
// white, at the size they were decoded at (smaller than the picture's full
// size after a reduced-size load). A picture without transparency is
// returned as it is (shared, not copied).
QImage FlattenOnWhite(const TGraphic &picture);

// The slide: a slideSize bitmap (24 bits per pixel) filled with colour, with
// the flattened picture scaled into its SlideRect (copied as it is when the
// sizes are equal). slideSize and the rectangle are logical pixels; the slide
// is made in the device pixels of a screen of the given ratio (DeviceSize of
// slideSize, that device pixel ratio set), the picture between the device
// edges of its rectangle: smooth when it is resampled, crisp (each pixel a
// square of device pixels) at its own size on a whole ratio. fullSize is
// the picture's full size when flattened holds it decoded smaller (the
// rectangle is the full picture's, its pixels are the smaller ones scaled).
QImage ComposeSlide(const QImage &flattened, QSize slideSize, const QColor &colour, qreal ratio = 1,
                    QSize fullSize = QSize());

// The size a picture is to be decoded within for a slide of slideSize on a
// screen of the given ratio: about the slide's device pixels. A reduced-size
// load within it still covers the picture's rectangle in the slide.
QSize SlideDecodeSize(QSize slideSize, qreal ratio);
