// The web links dialog: four clickable addresses of the libraries the
// program is built on, each beside a small picture of its page.
#pragma once

#include "platform/controls/InfoDialog.h"

class QMenu;
class QPushButton;
class QScrollArea;
class TAsUrlLabel;
class TImage;

class TInternetForm : public TInfoDialog
{
    Q_OBJECT
public:
    explicit TInternetForm(QWidget *parent = nullptr);

    QPushButton *Button3 = nullptr;   // invisible initial focus, outside the client area
    TImage *Image6 = nullptr;         // the emblem, beneath the rest
    TImage *Image1 = nullptr;         // web browser icon; a click closes the dialog
    TAsUrlLabel *AsUrlLabel16 = nullptr, *AsUrlLabel13 = nullptr, *AsUrlLabel1 = nullptr,
                *AsUrlLabel8 = nullptr;
    QScrollArea *ScrollBox1 = nullptr;
    TImage *Image2 = nullptr, *Image3 = nullptr, *Image4 = nullptr, *Image5 = nullptr; // pages
    QMenu *PopupMenu1 = nullptr;      // no items: its pop-up closes the dialog

    void Image1Click();
    void PopupMenu1Popup() override;

};

extern TInternetForm *InternetForm;
