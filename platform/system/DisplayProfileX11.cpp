// The display profile of an X11 screen: for a window on screen n (in the
// order Qt lists the screens, the primary first, which is the order of the
// Xinerama screens), the root window's property _ICC_PROFILE_n, or
// _ICC_PROFILE for the first screen, as colour daemons set them. The screen
// followed is that of the window that has the focus (the program shows one
// window at a time: the main window, the slideshow or a dialog over them):
// its property is read when the watch starts, when that window moves to
// another screen or another window takes the focus, and at each
// PropertyNotify of it, which the root window is asked to send this client.
#include "platform/graphics/DisplayProfile.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#if VORTANE_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#endif

QByteArray DisplayProfileProperty(int screen)
{
    return screen <= 0 ? QByteArrayLiteral("_ICC_PROFILE") : "_ICC_PROFILE_" + QByteArray::number(screen);
}

#if VORTANE_HAVE_XCB && QT_CONFIG(xcb)

namespace {

// Larger than any display profile (a few kilobytes; a LUT profile a few
// hundred).
constexpr uint32_t MaxProfileWords = (uint32_t(16) << 20) / 4;

xcb_atom_t Intern(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

QByteArray ReadProfile(xcb_connection_t *c, xcb_window_t root, xcb_atom_t property)
{
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, property, XCB_GET_PROPERTY_TYPE_ANY, 0, MaxProfileWords), nullptr);
    QByteArray icc;
    if (reply && reply->format == 8)
        icc = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                         xcb_get_property_value_length(reply));
    std::free(reply);
    return icc;
}

// The screen of the window that has the focus; -1 when none of the
// program's has (another program's window has it).
int FocusScreen()
{
    const QWindow *window = QGuiApplication::focusWindow();
    return window && window->screen() ? int(QGuiApplication::screens().indexOf(window->screen())) : -1;
}

class TWatch : public QAbstractNativeEventFilter
{
public:
    TWatch(xcb_connection_t *c, xcb_window_t root, void (*changed)()) : FConnection(c), FRoot(root), FChanged(changed)
    {
        FScreen = std::max(FocusScreen(), 0);
        FProperty = Intern(c, DisplayProfileProperty(FScreen).constData());
    }

    // The profile of the screen followed now; empty when it has none.
    QByteArray Read() const
    {
        return FProperty == XCB_ATOM_NONE ? QByteArray() : ReadProfile(FConnection, FRoot, FProperty);
    }

    // Follows the screen of the window that has the focus now.
    void Follow()
    {
        const int screen = FocusScreen();
        if (screen < 0 || screen == FScreen)
            return; // the focus gone to another program: its screen is still the one shown on
        FScreen = screen;
        FProperty = Intern(FConnection, DisplayProfileProperty(screen).constData());
        SetDisplayProfile(Read());
        if (FChanged)
            FChanged();
    }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);

        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto *notify = static_cast<const xcb_property_notify_event_t *>(message);
        if (notify->window == FRoot && notify->atom == FProperty && FProperty != XCB_ATOM_NONE) {
            SetDisplayProfile(Read());
            if (FChanged)
                FChanged();
        }
        return false;
    }

private:
    xcb_connection_t *FConnection;
    xcb_window_t FRoot;
    int FScreen = 0;
    xcb_atom_t FProperty = XCB_ATOM_NONE;
    void (*FChanged)();
};

} // namespace

void WatchDisplayProfile(void (*changed)())
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c)
        return;
    const xcb_setup_t *setup = xcb_get_setup(c);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (!screens.rem)
        return;
    xcb_screen_t *screen = screens.data;
    static TWatch *watch = nullptr; // lives as long as the application
    if (watch)
        return;
    // The root's events this client gets: its own mask, beside what Qt asks.
    xcb_get_window_attributes_reply_t *attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, screen->root), nullptr);
    const uint32_t mask = (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
    std::free(attributes);
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    watch = new TWatch(c, screen->root, changed);
    // Without the property, the screen is sRGB, or VORTANE_DISPLAY_PROFILE's.
    const QByteArray icc = watch->Read();
    if (!icc.isEmpty())
        SetDisplayProfile(icc);
    qGuiApp->installNativeEventFilter(watch);
    // Another window taking the focus, or the focused one moving to another
    // screen; the screens' order changing as one comes or goes.
    static QMetaObject::Connection moved;
    const auto follow = [] {
        watch->Follow();
        QObject::disconnect(moved);
        if (QWindow *window = QGuiApplication::focusWindow())
            moved = QObject::connect(window, &QWindow::screenChanged, qGuiApp, [] { watch->Follow(); });
    };
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, qGuiApp, follow);
    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, qGuiApp, [] { watch->Follow(); });
    QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, qGuiApp, [] { watch->Follow(); });
    follow();
}

#else

void WatchDisplayProfile(void (*)()) {}

#endif
