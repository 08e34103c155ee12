#include "platform/controls/InfoDialog.h"

#include "platform/controls/Application.h"

#include <QContextMenuEvent>
#include <QKeyEvent>

void TInfoDialog::PopupMenu1Popup()
{
    close();
}

void TInfoDialog::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu has no items: asking for it only runs its pop-up handler.
    event->accept();
    Guarded([this] { PopupMenu1Popup(); });
}

void TInfoDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F4 && event->modifiers() == Qt::AltModifier) {
        event->accept();
        close();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept(); // neither closes the dialog
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
