// The keyboard commands dialog: lists the main window's shortcuts.
#pragma once

#include "platform/controls/InfoDialog.h"

class QMenu;
class QPushButton;
class TGradLabel;
class TImage;
class TLabelExtra;

class TCommandForm : public TInfoDialog
{
    Q_OBJECT
public:
    explicit TCommandForm(QWidget *parent = nullptr);

    QPushButton *Button3 = nullptr;   // invisible initial focus, outside the client area
    TImage *Image2 = nullptr;         // the emblem, beneath the rest
    TImage *Image1 = nullptr;         // information icon; a click closes the dialog
    TGradLabel *GradLabel1 = nullptr, *GradLabel2 = nullptr, *GradLabel3 = nullptr,
               *GradLabel4 = nullptr;
    // Key column and action column of each section: Fichier, Transition,
    // Diaporama, Couleurs.
    TLabelExtra *LabelExtra1 = nullptr, *LabelExtra2 = nullptr, *LabelExtra3 = nullptr,
                *LabelExtra4 = nullptr, *LabelExtra5 = nullptr, *LabelExtra6 = nullptr,
                *LabelExtra7 = nullptr, *LabelExtra8 = nullptr;
    QMenu *PopupMenu1 = nullptr;      // no items: its pop-up closes the dialog

    void Image1Click();
    void PopupMenu1Popup() override;

};

extern TCommandForm *CommandForm;
