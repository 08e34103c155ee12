// The program's small information dialogs share their closing rules: a
// right-click anywhere asks for the empty context menu, whose pop-up handler
// closes the dialog; Escape and Enter do nothing (the initial focus rests on
// a button without action); the system close keystroke closes.
#pragma once

#include <QDialog>

class TInfoDialog : public QDialog
{
    Q_OBJECT
public:
    using QDialog::QDialog;

    // The empty context menu's pop-up handler: closes the dialog.
    virtual void PopupMenu1Popup();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
