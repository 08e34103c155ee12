#include "platform/controls/Titlebar.h"

#include <QStyle>
#include <QWidget>

TTitlebar::TTitlebar(QWidget *owner)
    : QObject(owner)
    , FOwner(owner)
{
}

void TTitlebar::SetVisible(bool visible)
{
    FVisible = visible;
    if (!FOwner)
        return;
    QWidget *window = FOwner->window();
    const Qt::WindowFlags flags = window->windowFlags();
    const Qt::WindowType type = window->windowType();
    const bool framed = type == Qt::Window || type == Qt::Dialog;
    const bool hasTitle = !(flags & Qt::FramelessWindowHint);
    const bool shown = window->isVisible();

    if (!visible && framed && hasTitle) {
        // A window's geometry here is its client area: dropping the title bar
        // (and asking for a plain dialog frame) takes the caption's height off
        // the outer height while the client keeps its size.
        FRemovedHeight = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
        window->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    } else if (visible && !hasTitle && FRemovedHeight > 0) {
        window->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        FRemovedHeight = 0;
    } else {
        return;
    }
    // Changing a window's flags hides it; put a shown window back.
    if (shown)
        window->show();
    window->update();
}
