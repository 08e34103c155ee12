// The screen's colour profile: what the grid, the slides and the other
// pictures drawn on the screen are converted into from sRGB, where the
// display has one. What leaves the screen (prints, the clipboard, the
// thumbnail cache) stays sRGB: only drawing converts.
//
// The profile is the X11 root window's _ICC_PROFILE property (_ICC_PROFILE_n
// for screen n) where the program runs on X11 (see WatchDisplayProfile), or
// the file that
// VORTANE_DISPLAY_PROFILE names (read at the first use; for platforms
// without one, and for tests); none means sRGB.
#pragma once

#include <QByteArray>
#include <QImage>

#include <memory>
#include <vector>

// Sets the display profile (ICC bytes; empty: none, the screen is sRGB). A
// profile that cannot be used counts as none. Pictures drawn afterwards
// take it; the caller repaints what is on the screen.
void SetDisplayProfile(const QByteArray &icc);
// True when a usable display profile is set.
bool HasDisplayProfile();

// The picture as the screen is to be given it: converted into the display
// profile when one is set (the same picture when none). Conversions of the
// pictures drawn lately are kept (by their QImage::cacheKey()), so that a
// picture drawn again and again is converted once.
QImage ToDisplay(const QImage &srgb);
// The same for several pictures at once (a page's pictures), in place,
// those not kept converted on several threads.
void ToDisplay(std::vector<QImage> &pictures);

namespace GraphicsDetail {
class TColourConversion;
}

// The display's colours as they stand, for converting pictures on threads of
// their own (a screen of grid cells, as they are read): Generation() is 0
// while the screen is sRGB, and another number for each profile set since.
class TDisplayColours
{
public:
    quint64 Generation() const { return FGeneration; }
    // The picture in the display's colours, converted in place (made 32 bits
    // a pixel first if it was not); nothing while the screen is sRGB.
    void Convert(QImage &picture) const;

private:
    friend TDisplayColours DisplayColours();
    std::shared_ptr<const GraphicsDetail::TColourConversion> FConversion;
    quint64 FGeneration = 0;
};

TDisplayColours DisplayColours();

// On X11, reads the display profile of the screen the program's focused
// window is on now, and again whenever a colour daemon changes it or the
// window moves to another screen, and calls changed() (on the GUI thread)
// each time it did. Does nothing elsewhere. Call once, from the GUI thread,
// after the application object exists.
void WatchDisplayProfile(void (*changed)());

// The X11 root window property that holds screen n's profile (n from 0, in
// the order of QGuiApplication::screens()): "_ICC_PROFILE" for the first,
// "_ICC_PROFILE_n" for the others.
QByteArray DisplayProfileProperty(int screen);
