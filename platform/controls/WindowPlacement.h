// Placing top-level windows by their outer rectangle (the frame the window
// manager draws included), the way users see them.
//
// The rules are pure functions on rectangles. The window functions below
// them learn a window's frame before it first appears (see
// platform/system/WindowFrame.h), so that a window comes up in its place
// without moving once shown; with no window manager the frame is empty and
// the outer rectangle is the window's own.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

// ------------------------------------------------------------------ rules

// The outer rectangle of a window with this client rectangle and frame.
QRect OuterRect(const QRect &client, const QMargins &frame);
// The client rectangle of a window whose outer top-left corner is at
// outerTopLeft.
QRect ClientRectAt(QPoint outerTopLeft, QSize client, const QMargins &frame);
// The top-left corner that centres a box of size `outer` on `reference`:
// reference's left plus half the difference of the widths (the half
// truncated toward zero, as integer division does), likewise vertically.
QPoint CentredTopLeft(QSize outer, const QRect &reference);
// Keeps a box inside the work area: pushed back from the right and bottom
// edges, and then from the left and top ones, so that a box larger than the
// work area keeps its top-left corner (its title bar) on it.
QPoint KeptInside(QPoint topLeft, QSize outer, const QRect &workArea);
// Where a window goes when centred on a reference rectangle and kept in the
// work area: its client rectangle, given its client size and frame.
QRect CentredClientRect(QSize client, const QMargins &frame, const QRect &reference, const QRect &workArea);

// ------------------------------------------------------------------ windows

// The frame around a top-level window: the one the window manager reports,
// or, for a window not shown yet, the one it will give (asked before the
// window appears). Empty where there is no window manager.
QMargins FrameExtents(QWidget *window);
// A top-level window's outer rectangle on the screen.
QRect OuterGeometry(QWidget *window);
// The work area of the screen a window is on (or of the primary screen).
QRect WorkArea(const QWidget *window);

// Puts a top-level window's outer top-left corner at `outerTopLeft`. Done
// before the window is shown, it comes up there; done on a shown window, it
// moves there.
void MoveOuterTo(QWidget *window, QPoint outerTopLeft);
// Centres a window's outer rectangle on another window's outer rectangle,
// kept in the work area.
void CentreOnWindow(QWidget *window, QWidget *reference);
// Centres a window's outer rectangle on the work area of a screen (also a
// window larger than the work area, whose edges then lie off it).
void CentreOnScreen(QWidget *window, QScreen *screen);
