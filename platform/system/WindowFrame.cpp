/*
 * Finds a window's frame by talking to the X server directly, through the connection Qt already
 * holds. Both public functions first need that connection and then a running EWMH manager. A
 * mapped window's frame is simply read; for an unmapped one the old property is deleted, the
 * manager is asked to write a new one, and the property is polled until it appears or time runs
 * out. Property reads go through Values, which turns a failed or mistyped reply into an empty
 * list, so callers only test sizes. Builds without XCB get stubs that answer no.
 */
#include "platform/system/WindowFrame.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QGuiApplication>
#include <QThread>
#include <QWindow>

#if VORTANE_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#endif

#if VORTANE_HAVE_XCB && QT_CONFIG(xcb)

namespace {

// How long a window manager gets to answer a frame request. Managers answer
// within a millisecond; the bound only keeps a stuck manager from freezing
// the program.
constexpr int AnswerTimeoutMs = 300;

// XCB replies are allocated with malloc and belong to the caller, so they must go through free
// rather than delete.
struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// Null when there is no application object or Qt runs on another platform than X11. The connection
// belongs to Qt and must not be closed here.
xcb_connection_t *Connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Each lookup costs a round trip to the server, so answers are cached by name. A failed lookup is
// not stored, and the next call asks again.
xcb_atom_t Atom(xcb_connection_t *c, const char *name)
{
    static QHash<QByteArray, xcb_atom_t> known;
    const auto found = known.constFind(name);
    if (found != known.constEnd())
        return *found;
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr));
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    if (atom != XCB_ATOM_NONE)
        known.insert(name, atom);
    return atom;
}

// A property's 32-bit values, empty when it is missing or of another type.
std::vector<uint32_t> Values(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    // Offset and length count 32-bit units, so at most 1024 values are read; the first 0 leaves
    // the property in place.
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1024), nullptr));
    if (!reply || reply->format != 32 || reply->type != type)
        return {};
    const auto *data = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
    // The length comes in bytes: 16 bytes make 4 values.
    return std::vector<uint32_t>(data, data + xcb_get_property_value_length(reply.get()) / 4);
}

xcb_window_t Root(xcb_connection_t *c)
{
    const xcb_setup_t *setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    return it.rem ? it.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

// The EWMH check: the root names a window that names itself.
bool ManagerRunning(xcb_connection_t *c, xcb_window_t root)
{
    const xcb_atom_t check = Atom(c, "_NET_SUPPORTING_WM_CHECK");
    const std::vector<uint32_t> named = Values(c, root, check, XCB_ATOM_WINDOW);
    if (named.empty())
        return false;
    // The root's property can outlive a manager that has exited; reading the named window as well
    // exposes such a leftover.
    const std::vector<uint32_t> self = Values(c, named.front(), check, XCB_ATOM_WINDOW);
    return !self.empty() && self.front() == named.front();
}

bool Supported(xcb_connection_t *c, xcb_window_t root, xcb_atom_t what)
{
    for (uint32_t atom : Values(c, root, Atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM))
        if (atom == what)
            return true;
    return false;
}

std::optional<QMargins> Extents(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property)
{
    const std::vector<uint32_t> v = Values(c, window, property, XCB_ATOM_CARDINAL);
    // A shorter list cannot describe four sides and counts as no answer.
    if (v.size() < 4)
        return std::nullopt;
    // The property's order is left, right, top, bottom.
    return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
}

// The server counts device pixels; the program's geometry is in the
// toolkit's scaled pixels.
QMargins Scaled(const QMargins &native, qreal ratio)
{
    // A ratio of zero or less cannot be divided by and leaves the margins as they are. At 1.5, a
    // native 37 becomes 24.67 and rounds to 25.
    if (ratio <= 0 || ratio == 1)
        return native;
    return QMargins(qRound(native.left() / ratio), qRound(native.top() / ratio), qRound(native.right() / ratio),
                    qRound(native.bottom() / ratio));
}

bool Mapped(xcb_connection_t *c, xcb_window_t window)
{
    Reply<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    return reply && reply->map_state != XCB_MAP_STATE_UNMAPPED;
}

} // namespace

bool X11WindowManagerRunning()
{
    xcb_connection_t *c = Connection();
    return c && ManagerRunning(c, Root(c));
}

std::optional<QMargins> X11FrameExtents(QWindow *window)
{
    xcb_connection_t *c = Connection();
    if (!c || !window || !window->handle())
        return std::nullopt;
    const xcb_window_t root = Root(c);
    if (!ManagerRunning(c, root))
        return std::nullopt;
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t property = Atom(c, "_NET_FRAME_EXTENTS");
    const qreal ratio = window->devicePixelRatio();
    if (Mapped(c, id)) {
        const std::optional<QMargins> extents = Extents(c, id, property);
        return extents ? std::optional<QMargins>(Scaled(*extents, ratio)) : std::nullopt;
    }

    // Without this test, a manager that ignores the request would cost the whole timeout.
    const xcb_atom_t request = Atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    if (!Supported(c, root, request))
        return std::nullopt;
    // What a previous showing left may not match the window's hints today:
    // drop it and ask afresh.
    xcb_delete_property(c, id, property);
    xcb_client_message_event_t message;
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = request;
    // The event goes to the root with the substructure masks because the window manager listens
    // there, not on the window itself.
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(c);
    QElapsedTimer clock;
    clock.start();
    // The property was deleted above, so a value found here is a new answer. The calling thread is
    // blocked meanwhile, sleeping 500 microseconds between reads.
    for (;;) {
        if (const std::optional<QMargins> extents = Extents(c, id, property))
            return Scaled(*extents, ratio);
        if (clock.elapsed() > AnswerTimeoutMs)
            return std::nullopt;
        QThread::usleep(500);
    }
}

#else

bool X11WindowManagerRunning() { return false; }
std::optional<QMargins> X11FrameExtents(QWindow *) { return std::nullopt; }

#endif
