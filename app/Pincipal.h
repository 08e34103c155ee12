// The main window: toolbar, menus, the thumbnail grid and the slideshow
// settings page, the status bar, and the browsing state other windows read.
#pragma once

#include "platform/graphics/Graphics.h"

#include <QMainWindow>
#include <QRect>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCloseEvent;
class QDialog;
class QKeyEvent;
class QMenuBar;
class QLabel;
class QLineEdit;
class QMenu;
class QPageSetupDialog;
class QPrintDialog;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class TEStatusBar;
class TExTrackBar;
class TFileListBox;
class TGPanel;
class THHComp;
class TImage;
class TLabelBorder;
class TThumbnail;
class TThumbnailGrid;
class TThumbnailWriter;
struct TThumbnailStyle;
class QThreadPool;
class TResourcePictures;
class TXPMenu;

enum class TMsgDlgType;

class TPrincipalForm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TPrincipalForm(QWidget *parent = nullptr);
    ~TPrincipalForm() override;

    // ----------------------------------------------------------------- components
    TGPanel *GPanel1 = nullptr;
    TImage *Image17 = nullptr, *Image3 = nullptr, *Image14 = nullptr, *Image2 = nullptr,
           *Premier = nullptr, *Dernier = nullptr, *Image4 = nullptr, *Precedent = nullptr,
           *Suivant = nullptr, *Image18 = nullptr, *Image8 = nullptr;
    QStackedWidget *Notebook1 = nullptr;
    QScrollArea *ScrollBox1 = nullptr;
    TEStatusBar *EStatusBar1 = nullptr;
    QLineEdit *EditREPERTOIRE = nullptr;
    TFileListBox *FileListBox1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    THHComp *HHComp1 = nullptr;
    QTimer *Timer1 = nullptr;
    TXPMenu *XPMenu1 = nullptr;

    // Menu bar.
    QMenuBar *MainMenu1 = nullptr;
    QMenu *Fichier1 = nullptr, *Transition1 = nullptr, *Couleurs1 = nullptr, *Diaporama1 = nullptr,
          *Aide1 = nullptr;
    QAction *Ouvrir1 = nullptr, *Fermer1 = nullptr, *Slectionnerlimprimante1 = nullptr,
            *Configurerlimpression1 = nullptr, *Aperuavantimpression2 = nullptr,
            *Imprimerlesvignettes1 = nullptr, *Quitter1 = nullptr;
    QAction *Effetwipeup1 = nullptr, *Effetwipeupright1 = nullptr, *Effetwipeupleft1 = nullptr,
            *Effetwiperight1 = nullptr, *Effetwipeleft1 = nullptr, *Effetwipedown1 = nullptr,
            *Effetwipedownright1 = nullptr, *Effetwipedownleft1 = nullptr, *Effetturndown1 = nullptr,
            *Effetturnright1 = nullptr, *Effetturnleft1 = nullptr, *Effetturnup1 = nullptr,
            *Annulerleseffets1 = nullptr;
    QAction *Fondblanc1 = nullptr, *Fondjaune1 = nullptr, *Fondorange1 = nullptr, *Fondrouge2 = nullptr,
            *Fondmarron1 = nullptr, *Fondrouge1 = nullptr, *Fondviolet1 = nullptr, *Fondcyan1 = nullptr,
            *Fondbleu1 = nullptr, *Fondbleufonc1 = nullptr, *Fondolive1 = nullptr, *Fondvert1 = nullptr,
            *Fondvertfoncc1 = nullptr, *Fondgris1 = nullptr, *Fondgrisfonc1 = nullptr, *Fondnoir1 = nullptr,
            *Rinitialiserlacouleur1 = nullptr;
    QAction *N1minute1 = nullptr, *N2minutes1 = nullptr, *N3minutes1 = nullptr, *N4minutes1 = nullptr,
            *N5minutes1 = nullptr, *N6minutes1 = nullptr, *N7minutes1 = nullptr, *N8minutes1 = nullptr,
            *N9minutes1 = nullptr, *Programmer1 = nullptr;
    QAction *Index1 = nullptr, *Commandes1 = nullptr, *Windows1 = nullptr, *Internet1 = nullptr,
            *Apropos1 = nullptr;

    // Settings page "Diaporama" (page 1 of Notebook1).
    TLabelBorder *LabelBorder1 = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr;
    TExTrackBar *ExTrackBar1 = nullptr, *ExTrackBar2 = nullptr, *ExTrackBar3 = nullptr;
    TImage *Image5 = nullptr, *Image6 = nullptr, *Image7 = nullptr, *Image9 = nullptr;
    QPushButton *Button2 = nullptr, *Button3 = nullptr;

    // ----------------------------------------------------------------- main window (Pincipal.cpp)
    void FormCreate();
    void FormDestroy();
    // What the window's first paint does not need, made once the window is on
    // the screen and before any input: its icon, which the window manager
    // draws (rendered at several sizes as soon as it is set on a shown
    // window), and the threads that make the thumbnails, which would
    // otherwise compete with the first paint.
    void AfterFirstPaint();
    int ConfirmDialog(const QString &message, TMsgDlgType kind, unsigned buttons);
    void Quitter1Click();
    void PopupMenu1Popup();
    void Image14Click();
    void Image4Click();
    void Programmer1Click();
    void Apropos1Click();
    void Windows1Click();
    void Internet1Click();
    void Commandes1Click();
    void Index1Click();
    void Image18Click();

    // The application-wide mouse-wheel hook installed by FormCreate: a wheel
    // event for any of the program's windows scrolls ScrollBox1 by one cell
    // pitch and goes no further. Returns true when it took the event.
    bool AppMessage(QObject *receiver, QEvent *event);
    // Menu shortcut matching for key presses in the main window: the first
    // item of MainMenu1 (menu order, depth first) with the key runs. Returns
    // true when an item answered the key.
    bool IsShortCut(QKeyEvent *event);

    // Seam for tests: called with the handler's name before a menu item,
    // toolbar picture or shortcut runs it; the handler runs only when it
    // returns true.
    std::function<bool(const char *handlerName)> HandlerTrace;
    // Seam for tests: shows the small dialogs in place of running them modally.
    std::function<void(QDialog &dialog)> ShowModalHook;

    // ----------------------------------------------------------------- folder scan and grid (PincipalVignettes.cpp)
    void Image17Click();
    void Image3Click();
    void SuivantClick();
    void PrecedentClick();
    void FreeThumbnails();
    bool BrowseForFolder(const QString &title, QString &folder, const QRect &rect);
    void ScanFolder(const QString &scanPath, const QString &extensions);
    // The cells' style for the thumbnail area as it is now.
    TThumbnailStyle CellStyle() const;
    // Opens a folder as Image17Click does once the picker has returned it.
    void OpenFolder(const QString &folder);

    TPicture *WorkPicture = nullptr;
    TBitmap *WorkBitmap = nullptr;
    QStringList *ThumbnailPaths = nullptr;
    std::vector<TThumbnail *> Thumbnails;

    // Seam for tests: answers the folder picker in place of the dialog.
    std::function<bool(const QString &title, QString &folder)> FolderPickerHook;

    // The canvas inside ScrollBox1 that paints Thumbnails (made on first use).
    TThumbnailGrid *ThumbnailGrid = nullptr;
    // The threads that decode and scale the thumbnails (made by FormCreate).
    QThreadPool *ThumbnailPool = nullptr;
    // Writes the persistent cache's entries after an open (made by FormCreate).
    std::shared_ptr<TThumbnailWriter> ThumbnailWriter;
    // Waits until the entries of the last open are in the persistent cache.
    void WaitForThumbnailCache();
    // Steps of an open once the folder is known: the scan, the grid, the
    // status text, the picture file list and the current directory.
    void OpenPickedFolder(const QString &folder);

    // ----------------------------------------------------------------- printing (printing/PincipalImpression.cpp)
    void Slectionnerlimprimante1Click();
    void Configurerlimpression1Click();
    void Aperuavantimpression2Click();
    void Imprimerlesvignettes1Click();
    // The printer dialogs, on the program's shared printer; made on first use.
    QPrintDialog *PrintDialog1 = nullptr;
    QPageSetupDialog *PrinterSetupDialog1 = nullptr;

    // ----------------------------------------------------------------- slideshow settings (slideshow/PincipalDiaporama.cpp)
    void CreateSettingsPage();
    void Effetwipeup1Click();
    void Effetwipeupright1Click();
    void Effetwipeupleft1Click();
    void Effetwiperight1Click();
    void Effetwipeleft1Click();
    void Effetwipedown1Click();
    void Effetwipedownright1Click();
    void Effetwipedownleft1Click();
    void Effetturndown1Click();
    void Effetturnright1Click();
    void Effetturnleft1Click();
    void Effetturnup1Click();
    void Annulerleseffets1Click();
    void Fondblanc1Click();
    void Fondjaune1Click();
    void Fondorange1Click();
    void Fondrouge2Click();
    void Fondmarron1Click();
    void Fondrouge1Click();
    void Fondviolet1Click();
    void Fondcyan1Click();
    void Fondbleu1Click();
    void Fondbleufonc1Click();
    void Fondolive1Click();
    void Fondvert1Click();
    void Fondvertfoncc1Click();
    void Fondgris1Click();
    void Fondgrisfonc1Click();
    void Fondnoir1Click();
    void Rinitialiserlacouleur1Click();
    void N1minute1Click();
    void N2minutes1Click();
    void N3minutes1Click();
    void N4minutes1Click();
    void N5minutes1Click();
    void N6minutes1Click();
    void N7minutes1Click();
    void N8minutes1Click();
    void N9minutes1Click();
    void Button2Click();
    void Button3Click();
    // Sets the slideshow's advance period, switches the advance on and shows
    // the slideshow; nothing when no folder is open.
    void StartSlideshow(int periodMs);

signals:
    // The window has closed, which ends the program.
    void Closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void CreateToolbar(TResourcePictures &pictures);
    void CreateMenus();
    void RunHandler(const char *name, void (TPrincipalForm::*handler)());
    void ShowCentred(QDialog *dialog);
    bool FAppMessageInstalled = false;
    bool FPlaced = false;
};

extern TPrincipalForm *PrincipalForm;

// The settings page's time between pictures: seconds to milliseconds, at least one second.
int AdvancePeriodFromSeconds(int seconds);
