// Waiting for a window's first paint.
#pragma once

class QWidget;

// Shows nothing itself: handles the events that bring a window that has
// just been shown to the screen, but no user input, until the window (or a
// widget in it) has painted, or timeoutMs has passed. True when it painted.
bool WaitForFirstPaint(QWidget *window, int timeoutMs = 2000);
