#include "slideshow/ImageSlider.h"
#include "slideshow/SliderGeometry.h"

#include <QTimer>

#include <climits>

#include <gtest/gtest.h>

namespace {

TSliderDrawing At(int x, int y, int w, int h) { return {TSliderDrawing::sdDrawAt, QRect(x, y, w, h)}; }
// Stretch target by its edges, right and bottom exclusive.
TSliderDrawing Into(int l, int t, int r, int b) { return {TSliderDrawing::sdStretchInto, QRect(l, t, r - l, b - t)}; }
const TSliderDrawing Nothing{};

} // namespace

// How a failing case prints.
static std::ostream &operator<<(std::ostream &os, const TSliderDrawing &d)
{
    return os << int(d.Kind) << " (" << d.Rect.left() << ", " << d.Rect.top() << ", " << d.Rect.left() + d.Rect.width()
              << ", " << d.Rect.top() + d.Rect.height() << ")";
}


TEST(SliderGeometry, RoundsTiesToEven)
{
    const struct { double x; int r; } cases[] = {
        {2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {-0.5, 0}, {0.5, 0}, {1.5, 2},
        {511.5, 512}, {512.5, 512}, {0.49999999, 0}, {2.5000001, 3}, {-1.2, -1}, {7.0, 7},
        {1e12, INT_MAX}, {-1e12, INT_MIN},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RoundHalfEven(c.x), c.r) << c.x;
}

TEST(SliderGeometry, DrawingOfEachKind)
{
    const QRect placement(10, 20, 170, 70);
    const struct { int kind, w, h, counter, steps; TSliderDrawing expected; } cases[] = {
        // The odd widths at p = 0.5: R(511.5) = 512 and R(512.5) = 512.
        {mtTurnLeft, 1023, 768, 5, 10, Into(512, 0, 1024, 768)},
        {mtTurnLeft, 1025, 768, 5, 10, Into(512, 0, 1024, 768)},
        {mtTurnRight, 1025, 768, 5, 10, Into(0, 0, 512, 768)},
        {mtWipeLeft, 1023, 768, 5, 10, At(512, 0, 1023, 768)},
        {mtTurnUp, 100, 5, 1, 2, Into(0, 2, 100, 4)},
        // Partial step, p = 0.3 on 200 x 100.
        {mtWipe, 200, 100, 3, 10, At(140, 1, 200, 100)},
        {mtWipeLeft, 200, 100, 3, 10, At(140, 0, 200, 100)},
        {mtWipeRight, 200, 100, 3, 10, At(-140, 0, 200, 100)},
        {mtWipeUp, 200, 100, 3, 10, At(0, 70, 200, 100)},
        {mtWipeDown, 200, 100, 3, 10, At(0, -70, 200, 100)},
        {mtTurnLeft, 200, 100, 3, 10, Into(140, 0, 200, 100)},
        {mtTurnRight, 200, 100, 3, 10, Into(0, 0, 60, 100)},
        {mtTurnUp, 200, 100, 3, 10, Into(0, 70, 200, 100)},
        {mtTurnDown, 200, 100, 3, 10, Into(0, 0, 200, 30)},
        {mtClear, 200, 100, 3, 10, {TSliderDrawing::sdStretchInto, placement}},
        {mtWipeDownRight, 200, 100, 3, 10, At(-140, -70, 200, 100)},
        {mtWipeDownLeft, 200, 100, 3, 10, At(140, -70, 200, 100)},
        {mtWipeUpRight, 200, 100, 3, 10, At(-140, 70, 200, 100)},
        {mtWipeUpLeft, 200, 100, 3, 10, At(140, 70, 200, 100)},
        // The end of a transition: p = 1; mtWipe one pixel low.
        {mtWipe, 200, 100, 10, 10, At(0, 1, 200, 100)},
        {mtWipeLeft, 200, 100, 10, 10, At(0, 0, 200, 100)},
        {mtWipeRight, 200, 100, 10, 10, At(0, 0, 200, 100)},
        {mtWipeUp, 200, 100, 10, 10, At(0, 0, 200, 100)},
        {mtWipeDown, 200, 100, 10, 10, At(0, 0, 200, 100)},
        {mtTurnLeft, 200, 100, 10, 10, Into(0, 0, 200, 100)},
        {mtTurnRight, 200, 100, 10, 10, Into(0, 0, 200, 100)},
        {mtTurnUp, 200, 100, 10, 10, Into(0, 0, 200, 100)},
        {mtTurnDown, 200, 100, 10, 10, Into(0, 0, 200, 100)},
        {mtClear, 200, 100, 10, 10, {TSliderDrawing::sdStretchInto, placement}},
        {mtWipeDownRight, 200, 100, 10, 10, At(0, 0, 200, 100)},
        {mtWipeDownLeft, 200, 100, 10, 10, At(0, 0, 200, 100)},
        {mtWipeUpRight, 200, 100, 10, 10, At(0, 0, 200, 100)},
        {mtWipeUpLeft, 200, 100, 10, 10, At(0, 0, 200, 100)},
        // A single step is the end at once.
        {mtWipeDown, 200, 100, 1, 1, At(0, 0, 200, 100)},
        // Nothing before the first step, with Steps below 1, for a kind out of
        // range, or without a picture.
        {mtWipeLeft, 200, 100, 0, 10, Nothing},
        {mtClear, 200, 100, 0, 10, Nothing},
        {mtWipeLeft, 200, 100, 1, 0, Nothing},
        {mtWipeLeft, 200, 100, 5, -3, Nothing},
        {14, 200, 100, 10, 10, Nothing},
        {255, 200, 100, 10, 10, Nothing},
        {-1, 200, 100, 10, 10, Nothing},
        {mtWipeLeft, 0, 0, 10, 10, Nothing},
        // Steps lowered below the counter: p = 3, q = -2, not clamped.
        {mtWipeLeft, 200, 100, 30, 10, At(-400, 0, 200, 100)},
        {mtWipeUp, 200, 100, 30, 10, At(0, -200, 200, 100)},
        {mtWipeDownRight, 200, 100, 30, 10, At(400, 200, 200, 100)},
        {mtTurnLeft, 200, 100, 30, 10, Into(-400, 0, 200, 100)},
        {mtTurnRight, 200, 100, 30, 10, Into(0, 0, 600, 100)},
        {mtTurnDown, 200, 100, 30, 10, Into(0, 0, 200, 300)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SliderDrawing(c.kind, c.w, c.h, c.counter, c.steps, placement), c.expected)
            << "kind " << c.kind << " " << c.w << "x" << c.h << " step " << c.counter << "/" << c.steps;
}

TEST(SliderGeometry, PlacementOfTheClearKind)
{
    enum { Str = 1, Prop = 2, Cen = 4 };
    const struct { int w, h, cw, ch, flags; QRect expected; } cases[] = {
        // Smaller than the control: own size, centred or at the corner.
        {50, 40, 200, 100, Prop | Cen, QRect(75, 30, 50, 40)},
        {50, 40, 200, 100, Prop, QRect(0, 0, 50, 40)},
        {51, 41, 200, 100, Cen, QRect(74, 29, 51, 41)},
        // Larger: scaled down with its aspect kept, by the wider side first.
        {400, 100, 200, 100, Prop | Cen, QRect(0, 25, 200, 50)},
        {100, 400, 200, 100, Prop | Cen, QRect(87, 0, 25, 100)},
        {300, 200, 200, 100, Prop | Cen, QRect(25, 0, 150, 100)},   // width first, then the height limits
        {150, 160, 200, 100, Prop | Cen, QRect(53, 0, 93, 100)},
        {210, 220, 100, 200, Prop | Cen, QRect(0, 48, 100, 104)},   // height first, then the width limits
        {300, 200, 200, 100, Prop, QRect(0, 0, 150, 100)},
        // Larger without Proportional: own size, centred by truncating division.
        {400, 300, 200, 100, Cen, QRect(-100, -100, 400, 300)},
        {401, 301, 200, 100, Cen, QRect(-100, -100, 401, 301)},
        {400, 300, 200, 100, 0, QRect(0, 0, 400, 300)},
        // Equal: fills the control.
        {200, 100, 200, 100, Prop | Cen, QRect(0, 0, 200, 100)},
        {200, 100, 200, 100, Str | Prop | Cen, QRect(0, 0, 200, 100)},
        {200, 100, 200, 100, 0, QRect(0, 0, 200, 100)},
        // Stretch: to the control, or grown with its aspect kept.
        {50, 40, 200, 100, Str, QRect(0, 0, 200, 100)},
        {50, 40, 200, 100, Str | Cen, QRect(0, 0, 200, 100)},
        {50, 40, 200, 100, Str | Prop | Cen, QRect(37, 0, 125, 100)},
        {40, 40, 200, 100, Str | Prop, QRect(0, 0, 100, 100)},
        {400, 300, 200, 100, Str, QRect(0, 0, 200, 100)},
        // No picture.
        {0, 0, 200, 100, Prop | Cen, QRect(100, 50, 0, 0)},
        {0, 0, 200, 100, Str | Prop, QRect(0, 0, 200, 100)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PlacementRect(c.w, c.h, c.cw, c.ch, c.flags & Str, c.flags & Prop, c.flags & Cen), c.expected)
            << c.w << "x" << c.h << " in " << c.cw << "x" << c.ch << " flags " << c.flags;
}

TEST(SliderGeometry, IntervalIsKeptWithinOneToAThousand)
{
    const struct { int given, kept; } cases[] = {{0, 1}, {5000, 1000}, {-7, 1}, {1, 1}, {1000, 1000}, {1001, 1000}, {5, 5}};
    TImageSlider slider;
    for (const auto &c : cases) {
        EXPECT_EQ(ClampInterval(c.given), c.kept);
        slider.SetInterval(c.given);
        EXPECT_EQ(slider.Interval(), c.kept) << c.given;
        EXPECT_EQ(slider.StepTimer()->interval(), c.kept) << c.given;
    }
}
