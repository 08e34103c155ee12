// The full-screen slideshow window.
#pragma once

#include "platform/graphics/Graphics.h"
#include "slideshow/SlideAhead.h"

#include <QColor>
#include <QDialog>
#include <QImage>

#include <exception>
#include <functional>
#include <memory>

class QAction;
class TKeyRepeatGate;
class QMenu;
class QTimer;
class TFileListBox;
class TImage;
class TImageSlider;
class TssCentreControl;

enum class TMsgDlgType;

class TDiapoForm : public QDialog
{
    Q_OBJECT
public:
    explicit TDiapoForm(QWidget *parent = nullptr);
    ~TDiapoForm() override;

    // The slide's size: Image1 is fixed at it.
    static constexpr int SlideWidth = 1024;
    static constexpr int SlideHeight = 768;

    TImageSlider *Image1 = nullptr;
    TImage *ImageDUO = nullptr;
    TFileListBox *FileListBox1 = nullptr;
    TssCentreControl *ssCentreControl1 = nullptr;
    QTimer *Timer1 = nullptr;
    QMenu *PopupMenu1 = nullptr;

    // PopupMenu1's items, top to bottom.
    QAction *MenuItem3 = nullptr;  // " Copier l' image"
    QAction *Premier1 = nullptr, *Prcdent1 = nullptr, *Suivant1 = nullptr, *Dernier1 = nullptr;
    QAction *Reculer1 = nullptr, *Avancer1 = nullptr;
    QAction *MenuItem6 = nullptr;  // " Débuter le diaporama                 "
    QAction *Reprendrelediaporama1 = nullptr, *Arrterlediaporama1 = nullptr;
    QAction *Imprimerlimage1 = nullptr;
    QAction *MenuItem12 = nullptr; // " Quitter"

    // The window's colour: the button-face colour until the colour menu sets one.
    QColor Color() const;
    void SetColor(const QColor &color);
    // Back to the button-face colour, resolved when drawing.
    void ResetColor();

    // The question with Yes and No, centred on this window.
    int ConfirmDialog(const QString &message, TMsgDlgType kind, unsigned buttons);

    // ----------------------------------------------------------------- handlers
    // They raise what they do not handle themselves; the connections to menus,
    // timers and events run them through Guarded().
    void FormCreate();
    void FormShow();
    void FormActivate();
    void FormResize();
    // Loads the selected file and starts its transition. An invalid picture
    // (or nothing selected) leaves the window on its colour without a message;
    // any other error is raised after both pictures have been emptied.
    void FileListBox1Click();
    // Composes the slide from Image1's current picture and makes it Image1's picture.
    void BuildSlide();
    void Timer1Timer();
    void Image1ContextPopup();
    void MenuItem3Click();
    void Premier1Click();
    void Prcdent1Click();
    void Suivant1Click();
    void Dernier1Click();
    void Reculer1Click();
    void Avancer1Click();
    void MenuItem6Click();
    void Reprendrelediaporama1Click();
    void Arrterlediaporama1Click();
    void Imprimerlimage1Click();
    void MenuItem12Click();

    // ----------------------------------------------------------------- prefetch
    // While a picture shows, the slides of the pictures each navigation key
    // (and the advance) selects from it are made in the background, and used
    // if their files are unchanged when they are selected.
    bool PrefetchEnabled = true;
    // Blocks until the slides being made (or let go of while being made) are done.
    void WaitForPrefetch();
    // The files whose slides are made ahead, in the order they are made.
    QStringList PrefetchPaths() const;
    // Loads served by a slide made ahead so far.
    int PrefetchHits() const { return FPrefetchHits; }

    // Seam for tests: when set, receives the picture to print in place of the
    // single-picture report.
    std::function<void(const TPicture &)> PrintPictureHook;

    // Where the context menu opens, in screen coordinates (its top centre).
    QPoint PopupPoint() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

public:
    // One decoded picture file (see TDecodedSlide).
    using TDecoded = TDecodedSlide;
    // For a slide of slideSize (see DecodeSlide); at its full size without.
    static TDecoded Decode(const QString &path, QSize slideSize = QSize(), qreal ratio = 1);

private:
    void ShowDecoded(const TDecoded &decoded);
    void SchedulePrefetch();
    void DropPrefetch();
    // Selects what the key selects and loads it.
    void Move(TSlideKey key);
    void SwitchTimerOn();
    // ImageDUO's picture at its full size, read from its file again when it
    // was decoded smaller for the slide (what copy and print hand over).
    TPicture FullPicture() const;

    QColor FColor;
    QString FShownPath; // ImageDUO's file
    TSlidesAhead FAhead;
    TKeyRepeatGate *FRepeatGate = nullptr;
    int FPrefetchHits = 0;
};

extern TDiapoForm *DiapoForm;
