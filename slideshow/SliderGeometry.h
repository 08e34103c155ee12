// The geometry of the transition control's drawing, as pure functions: where
// one paint puts the picture for a given kind, size and progress, and where
// the clear kind places it.
#pragma once

#include <QRect>

// What one paint of the transition control draws.
struct TSliderDrawing
{
    enum TKind {
        sdNothing,     // nothing at all
        sdDrawAt,      // the picture at its own size; Rect is where it lands
        sdStretchInto, // the whole picture scaled into Rect (which may be empty)
    };
    TKind Kind = sdNothing;
    QRect Rect;

    bool operator==(const TSliderDrawing &) const = default;
};

// x rounded to the nearest integer, a tie going to the even one (2.5 -> 2,
// 3.5 -> 4, -2.5 -> -2), whatever the floating-point rounding mode. Values
// beyond the int range saturate.
int RoundHalfEven(double x);

// Progress of a transition: counter / steps as a double, 0 when steps < 1.
// Not clamped: a counter beyond steps gives more than 1.
double SliderProgress(int counter, int steps);

// The drawing of one paint. kind is a TMagnaType value (anything outside
// 0..13 draws nothing); w and h the picture's size (nothing is drawn for an
// empty picture); placement the clear kind's rectangle (see PlacementRect).
TSliderDrawing SliderDrawing(int kind, int w, int h, int counter, int steps, const QRect &placement);

// Where the clear kind puts a w x h picture in a cw x ch control.
QRect PlacementRect(int w, int h, int cw, int ch, bool stretch, bool proportional, bool center);

// The step period in milliseconds, kept within 1..1000.
int ClampInterval(int milliseconds);
