// Reading the font configuration ahead, on a thread of its own.
//
// The toolkit reads the system's font configuration (its XML files and the
// font caches) the first time a widget measures text, on the window's
// thread: about 8 ms of a start-up that then waits for it. Started first,
// the same reading runs while the toolkit connects to the display; the
// toolkit's own call then finds it done (fontconfig keeps one configuration
// for the process, and of two threads that load it at once, the second
// keeps the first one's). The thread keeps off the core the window's thread
// is on.
#pragma once

#include <thread>

class TFontWarmUp
{
public:
    // Starts reading the font configuration.
    TFontWarmUp();
    // Waits for the reading to end (long done by then, at start-up).
    ~TFontWarmUp();
    TFontWarmUp(const TFontWarmUp &) = delete;
    TFontWarmUp &operator=(const TFontWarmUp &) = delete;

private:
    std::thread FThread;
};
