// Helpers shared by the dialog tests.
#pragma once

#include <QApplication>
#include <QContextMenuEvent>
#include <QWidget>

// Delivers a right-click's context-menu event to `target` as the platform
// does; unhandled, it travels up to the window.
inline void RightClick(QWidget *target)
{
    const QPoint at = target->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &event);
}
