#include "platform/controls/MenuCommands.h"

#include "platform/system/WindowSystem.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>

namespace {

// A watched menu is closing: the events being handled are still those that
// close it.
bool Closing = false;
int Waiting = 0;

// After the events being handled, and after the commands queued before.
void Post(std::function<void()> step)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(step), Qt::QueuedConnection);
}

// The release of a button held when the menu opened (the click that opened
// it) chooses nothing unless the pointer has moved since: a press and its
// release that waited together behind a command would otherwise open the
// menu and choose the item under the pointer at once. Pressed, moved onto an
// item and released, the button chooses it as usual.
class TMenuWatch : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            FHeld = QGuiApplication::mouseButtons();
            FOpenedAt = QCursor::pos();
            break;
        case QEvent::MouseButtonPress:
            FHeld &= ~static_cast<QMouseEvent *>(event)->button();
            break;
        case QEvent::MouseButtonRelease: {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (!(FHeld & mouse->button()))
                break;
            FHeld &= ~mouse->button();
            const QPoint moved = mouse->globalPosition().toPoint() - FOpenedAt;
            return moved.manhattanLength() <= QApplication::startDragDistance();
        }
        default:
            break;
        }
        return false;
    }

private:
    Qt::MouseButtons FHeld;
    QPoint FOpenedAt;
};

} // namespace

void WatchMenu(QMenu *menu)
{
    menu->installEventFilter(new TMenuWatch(menu));
    QObject::connect(menu, &QMenu::aboutToHide, menu, [] {
        if (Closing)
            return;
        Closing = true;
        Post([] { Closing = false; });
    });
}

void QueueMenuCommand(QObject *context, std::function<void()> command)
{
    if (!QCoreApplication::instance())
        return;
    ++Waiting;
    Post([guard = QPointer<QObject>(context), command = std::move(command)] {
        --Waiting;
        if (!guard)
            return;
        FlushWindowSystem();
        command();
    });
}

void RunMenuCommand(QObject *context, std::function<void()> command)
{
    if (Closing || Waiting > 0)
        QueueMenuCommand(context, std::move(command));
    else
        command();
}

int WaitingMenuCommands() { return Waiting; }
