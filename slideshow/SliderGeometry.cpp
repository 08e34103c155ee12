/*
 * Turns a step counter into the rectangle where the transition draws its picture, without any
 * state. SliderDrawing gets the progress from SliderProgress, rounds the covered and remaining
 * lengths with RoundHalfEven, and picks a rectangle by kind. The clear kind instead uses a
 * rectangle the caller has computed beforehand with PlacementRect. Edges are summed in 64 bits and
 * saturated only when the QRect is built.
 */
#include "slideshow/SliderGeometry.h"

#include <QtGlobal>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Converting a double outside the int range is undefined in C++, so the limits are tested first;
// NaN becomes 0.
int Saturate(double x)
{
    if (!(x >= double(INT_MIN))) // also catches NaN
        return x != x ? 0 : INT_MIN;
    if (x >= double(INT_MAX))
        return INT_MAX;
    return int(x);
}

int Saturate(qint64 x)
{
    return int(std::clamp<qint64>(x, INT_MIN, INT_MAX));
}

// The rectangle with the given edges, right and bottom exclusive.
QRect Edges(qint64 left, qint64 top, qint64 right, qint64 bottom)
{
    return QRect(Saturate(left), Saturate(top), Saturate(right - left), Saturate(bottom - top));
}

} // namespace

int RoundHalfEven(double x)
{
    double whole = std::floor(x);
    const double fraction = x - whole; // exact for every double
    // Only a tie looks at parity: 2.5 has the even floor 2 and stays, 3.5 has the odd floor 3 and
    // goes up to 4.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0))
        whole += 1.0;
    return Saturate(whole);
}

double SliderProgress(int counter, int steps)
{
    return steps < 1 ? 0.0 : double(counter) / double(steps);
}

TSliderDrawing SliderDrawing(int kind, int w, int h, int counter, int steps, const QRect &placement)
{
    const double p = SliderProgress(counter, steps);
    const double q = 1.0 - p;
    // Counter 0 or a step count below 1 gives no progress, so the background stays untouched.
    if (!(p > 0.0) || w <= 0 || h <= 0)
        return {};

    // The products are formed from the integer size and the double p or q.
    const qint64 wq = RoundHalfEven(w * q);
    // For 800 pixels at step 5 of 20, wq is 600 and wp is 200: a left wipe draws the full-size
    // picture from x = 600, while a left turn squeezes all of it into the last 200 pixels.
    const qint64 hq = RoundHalfEven(h * q);
    const qint64 wp = RoundHalfEven(w * p);
    const qint64 hp = RoundHalfEven(h * p);
    const auto at = [w, h](qint64 x, qint64 y) {
        return TSliderDrawing{TSliderDrawing::sdDrawAt, Edges(x, y, x + w, y + h)};
    };
    const auto into = [](QRect r) { return TSliderDrawing{TSliderDrawing::sdStretchInto, r}; };

    switch (kind) {
    case 0: return at(wq, 1);                                 // mtWipe
    case 1: return at(wq, 0);                                 // mtWipeLeft
    case 2: return at(-wq, 0);                                // mtWipeRight
    case 3: return at(0, hq);                                 // mtWipeUp
    case 4: return at(0, -hq);                                // mtWipeDown
    case 5: return into(Edges(wq, 0, wq + wp, h));            // mtTurnLeft
    case 6: return into(Edges(0, 0, wp, h));                  // mtTurnRight
    case 7: return into(Edges(0, hq, w, hq + hp));            // mtTurnUp
    case 8: return into(Edges(0, 0, w, hp));                  // mtTurnDown
    case 9: return into(placement);                           // mtClear
    case 10: return at(-wq, -hq);                             // mtWipeDownRight
    case 11: return at(wq, -hq);                              // mtWipeDownLeft
    case 12: return at(-wq, hq);                              // mtWipeUpRight
    case 13: return at(wq, hq);                               // mtWipeUpLeft
    default: return {};
    }
}

QRect PlacementRect(int w, int h, int cw, int ch, bool stretch, bool proportional, bool center)
{
    // Without stretch, proportional only shrinks: a picture that fits keeps its size.
    if (stretch || (proportional && (w > cw || h > ch))) {
        if (proportional && w > 0 && h > 0) {
            const double aspect = double(w) / double(h);
            // The longer side is fitted first, and the other takes over if the result overflows.
            // An 800 x 600 picture in 400 x 200 first becomes 400 x 300, then 266 x 200.
            if (w > h) {
                w = cw;
                h = Saturate(std::trunc(cw / aspect));
                if (h > ch) {
                    h = ch;
                    w = Saturate(std::trunc(ch * aspect));
                }
            } else {
                h = ch;
                w = Saturate(std::trunc(ch * aspect));
                if (w > cw) {
                    w = cw;
                    h = Saturate(std::trunc(cw / aspect));
                }
            }
        } else {
            w = cw;
            h = ch;
        }
    }
    QRect rect(0, 0, w, h);
    // An oversized picture gets a negative offset, so it is cut on both sides.
    if (center)
        rect.translate((cw - w) / 2, (ch - h) / 2);
    return rect;
}

int ClampInterval(int milliseconds)
{
    return qBound(1, milliseconds, 1000);
}
