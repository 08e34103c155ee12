#include "app/Pincipal.h"

#include "app/CellRender.h"
#include "app/Scan.h"
#include "app/Startup.h"
#include "app/ThumbnailWriter.h"
#include "dialogs/Commandes.h"
#include "dialogs/Configuration.h"
#include "dialogs/HHComp.h"
#include "dialogs/Internet.h"
#include "dialogs/Propos.h"
#include "platform/controls/Application.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/EStatusBar.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/FileCtrl.h"
#include "platform/controls/GPanel.h"
#include "platform/controls/LazyIcon.h"
#include "platform/controls/MenuCommands.h"
#include "platform/controls/Menus.h"
#include "platform/controls/ResourcePicture.h"
#include "platform/controls/WindowPlacement.h"
#include "platform/controls/XPMenu.h"
#include "platform/graphics/Graphics.h"
#include "platform/system/ReadyThreads.h"

#include <QAbstractPrintDialog>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QIcon>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

// Starts null, and the constructor does not set it: the code that creates the window has to.
TPrincipalForm *PrincipalForm = nullptr;

namespace {

constexpr int ClientWidth = 1008;
constexpr int ClientHeight = 706;
// A thumbnail cell and its gap: what one wheel notch scrolls.
constexpr int WheelStep = ThumbnailPitch;

using Handler = void (TPrincipalForm::*)();

// One toolbar picture: where it sits, what it shows and what a click runs.
struct ToolbarPicture
{
    // The member of the form that receives the created image, so that other code can reach it by
    // name.
    TImage *TPrincipalForm::*field;
    // Horizontal position inside GPanel1. The rows step by 26 pixels, which leaves 4 between
    // pictures 22 wide.
    int left;
    const char *icon;
    // Handed to HandlerTrace before the handler runs. The click closure keeps this bare pointer,
    // so it must point to text that lives as long as the window, such as a literal.
    const char *handlerName;
    Handler handler;
};

// Go by the handler, not by the member's name: Premier cancels the transition effects and Dernier
// resets the colour. Several handlers are shared with menu items, so a change to one of them
// affects both ways in.
const ToolbarPicture ToolbarPictures[] = {
    {&TPrincipalForm::Image17, 8, "open", "Image17Click", &TPrincipalForm::Image17Click},
    {&TPrincipalForm::Image3, 34, "close", "Image3Click", &TPrincipalForm::Image3Click},
    {&TPrincipalForm::Image14, 60, "thumbs", "Image14Click", &TPrincipalForm::Image14Click},
    {&TPrincipalForm::Image2, 86, "print", "Imprimerlesvignettes1Click", &TPrincipalForm::Imprimerlesvignettes1Click},
    {&TPrincipalForm::Premier, 112, "landscape", "Annulerleseffets1Click", &TPrincipalForm::Annulerleseffets1Click},
    {&TPrincipalForm::Dernier, 138, "colours", "Rinitialiserlacouleur1Click", &TPrincipalForm::Rinitialiserlacouleur1Click},
    {&TPrincipalForm::Image4, 164, "slideshow", "Image4Click", &TPrincipalForm::Image4Click},
    {&TPrincipalForm::Precedent, 190, "previous", "PrecedentClick", &TPrincipalForm::PrecedentClick},
    {&TPrincipalForm::Suivant, 216, "next", "SuivantClick", &TPrincipalForm::SuivantClick},
    {&TPrincipalForm::Image18, 242, "help", "Image18Click", &TPrincipalForm::Image18Click},
    {&TPrincipalForm::Image8, 268, "quit", "Quitter1Click", &TPrincipalForm::Quitter1Click},
};

struct MenuTitle
{
    QMenu *TPrincipalForm::*field;
    const char *caption;
};

// One menu item, with the same member and handler scheme as ToolbarPicture.
struct MenuRow
{
    // Used without a range check, so it has to stay between 0 and 4 while there are five titles.
    int menu; // index into MenuTitles
    QAction *TPrincipalForm::*field;
    const char *caption;
    QKeyCombination shortcut;
    const char *icon;
    const char *handlerName;
    Handler handler;
    bool separatorAfter;
};

// The position in this table is the number the rows use: moving a title or inserting one before
// the end means renumbering the rows.
const MenuTitle MenuTitles[] = {
    {&TPrincipalForm::Fichier1, "Fichier"},
    {&TPrincipalForm::Transition1, "Transition"},
    {&TPrincipalForm::Couleurs1, "Couleurs"},
    {&TPrincipalForm::Diaporama1, "Diaporama"},
    {&TPrincipalForm::Aide1, "Aide"},
};

// Derives the handler from the member's name: Quitter1 gives the text "Quitter1Click" and the
// method Quitter1Click. A row whose method does not exist fails to compile.
#define ROW(menu, name, caption, key, icon, sep) \
    {menu, &TPrincipalForm::name, caption, key, icon, #name "Click", &TPrincipalForm::name##Click, sep}
// For items whose handler has another name: Ouvrir1 runs Image17Click, the same method as the
// toolbar's open picture.
#define ROWH(menu, name, caption, key, icon, handler, sep) \
    {menu, &TPrincipalForm::name, caption, key, icon, #handler, &TPrincipalForm::handler, sep}

// A default QKeyCombination holds Qt::Key_unknown, which marks the rows without a shortcut.
constexpr QKeyCombination NoKey;

// Items appear in their menu in the order of the rows, and shortcuts are looked up through the
// finished menus. Member names do not always say what the user reads: N1minute1 is captioned "2
// secondes" and Effetturndown1 "turn up", so check the caption before changing a row.
const MenuRow MenuRows[] = {
    ROWH(0, Ouvrir1, " Ouvrir ", Qt::CTRL | Qt::Key_O, "open", Image17Click, false),
    ROWH(0, Fermer1, " Fermer  ", Qt::CTRL | Qt::Key_F, "close", Image3Click, true),
    ROW(0, Slectionnerlimprimante1, " Sélectionner l' imprimante             ", NoKey, "printer", false),
    ROW(0, Configurerlimpression1, " Configurer l' impression", NoKey, "printsetup", true),
    ROW(0, Aperuavantimpression2, " Aperçu avant impression       ", NoKey, "preview", false),
    ROW(0, Imprimerlesvignettes1, " Imprimer les vignettes", NoKey, "printthumbs", true),
    ROW(0, Quitter1, " Quitter", Qt::ALT | Qt::Key_X, "quit", false),

    ROW(1, Effetwipeup1, " Effet wipe up  ", Qt::Key_F1, "wipeup", false),
    ROW(1, Effetwipeupright1, " Effet wipe up right", Qt::Key_F2, "wipeupright", false),
    ROW(1, Effetwipeupleft1, " Effet wipe up left             ", Qt::Key_F3, "wipeupleft", false),
    ROW(1, Effetwiperight1, " Effet wipe right", Qt::Key_F4, "wiperight", false),
    ROW(1, Effetwipeleft1, " Effet wipe left", Qt::Key_F5, "wipeleft", false),
    ROW(1, Effetwipedown1, " Effet wipe down", Qt::Key_F6, "wipedown", false),
    ROW(1, Effetwipedownright1, " Effet wipe down right", Qt::Key_F7, "wipedownright", false),
    ROW(1, Effetwipedownleft1, " Effet wipe down left", Qt::Key_F8, "wipedownleft", true),
    ROW(1, Effetturndown1, " Effet turn up", Qt::Key_F9, "turnup", false),
    ROW(1, Effetturnright1, " Effet turn right", Qt::Key_F10, "turnright", false),
    ROW(1, Effetturnleft1, " Effet turn left", Qt::Key_F11, "turnleft", false),
    ROW(1, Effetturnup1, " Effet turn down", Qt::Key_F12, "turndown", true),
    ROW(1, Annulerleseffets1, " Annuler les effets", NoKey, "noeffect", false),

    ROW(2, Fondblanc1, " Fond blanc", Qt::SHIFT | Qt::Key_A, "colour_white", false),
    ROW(2, Fondjaune1, " Fond jaune ", Qt::SHIFT | Qt::Key_B, "colour_yellow", false),
    ROW(2, Fondorange1, " Fond orange", Qt::SHIFT | Qt::Key_C, "colour_orange", false),
    ROW(2, Fondrouge2, " Fond rouge", Qt::SHIFT | Qt::Key_D, "colour_red", false),
    ROW(2, Fondmarron1, " Fond marron", Qt::SHIFT | Qt::Key_E, "colour_brown", false),
    ROW(2, Fondrouge1, " Fond fushia", Qt::SHIFT | Qt::Key_F, "colour_fuchsia", false),
    ROW(2, Fondviolet1, " Fond violet", Qt::SHIFT | Qt::Key_G, "colour_violet", false),
    ROW(2, Fondcyan1, " Fond cyan", Qt::SHIFT | Qt::Key_H, "colour_cyan", false),
    ROW(2, Fondbleu1, " Fond bleu pâle", Qt::SHIFT | Qt::Key_I, "colour_lightblue", false),
    ROW(2, Fondbleufonc1, " Fond bleu foncé", Qt::SHIFT | Qt::Key_J, "colour_darkblue", false),
    ROW(2, Fondolive1, " Fond vert olive", Qt::SHIFT | Qt::Key_K, "colour_olive", false),
    ROW(2, Fondvert1, " Fond vert pâle", Qt::SHIFT | Qt::Key_L, "colour_lightgreen", false),
    ROW(2, Fondvertfoncc1, " Fond vert fonccé", Qt::SHIFT | Qt::Key_M, "colour_darkgreen", false),
    ROW(2, Fondgris1, " Fond gris pâle", Qt::SHIFT | Qt::Key_N, "colour_lightgrey", false),
    ROW(2, Fondgrisfonc1, " Fond gris foncé               ", Qt::SHIFT | Qt::Key_O, "colour_darkgrey", false),
    ROW(2, Fondnoir1, " Fond noir", Qt::SHIFT | Qt::Key_P, "colour_black", true),
    ROW(2, Rinitialiserlacouleur1, " Réinitialiser la couleur ", NoKey, "colourreset", false),

    ROW(3, N1minute1, " 2 secondes", Qt::ALT | Qt::Key_F1, "seconds2", false),
    ROW(3, N2minutes1, " 4 secondes", Qt::ALT | Qt::Key_F2, "seconds4", false),
    ROW(3, N3minutes1, " 6 secondes", Qt::ALT | Qt::Key_F3, "seconds6", false),
    ROW(3, N4minutes1, " 8 secondes", Qt::ALT | Qt::Key_F4, "seconds8", true),
    ROW(3, N5minutes1, " 10 secondes", Qt::ALT | Qt::Key_F5, "seconds10", false),
    ROW(3, N6minutes1, " 20 secondes", Qt::ALT | Qt::Key_F6, "seconds20", false),
    ROW(3, N7minutes1, " 30 secondes", Qt::ALT | Qt::Key_F7, "seconds30", false),
    ROW(3, N8minutes1, " 60 secondes", Qt::ALT | Qt::Key_F8, "seconds60", false),
    ROW(3, N9minutes1, " 90 secondes", Qt::ALT | Qt::Key_F9, "seconds90", true),
    ROW(3, Programmer1, " Programmer le diaporama    ", NoKey, "programme", false),

    ROW(4, Index1, " Index", NoKey, "index", false),
    ROW(4, Commandes1, " Commandes", NoKey, "commands", false),
    ROW(4, Windows1, " Windows  ", NoKey, "system", false),
    ROW(4, Internet1, " Internet", Qt::SHIFT | Qt::Key_A, "internet", true),
    ROW(4, Apropos1, " A propos              ", NoKey, "about", false),
};

#undef ROW
#undef ROWH

// The toolbar's pictures, in the order of ToolbarPictures: the help picture
// is 20 x 20, the others 22 x 22.
int ToolbarPictureSize(const ToolbarPicture &row) { return row.field == &TPrincipalForm::Image18 ? 20 : 22; }

std::vector<TResourcePictures::TItem> ToolbarPictureItems()
{
    std::vector<TResourcePictures::TItem> items;
    for (const ToolbarPicture &row : ToolbarPictures) {
        const int size = ToolbarPictureSize(row);
        items.push_back({QStringLiteral(":/icons/toolbar/%1.svg").arg(QLatin1String(row.icon)), QSize(size, size)});
    }
    return items;
}

// The system's own dialogs keep the wheel while they are open.
bool InSystemDialog(const QWidget *widget)
{
    // Climbs the parents because the wheel event usually goes to a control deep inside the dialog.
    // A null widget skips the loop and gives false, which covers the case where no modal window is
    // open.
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (qobject_cast<const QFileDialog *>(w) || qobject_cast<const QAbstractPrintDialog *>(w)
            || qobject_cast<const QPageSetupDialog *>(w))
            return true;
    return false;
}

} // namespace

TPrincipalForm::TPrincipalForm(QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                              | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                              | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("PrincipalForm"));
    // The toolbar's pictures are drawn on a thread of their own while the rest
    // of the window is made; the toolbar, made last, takes them.
    TResourcePictures toolbarPictures(ToolbarPictureItems());
    setWindowTitle(QStringLiteral("VORTANE 1.1"));
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    font.setPointSize(8);
    setFont(font);
    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setAutoFillBackground(true);

    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setFixedSize(ClientWidth, ClientHeight);
    client->setAutoFillBackground(true);
    setCentralWidget(client);

    GPanel1 = new TGPanel(client);
    GPanel1->setObjectName(QStringLiteral("GPanel1"));
    GPanel1->setGeometry(0, 0, ClientWidth, 32);

    Notebook1 = new QStackedWidget(client);
    Notebook1->setObjectName(QStringLiteral("Notebook1"));
    Notebook1->setGeometry(8, 38, 992, 645);
    auto *thumbnailPage = new QWidget(Notebook1);
    thumbnailPage->setObjectName(QStringLiteral("Vignettes"));
    auto *pageLayout = new QVBoxLayout(thumbnailPage);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    ScrollBox1 = new QScrollArea(thumbnailPage);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ScrollBox1->verticalScrollBar()->setTracking(true);
    ScrollBox1->setBackgroundRole(QPalette::Button);
    ScrollBox1->viewport()->setBackgroundRole(QPalette::Button);
    ScrollBox1->viewport()->setAutoFillBackground(true);
    pageLayout->addWidget(ScrollBox1);
    Notebook1->addWidget(thumbnailPage);
    auto *settingsPage = new QWidget(Notebook1);
    settingsPage->setObjectName(QStringLiteral("Diaporama"));
    Notebook1->addWidget(settingsPage);
    Notebook1->setCurrentIndex(0);

    EStatusBar1 = new TEStatusBar(client);
    EStatusBar1->setObjectName(QStringLiteral("EStatusBar1"));
    EStatusBar1->setGeometry(0, ClientHeight - 20, ClientWidth, 20);
    EStatusBar1->SetSimpleText(QStringLiteral(" "));

    EditREPERTOIRE = new QLineEdit(client);
    EditREPERTOIRE->setObjectName(QStringLiteral("EditREPERTOIRE"));
    EditREPERTOIRE->setReadOnly(true);
    EditREPERTOIRE->hide();
    FileListBox1 = new TFileListBox(client);
    FileListBox1->setObjectName(QStringLiteral("FileListBox1"));
    FileListBox1->SetMask(QStringLiteral("*.BMP;*.GIF;*.JPG;*.PCD;*.PCX;*.PNG;*.PSD;*.PSP;*.TGA;*.TIF"));
    FileListBox1->hide();

    XPMenu1 = new TXPMenu(this);
    XPMenu1->setObjectName(QStringLiteral("XPMenu1"));
    CreateMenus();

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    XPMenu1->Apply(PopupMenu1);
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { Guarded([this] { PopupMenu1Popup(); }); });
    // A right-click anywhere in the thumbnail area reaches PopupMenu1Popup
    // through the application filter (see eventFilter).

    HHComp1 = new THHComp(this);
    HHComp1->setObjectName(QStringLiteral("HHComp1"));
    HHComp1->HelpFile = QStringLiteral("Vortane.chm");
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));

    CreateSettingsPage();
    CreateToolbar(toolbarPictures);

    // The window cannot be resized: its size follows the fixed client area
    // and the menu bar.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    // Centred on the screen when first shown (see showEvent), once the
    // window manager's frame is known.

    // The components are in place: the help component learns its full path,
    // then the window's own start-up runs.
    HHComp1->Loaded();
    FormCreate();
}

TPrincipalForm::~TPrincipalForm()
{
    // Qt deletes the child widgets only after this body, in the base class destructors, so the
    // filter is removed while ScrollBox1 and MainMenu1 are still there.
    FormDestroy();
}

void TPrincipalForm::CreateToolbar(TResourcePictures &pictures)
{
    size_t i = 0;
    for (const ToolbarPicture &row : ToolbarPictures) {
        auto *image = new TImage(GPanel1);
        const bool help = row.field == &TPrincipalForm::Image18;
        const int size = ToolbarPictureSize(row);
        image->setGeometry(row.left, help ? 5 : 4, size, size);
        image->Transparent = true;
        image->Stretch = true;
        image->setCursor(Qt::PointingHandCursor);
        // Drawn in the screen's device pixels, so that it is sharp there.
        pictures.Load(i++, image->Picture());
        const char *name = row.handlerName;
        const Handler handler = row.handler;
        // Behind a menu command still waiting, in the order chosen.
        image->OnClick = [this, name, handler] { RunMenuCommand(this, [this, name, handler] { RunHandler(name, handler); }); };
        this->*row.field = image;
    }
    Image17->setObjectName(QStringLiteral("Image17"));
    Image3->setObjectName(QStringLiteral("Image3"));
    Image14->setObjectName(QStringLiteral("Image14"));
    Image2->setObjectName(QStringLiteral("Image2"));
    Premier->setObjectName(QStringLiteral("Premier"));
    Dernier->setObjectName(QStringLiteral("Dernier"));
    Image4->setObjectName(QStringLiteral("Image4"));
    Precedent->setObjectName(QStringLiteral("Precedent"));
    Suivant->setObjectName(QStringLiteral("Suivant"));
    Image18->setObjectName(QStringLiteral("Image18"));
    Image8->setObjectName(QStringLiteral("Image8"));
}

void TPrincipalForm::CreateMenus()
{
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    MainMenu1->setNativeMenuBar(false);
    for (const MenuTitle &title : MenuTitles) {
        QMenu *menu = MainMenu1->addMenu(QString::fromUtf8(title.caption));
        XPMenu1->Apply(menu);
        WatchMenu(menu);
        this->*title.field = menu;
    }
    for (const MenuRow &row : MenuRows) {
        QMenu *menu = this->*MenuTitles[row.menu].field;
        auto *action = new QAction(menu);
        SetMenuItem(action, QString::fromUtf8(row.caption), row.shortcut);
        // Read when its menu first draws it: no menu is open at the start.
        action->setIcon(LazyIcon(QStringLiteral(":/icons/menu/%1.svg").arg(QLatin1String(row.icon))));
        action->setIconVisibleInMenu(true);
        const char *name = row.handlerName;
        const Handler handler = row.handler;
        connect(action, &QAction::triggered, this,
                [this, name, handler] { RunMenuCommand(this, [this, name, handler] { RunHandler(name, handler); }); });
        menu->addAction(action);
        if (row.separatorAfter)
            menu->addSeparator();
        this->*row.field = action;
    }
    Fichier1->setObjectName(QStringLiteral("Fichier1"));
    Transition1->setObjectName(QStringLiteral("Transition1"));
    Couleurs1->setObjectName(QStringLiteral("Couleurs1"));
    Diaporama1->setObjectName(QStringLiteral("Diaporama1"));
    Aide1->setObjectName(QStringLiteral("Aide1"));
}

// The common way in for toolbar pictures and menu items. Without a HandlerTrace the handler simply
// runs; with one, a false answer cancels it. The hook and the handler both run inside Guarded.
// Direct calls, such as the one from PopupMenu1Popup to Quitter1Click, do not pass here and are
// not traced.
void TPrincipalForm::RunHandler(const char *name, Handler handler)
{
    Guarded([&] {
        if (HandlerTrace && !HandlerTrace(name))
            return;
        (this->*handler)();
    });
}

void TPrincipalForm::FormCreate()
{
    WorkPicture = new TPicture;
    WorkBitmap = new TBitmap;
    ThumbnailPaths = new QStringList;
    // The grid's loaders and the writer of the thumbnail cache's entries
    // (their threads start after the first paint).
    ThumbnailPool = new QThreadPool(this);
    ThumbnailPool->setMaxThreadCount(ParallelLoads());
    ThumbnailWriter = std::make_shared<TThumbnailWriter>();
    // The file list would show the current folder's files; nothing is open yet.
    FileListBox1->Clear();
    // From now on every event of the program's windows passes AppMessage and
    // the menu shortcut matching first.
    qApp->installEventFilter(this);
    FAppMessageInstalled = true;
}

void TPrincipalForm::AfterFirstPaint()
{
    setWindowIcon(QIcon(QStringLiteral(":/icons/vortane.svg")));
    // The grid's loaders, ready before the first folder is opened, and the
    // threads that write the thumbnail cache's entries after an open; then
    // the cells' style (its error cell's text drawn once, here).
    StartEveryThread(*ThumbnailPool, WarmUpThumbnailLoader);
    ThumbnailWriter->Ready();
    CellStyle();
}

void TPrincipalForm::FormDestroy()
{
    // The filter goes first, so that no wheel turn or key is handled here while the state below is
    // being freed.
    if (FAppMessageInstalled) {
        qApp->removeEventFilter(this);
        FAppMessageInstalled = false;
    }
    FreeThumbnails();
    delete ThumbnailPaths;
    // Cleared after the delete, like the two pointers below, so that none of them is left pointing
    // at freed memory.
    ThumbnailPaths = nullptr;
    delete WorkPicture;
    WorkPicture = nullptr;
    delete WorkBitmap;
    WorkBitmap = nullptr;
}

int TPrincipalForm::ConfirmDialog(const QString &message, TMsgDlgType kind, unsigned buttons)
{
    // The message dialog comes up centred on the main window and is gone
    // when this returns, also when showing it failed.
    return MessageDlg(this, message, kind, buttons);
}

void TPrincipalForm::Quitter1Click()
{
    // Only an explicit yes closes the window; any other answer leaves it open. From close() on,
    // the path is the same as for the close box, through closeEvent.
    if (ConfirmDialog(QStringLiteral("Voulez-vous vraiment quitter le programme ?          "),
                      TMsgDlgType::Confirmation, mbYes | mbNo) == mrYes)
        close();
}

void TPrincipalForm::showEvent(QShowEvent *event)
{
    // The first showing centres the whole window, frame included, on the
    // screen, before it appears.
    if (!event->spontaneous() && !FPlaced) {
        // Showing the window again after a hide therefore keeps the place the user gave it.
        // Spontaneous events come from the window system, for instance on return from the
        // minimised state, and do not count as the first showing.
        FPlaced = true;
        CentreOnScreen(this, QGuiApplication::primaryScreen());
    }
    QMainWindow::showEvent(event);
}

void TPrincipalForm::closeEvent(QCloseEvent *event)
{
    // The close box and the system menu close without asking.
    QMainWindow::closeEvent(event);
    // Looked at after the base class has handled the event, so a refused close does not emit
    // Closed.
    if (event->isAccepted())
        emit Closed();
}

// A right-click in the thumbnail area gets here straight from eventFilter, without PopupMenu1
// being shown.
void TPrincipalForm::PopupMenu1Popup() { Quitter1Click(); }
void TPrincipalForm::Image14Click() { Notebook1->setCurrentIndex(0); }
// Opens the settings page only; like Programmer1Click below, it does not start the slideshow.
void TPrincipalForm::Image4Click() { Notebook1->setCurrentIndex(1); }
void TPrincipalForm::Programmer1Click() { Notebook1->setCurrentIndex(1); }

void TPrincipalForm::ShowCentred(QDialog *dialog)
{
    // A dialog that has not been created yet is passed over in silence, so the menu handlers below
    // need no test of their own.
    if (!dialog)
        return;
    // The dialog's outer rectangle, frame included, centred on the main
    // window's, at every opening.
    CentreOnWindow(dialog, this);
    // With the hook set, the method returns as soon as the hook does; otherwise exec() holds the
    // caller until the dialog is closed.
    if (ShowModalHook) {
        ShowModalHook(*dialog);
        return;
    }
    dialog->exec();
}

void TPrincipalForm::Apropos1Click() { ShowCentred(ProposForm); }
void TPrincipalForm::Windows1Click() { ShowCentred(ConfigureForm); }
void TPrincipalForm::Internet1Click() { ShowCentred(InternetForm); }
void TPrincipalForm::Commandes1Click() { ShowCentred(CommandForm); }
void TPrincipalForm::Index1Click() { HHComp1->ShowIndex(); }
// The toolbar's help picture and the Index menu item lead to the same place.
void TPrincipalForm::Image18Click() { HHComp1->ShowIndex(); }

bool TPrincipalForm::AppMessage(QObject *receiver, QEvent *event)
{
    // Qt hands a wheel turn to the native window object before the widget, and an application
    // filter sees both. Taking it at the widget only avoids scrolling twice, and the type test
    // also makes the cast below valid.
    if (event->type() != QEvent::Wheel || !receiver->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(receiver);
    // While the folder picker or a printer dialog is open, the wheel works
    // normally everywhere, also in the windows it opens without a parent
    // (the picker's completion list).
    if (InSystemDialog(widget) || InSystemDialog(QApplication::activeModalWidget()))
        return false;
    auto *wheel = static_cast<QWheelEvent *>(event);
    // A sideways tilt is not the wheel proper; it goes its usual way.
    const QPoint delta = wheel->angleDelta();
    // Returning false lets the event go on to its receiver; a diagonal turn, with both parts set,
    // is still handled below.
    if (delta.y() == 0 && delta.x() != 0)
        return false;
    // A positive delta means the wheel turned away from the user and scrolls up. From 300, one
    // event gives 139; the next would give -22, and the bar stops at its minimum. A delta of 240
    // moves as far as one of 120.
    QScrollBar *bar = ScrollBox1->verticalScrollBar();
    // One cell pitch per event whatever the delta; the bar keeps the value
    // within its range.
    bar->setValue(delta.y() > 0 ? bar->value() - WheelStep : bar->value() + WheelStep);
    // Taking the event here keeps a control under the pointer, such as a track bar, from also
    // changing its value.
    wheel->accept();
    return true;
}

bool TPrincipalForm::IsShortCut(QKeyEvent *event)
{
    // The search covers the whole menu bar, so a key works without its menu being open.
    QAction *action = FindShortCut(MainMenu1, KeyEventShortCut(*event));
    if (!action)
        return false;
    // One key stroke comes through twice, first as ShortcutOverride and then as KeyPress;
    // triggering only on the second runs the handler once. For Ctrl+O the first event is merely
    // claimed, and the second triggers Ouvrir1, which goes through RunHandler to Image17Click.
    if (event->type() == QEvent::KeyPress && action->isEnabled())
        action->trigger();
    // Reached for a disabled item too: its key is used up without running anything, so the focused
    // control does not receive it.
    event->accept();
    return true;
}

bool TPrincipalForm::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Wheel:
        return AppMessage(watched, event);
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
        // Menu shortcuts come before the focused control and before the
        // toolkit's own shortcuts; a ShortcutOverride claims the key so that
        // it arrives here as a key press.
        if (watched->isWidgetType() && static_cast<QWidget *>(watched)->window() == this)
            return IsShortCut(static_cast<QKeyEvent *>(event));
        break;
    case QEvent::ContextMenu:
        if (watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget == ScrollBox1 || ScrollBox1->isAncestorOf(widget)) {
                event->accept();
                // The area's menu: its handler runs as a menu's command does.
                QueueMenuCommand(this, [this] { Guarded([this] { PopupMenu1Popup(); }); });
                return true;
            }
        }
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}
