// Held-down keys that do not pile up behind slow work.
//
// A key held down repeats some 30 times a second. When what each press asks
// for takes longer than that, the repeats wait in the queue and go on being
// answered long after the key is let go. The gate lets through, of the
// repeats of a window's keys, only those made after the work the key before
// asked for was done: each move is answered as soon as it can be, and never
// more than one waits.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

class QWidget;

class TKeyRepeatGate : public QObject
{
public:
    // Watches the keys given to `window` (and to the widgets in it) while it
    // is shown.
    explicit TKeyRepeatGate(QWidget *window);

    // The work the last key let through asked for is done.
    void Done();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool ForWindow(QObject *receiver) const;

    QPointer<QWidget> FWindow;
    // The time (the key events' clock, in ms) the last key let through was
    // made, and how long since it was let through.
    quint64 FKeyTime = 0;
    QElapsedTimer FSinceKey;
    bool FWorking = false;
    // The key events' time when its work was done: repeats made before it
    // are dropped.
    quint64 FDoneAt = 0;
};
