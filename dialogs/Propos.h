// The About dialog: presents the program and its team. It has no title bar
// and closes by a right-click or the system close keystroke.
#pragma once

#include "platform/controls/InfoDialog.h"

class QLabel;
class QMenu;
class TAsUrlLabel;
class TImage;
class TTextFader;
class TTitlebar;

class TProposForm : public TInfoDialog
{
    Q_OBJECT
public:
    explicit TProposForm(QWidget *parent = nullptr);

    TImage *Image2 = nullptr;          // the emblem, smaller, beneath Image1
    TImage *Image1 = nullptr;          // the program's name in decorative lettering
    QLabel *Label6 = nullptr, *Label5 = nullptr, *Label2 = nullptr;
    TTextFader *TextFader1 = nullptr;  // runs from start-up, shown or not
    QLabel *Label4 = nullptr;          // "Site Web :"
    TAsUrlLabel *AsUrlLabel3 = nullptr;
    QLabel *Label1 = nullptr;          // "E mail :"
    TAsUrlLabel *AsUrlLabel2 = nullptr;
    TTitlebar *Titlebar2 = nullptr;
    QMenu *PopupMenu1 = nullptr;       // no items: its pop-up closes the dialog

    void PopupMenu1Popup() override;

    // The nine lines of the fading text.
    static QStringList FaderLines();

protected:
    void paintEvent(QPaintEvent *event) override;
};

extern TProposForm *ProposForm;
