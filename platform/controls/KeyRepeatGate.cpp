#include "platform/controls/KeyRepeatGate.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

TKeyRepeatGate::TKeyRepeatGate(QWidget *window)
    : QObject(window)
    , FWindow(window)
{
    window->installEventFilter(this);
}

bool TKeyRepeatGate::ForWindow(QObject *receiver) const
{
    if (!FWindow || !receiver)
        return false;
    if (receiver->isWidgetType())
        return static_cast<QWidget *>(receiver)->window() == FWindow;
    return receiver == FWindow->windowHandle();
}

void TKeyRepeatGate::Done()
{
    if (!FWorking)
        return;
    FWorking = false;
    FDoneAt = FKeyTime + quint64(FSinceKey.elapsed());
}

bool TKeyRepeatGate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FWindow) {
        // Every key of the window passes through the application while it
        // is shown: its shortcuts are matched before it sees the key.
        if (event->type() == QEvent::Show)
            QCoreApplication::instance()->installEventFilter(this);
        else if (event->type() == QEvent::Hide)
            QCoreApplication::instance()->removeEventFilter(this);
    }
    if ((event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) || !ForWindow(watched))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->isAutoRepeat() && key->timestamp() < FDoneAt) {
        // Made while the window was busy with the key before: dropped, and
        // claimed so that no shortcut answers it.
        key->accept();
        return true;
    }
    if (!FWorking || key->timestamp() != FKeyTime) {
        FKeyTime = key->timestamp();
        FSinceKey.start();
        FWorking = true;
    }
    return false;
}
