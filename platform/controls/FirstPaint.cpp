#include "platform/controls/FirstPaint.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

class TPaintWatch : public QObject
{
public:
    explicit TPaintWatch(QWidget *window) : FWindow(window) {}
    bool Painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == FWindow)
            Painted = true;
        return false;
    }

private:
    QPointer<QWidget> FWindow;
};

} // namespace

bool WaitForFirstPaint(QWidget *window, int timeoutMs)
{
    if (!window || !window->isVisible())
        return false;
    TPaintWatch watch(window);
    QCoreApplication::instance()->installEventFilter(&watch);
    QElapsedTimer clock;
    clock.start();
    // Something to wake the wait at the end, should nothing else come.
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(timeoutMs);
    while (!watch.Painted && clock.elapsed() < timeoutMs && window)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    QCoreApplication::instance()->removeEventFilter(&watch);
    // The paint's own flush to the screen is done with the event that
    // painted.
    return watch.Painted;
}
