/*
 * Reaches the X connection through Qt's native interface and flushes it; without an application or
 * an X11 platform nothing happens.
 */
#include "platform/system/WindowSystem.h"

#include <QGuiApplication>

#if VORTANE_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#endif

void FlushWindowSystem()
{
#if VORTANE_HAVE_XCB && QT_CONFIG(xcb)
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (xcb_connection_t *c = x11 ? x11->connection() : nullptr)
        xcb_flush(c);
#endif
}
