#include "platform/controls/WindowPlacement.h"

#include "platform/system/WindowFrame.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

// ------------------------------------------------------------------ rules

QRect OuterRect(const QRect &client, const QMargins &frame)
{
    return client.marginsAdded(frame);
}

QRect ClientRectAt(QPoint outerTopLeft, QSize client, const QMargins &frame)
{
    return QRect(outerTopLeft + QPoint(frame.left(), frame.top()), client);
}

QPoint CentredTopLeft(QSize outer, const QRect &reference)
{
    return QPoint(reference.x() + (reference.width() - outer.width()) / 2,
                  reference.y() + (reference.height() - outer.height()) / 2);
}

QPoint KeptInside(QPoint topLeft, QSize outer, const QRect &workArea)
{
    // Without a work area there is nothing to keep inside of; clamping would drag the box to the
    // empty rectangle's corner.
    if (workArea.isEmpty())
        return topLeft;
    // One past the last pixel, unlike QRect::right(): an area 1920 wide at 0 gives 1920, so a box
    // 400 wide may start at 1520 at most.
    const int right = workArea.x() + workArea.width();
    const int bottom = workArea.y() + workArea.height();
    // The left edge is applied last and so wins: a box 2000 wide in that area is first pushed to
    // -80, then back to 0.
    const int x = std::max(std::min(topLeft.x(), right - outer.width()), workArea.x());
    const int y = std::max(std::min(topLeft.y(), bottom - outer.height()), workArea.y());
    return QPoint(x, y);
}

QRect CentredClientRect(QSize client, const QMargins &frame, const QRect &reference, const QRect &workArea)
{
    // Client 400x300 with margins 4, 24, 4, 4 is 408x328 outside; centred on 1000x800 at the
    // origin its corner is (296, 236), so the client goes to (300, 260).
    const QSize outer = OuterRect(QRect(QPoint(), client), frame).size();
    return ClientRectAt(KeptInside(CentredTopLeft(outer, reference), outer, workArea), client, frame);
}

// ------------------------------------------------------------------ windows

namespace {

// The frames seen last, by kind of window: the guess where the window
// manager cannot be asked.
enum TFrameKind { fkFramed, fkFrameless, fkKinds };
// Indexed by TFrameKind, so that a frameless window does not overwrite the margins learnt from a
// framed one.
QMargins LastFrames[fkKinds];
bool LastFramesKnown[fkKinds] = {};

TFrameKind Kind(const QWidget *window)
{
    return window->windowFlags() & Qt::FramelessWindowHint ? fkFrameless : fkFramed;
}

// Makes the native window, so that its frame can be asked for, with its
// position taken as the client area's (how every placement here sets it).
// Asking a window that has a parent for its native window would otherwise
// give every child of that parent (the main window's menu bar and client
// area, for a dialog) a native window of its own.
void Prepare(QWidget *window)
{
    if (window->testAttribute(Qt::WA_WState_Created))
        return;
    window->setGeometry(window->geometry());
    const bool siblings = !QCoreApplication::testAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    window->winId();
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings, !siblings);
}

} // namespace

QMargins FrameExtents(QWidget *window)
{
    if (!window)
        return {};
    window = window->window();
    const TFrameKind kind = Kind(window);
    std::optional<QMargins> extents;
    const bool manager = X11WindowManagerRunning();
    if (manager) {
        Prepare(window);
        extents = X11FrameExtents(window->windowHandle());
    }
    if (!extents && window->isVisible()) {
        // Another platform, X11 without a manager, or a manager that has not
        // said yet: what the toolkit knows.
        const QRect frame = window->frameGeometry();
        // Both rectangles have inclusive edges, so plain differences give each margin.
        const QRect client = window->geometry();
        extents = QMargins(client.left() - frame.left(), client.top() - frame.top(),
                           frame.right() - client.right(), frame.bottom() - client.bottom());
    }
    // With no manager and nothing learnt yet, an empty frame is taken and recorded below like a
    // measured one.
    if (!extents && !LastFramesKnown[kind] && !manager)
        extents = QMargins();
    // A guess is returned without being recorded, so a later call can still learn the real frame.
    if (!extents)
        return LastFrames[kind];
    LastFrames[kind] = *extents;
    LastFramesKnown[kind] = true;
    return *extents;
}

QRect OuterGeometry(QWidget *window)
{
    if (!window)
        return {};
    window = window->window();
    return OuterRect(window->geometry(), FrameExtents(window));
}

QRect WorkArea(const QWidget *window)
{
    const QScreen *screen = window ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void MoveOuterTo(QWidget *window, QPoint outerTopLeft)
{
    const QMargins frame = FrameExtents(window);
    window->setGeometry(ClientRectAt(outerTopLeft, window->size(), frame));
}

void CentreOnWindow(QWidget *window, QWidget *reference)
{
    if (!window)
        return;
    if (!reference) {
        CentreOnScreen(window, nullptr);
        return;
    }
    const QRect target = OuterGeometry(reference);
    // The work area is the reference's, so the window lands on that screen even if it is now on
    // another.
    window->setGeometry(CentredClientRect(window->size(), FrameExtents(window), target, WorkArea(reference)));
}

void CentreOnScreen(QWidget *window, QScreen *screen)
{
    if (!window)
        return;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Centred even when larger than the screen, like the window it was.
    const QMargins frame = FrameExtents(window);
    // KeptInside is left out on purpose: 2000 wide on 1920 starts at -40, overhanging equally on
    // both sides.
    const QSize outer = OuterRect(QRect(QPoint(), window->size()), frame).size();
    window->setGeometry(ClientRectAt(CentredTopLeft(outer, screen->availableGeometry()), window->size(), frame));
}
