#include "app/Pincipal.h"

#include "app/Startup.h"
#include "app/Vignettes.h"
#include "dialogs/HHComp.h"
#include "platform/controls/Application.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/EStatusBar.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/FileCtrl.h"

#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>

TPrincipalForm *PrincipalForm = nullptr;

TPrincipalForm::TPrincipalForm(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("VORTANE 1.1"));
    auto *client = new QWidget(this);
    client->setFixedSize(1008, 706);
    setCentralWidget(client);

    Notebook1 = new QStackedWidget(client);
    Notebook1->setGeometry(8, 38, 992, 645);
    ScrollBox1 = new QScrollArea(Notebook1);
    ScrollBox1->setObjectName(QStringLiteral("Vignettes"));
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Notebook1->addWidget(ScrollBox1);
    auto *settings = new QWidget(Notebook1);
    settings->setObjectName(QStringLiteral("Diaporama"));
    Notebook1->addWidget(settings);

    EStatusBar1 = new TEStatusBar(client);
    EStatusBar1->setGeometry(0, 686, 1008, 20);

    EditREPERTOIRE = new QLineEdit(client);
    EditREPERTOIRE->setReadOnly(true);
    EditREPERTOIRE->hide();
    FileListBox1 = new TFileListBox(client);
    FileListBox1->SetMask(QStringLiteral("*.BMP;*.GIF;*.JPG;*.PCD;*.PCX;*.PNG;*.PSD;*.PSP;*.TGA;*.TIF"));
    FileListBox1->hide();

    PopupMenu1 = new QMenu(this);
    HHComp1 = new THHComp(this);
    HHComp1->HelpFile = QStringLiteral("Vortane.chm");
    Timer1 = new QTimer(this);

    CreateSettingsPage();
    FormCreate();
}

TPrincipalForm::~TPrincipalForm()
{
    FormDestroy();
}

void TPrincipalForm::FormCreate()
{
    WorkPicture = new TPicture;
    WorkBitmap = new TBitmap;
    ThumbnailPaths = new QStringList;
    FileListBox1->Clear();
}

void TPrincipalForm::FormDestroy()
{
    FreeThumbnails();
    delete ThumbnailPaths;
    ThumbnailPaths = nullptr;
    delete WorkPicture;
    WorkPicture = nullptr;
    delete WorkBitmap;
    WorkBitmap = nullptr;
}

int TPrincipalForm::ConfirmDialog(const QString &message, TMsgDlgType kind, unsigned buttons)
{
    return MessageDlg(this, message, kind, buttons);
}

void TPrincipalForm::Quitter1Click()
{
    if (ConfirmDialog(QStringLiteral("Voulez-vous vraiment quitter le programme ?          "),
                      TMsgDlgType::Confirmation, mbYes | mbNo) == mrYes)
        close();
}

void TPrincipalForm::PopupMenu1Popup() { Quitter1Click(); }
void TPrincipalForm::Image14Click() { Notebook1->setCurrentIndex(0); }
void TPrincipalForm::Image4Click() { Notebook1->setCurrentIndex(1); }
void TPrincipalForm::Programmer1Click() { Notebook1->setCurrentIndex(1); }
void TPrincipalForm::Apropos1Click() {}
void TPrincipalForm::Windows1Click() {}
void TPrincipalForm::Internet1Click() {}
void TPrincipalForm::Commandes1Click() {}
void TPrincipalForm::Index1Click() { HHComp1->ShowIndex(); }
void TPrincipalForm::Image18Click() { HHComp1->ShowIndex(); }

bool TPrincipalForm::eventFilter(QObject *watched, QEvent *event)
{
    return QMainWindow::eventFilter(watched, event);
}
