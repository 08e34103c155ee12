// The display profile of an X11 screen: the _ICC_PROFILE property of the
// first screen's root window (colour daemons set _ICC_PROFILE_n for screen
// n; the program's windows are on the first), read when the watch starts
// and again at each PropertyNotify of it, which the root window is asked to
// send this client.
#include "platform/graphics/DisplayProfile.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>

#if VORTANE_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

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

class TWatch : public QAbstractNativeEventFilter
{
public:
    TWatch(xcb_connection_t *c, xcb_window_t root, xcb_atom_t property, void (*changed)())
        : FConnection(c), FRoot(root), FProperty(property), FChanged(changed)
    {
    }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);

        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto *notify = static_cast<const xcb_property_notify_event_t *>(message);
        if (notify->window == FRoot && notify->atom == FProperty) {
            SetDisplayProfile(ReadProfile(FConnection, FRoot, FProperty));
            if (FChanged)
                FChanged();
        }
        return false;
    }

private:
    xcb_connection_t *FConnection;
    xcb_window_t FRoot;
    xcb_atom_t FProperty;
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
    const xcb_atom_t property = Intern(c, "_ICC_PROFILE");
    if (property == XCB_ATOM_NONE)
        return;
    // The root's events this client gets: its own mask, beside what Qt asks.
    xcb_get_window_attributes_reply_t *attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, screen->root), nullptr);
    const uint32_t mask = (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
    std::free(attributes);
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    // Without the property, the screen is sRGB, or VORTANE_DISPLAY_PROFILE's.
    const QByteArray icc = ReadProfile(c, screen->root, property);
    if (!icc.isEmpty())
        SetDisplayProfile(icc);
    static TWatch *watch = nullptr; // lives as long as the application
    if (!watch) {
        watch = new TWatch(c, screen->root, property, changed);
        qGuiApp->installNativeEventFilter(watch);
    }
}

#else

void WatchDisplayProfile(void (*)()) {}

#endif
