// What the window manager says about a top-level window's frame, read from
// the X server (EWMH _NET_FRAME_EXTENTS). Knows nothing of the program's
// windows: it works on QWindow and answers nothing where there is no X11
// display or no window manager that reports frames.
#pragma once

#include <QMargins>

#include <optional>

class QWindow;

// True when the program runs on an X11 display with an EWMH window manager.
bool X11WindowManagerRunning();

// The frame the window manager puts (or will put) around `window`, left,
// top, right and bottom, in the toolkit's (scaled) pixels. For a window that
// is not mapped yet the manager is asked first (_NET_REQUEST_FRAME_EXTENTS)
// and its answer awaited for a short bounded time. No value: not X11, no
// window manager, the window has no native window yet, or the manager did
// not answer in time.
std::optional<QMargins> X11FrameExtents(QWindow *window);
