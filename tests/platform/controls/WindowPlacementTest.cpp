#include "platform/controls/WindowPlacement.h"

#include <gtest/gtest.h>

#include <QDialog>

namespace {

// openbox's frame in its default theme: a 1-pixel border and a 20-pixel title bar.
const QMargins Titled(1, 20, 1, 1);
const QRect Screen(0, 0, 1280, 1024);

std::string Text(const QRect &r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x"
        + std::to_string(r.height());
}

} // namespace

TEST(WindowPlacementTest, OuterAndClientRectanglesAreEachOthersFrame)
{
    const QRect client(136, 159, 1008, 724);
    EXPECT_EQ(OuterRect(client, Titled), QRect(135, 139, 1010, 745));
    EXPECT_EQ(ClientRectAt(QPoint(135, 139), client.size(), Titled), client);
    EXPECT_EQ(OuterRect(client, QMargins()), client);
}

TEST(WindowPlacementTest, CentredTopLeftDropsTheOddHalfTowardZero)
{
    struct Case { QSize outer; QRect reference; QPoint expected; };
    const Case cases[] = {
        {{10, 10}, {0, 0, 20, 20}, {5, 5}},
        {{10, 10}, {0, 0, 21, 21}, {5, 5}},
        {{11, 11}, {100, 50, 20, 20}, {104, 54}},
        // Larger than the reference: half of -3 is -1, not -2.
        {{23, 23}, {0, 0, 20, 20}, {-1, -1}},
        {{20, 20}, {-40, -40, 20, 20}, {-40, -40}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CentredTopLeft(c.outer, c.reference), c.expected) << Text(c.reference);
}

TEST(WindowPlacementTest, KeptInsideTheWorkArea)
{
    // A work area below a 30-pixel panel.
    const QRect work(0, 30, 1280, 994);
    struct Case { QPoint topLeft; QSize outer; QPoint expected; };
    const Case cases[] = {
        {{100, 100}, {400, 300}, {100, 100}},   // inside: unchanged
        {{1000, 100}, {400, 300}, {880, 100}},  // past the right edge
        {{100, 900}, {400, 300}, {100, 724}},   // past the bottom edge
        {{-50, 10}, {400, 300}, {0, 30}},       // left of and above the work area
        {{-50, -50}, {1400, 1100}, {0, 30}},    // larger: the title bar stays on it
        {{200, 200}, {1400, 1100}, {0, 30}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KeptInside(c.topLeft, c.outer, work), c.expected) << c.topLeft.x() << "," << c.topLeft.y();
    EXPECT_EQ(KeptInside(QPoint(-5, 7), QSize(10, 10), QRect()), QPoint(-5, 7)) << "no work area known";
}

// Where the program's windows go under a window manager that draws a title
// bar, and with none: the outer rectangles are centred, not the client ones.
TEST(WindowPlacementTest, CentredClientRectCentresTheOuterRectangle)
{
    const QRect mainOuter(135, 139, 1010, 745);
    struct Case { const char *what; QSize client; QMargins frame; QRect reference; QRect expected; };
    const Case cases[] = {
        {"main window on the screen", {1008, 724}, Titled, Screen, {136, 159, 1008, 724}},
        {"main window, no window manager", {1008, 724}, {}, Screen, {136, 150, 1008, 724}},
        {"information dialog", {572, 396}, Titled, mainOuter, {354, 323, 572, 396}},
        {"commands dialog", {572, 442}, Titled, mainOuter, {354, 300, 572, 442}},
        {"About, a thin border only", {401, 235}, {1, 1, 1, 1}, mainOuter, {439, 394, 401, 235}},
        {"question", {384, 84}, Titled, mainOuter, {448, 479, 384, 84}},
        {"dialog on a main window half off the screen", {572, 396}, Titled, {-600, 700, 1010, 745},
         {1, 627, 572, 396}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Text(CentredClientRect(c.client, c.frame, c.reference, Screen)), Text(c.expected)) << c.what;
}

// Without a window manager (Qt's offscreen platform here) a window that has
// not been shown is placed by its own rectangle.
TEST(WindowPlacementTest, UnshownWindowsArePlacedBeforeTheyAppear)
{
    QDialog reference;
    reference.setGeometry(100, 100, 600, 400);
    QDialog dialog;
    dialog.setFixedSize(200, 100);
    CentreOnWindow(&dialog, &reference);
    const QRect outer = OuterGeometry(&dialog);
    EXPECT_EQ(outer.center(), OuterGeometry(&reference).center());
    MoveOuterTo(&dialog, QPoint(30, 40));
    EXPECT_EQ(OuterGeometry(&dialog).topLeft(), QPoint(30, 40));
    EXPECT_FALSE(dialog.isVisible());
}
