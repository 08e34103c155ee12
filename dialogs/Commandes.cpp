/*
 * Builds a fixed-size reference window of keyboard shortcuts, laid out in absolute pixels. The
 * constructor does nearly all the work: it places a focus holder, two pictures and four sections,
 * each made of a Heading() and a pair of Column() labels. Keys and actions sit in separate labels
 * and are matched only by line position. The entries are plain strings, so editing one changes
 * what the user reads and not what a key does. Image1Click() and PopupMenu1Popup() both end in
 * close().
 */
#include "dialogs/Commandes.h"

#include "platform/controls/Application.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/GradLabel.h"
#include "platform/controls/LabelExtra.h"
#include "platform/controls/PixelFont.h"
#include "platform/controls/ResourcePicture.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>

// Starts null, and the constructor does not set it: code that creates the dialog has to assign the
// pointer itself.
TCommandForm *CommandForm = nullptr;

namespace {

// Makes a section title of one fixed size, 169 x 17, so callers choose only the position. The
// label is a child of parent, which deletes it; the returned pointer does not own it.
TGradLabel *Heading(QWidget *parent, const QString &caption, int x, int y)
{
    auto *label = new TGradLabel(parent);
    label->SetCaption(caption);
    label->setGeometry(x, y, 169, 17);
    label->setFont(PixelFont(QStringLiteral("MS Sans Serif"), 11));
    label->FontColor = Qt::white;
    return label;
}

// Makes one multi-line text column, a child of parent like the headings. The caller supplies the
// height, and both columns of a section must get the same top and height for their lines to stay
// level: the Transition pair uses y 114 and height 167 twice.
TLabelExtra *Column(QWidget *parent, const QStringList &lines, int x, int y, int w, int h)
{
    auto *label = new TLabelExtra(parent);
    label->SetLines(lines);
    label->setGeometry(x, y, w, h);
    label->setFont(PixelFont(QStringLiteral("MS Sans Serif"), 11));
    label->FontColor = Qt::black;
    // Lets the emblem show through the text; an opaque column would cover the part of the picture
    // it overlaps.
    label->Transparent = true;
    label->Filled = false;
    label->Outlined = false;
    label->Shadow.Visible = false;
    label->AutoCenter = false;
    return label;
}

} // namespace

TCommandForm::TCommandForm(QWidget *parent)
    : TInfoDialog(parent)
{
    setWindowTitle(QStringLiteral(" Commandes"));
    // Replaces the window flags left by the base constructor with a title bar and a close button
    // only.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The children have absolute positions and no layout manager, so the window must not be
    // resized. The fixed width also keeps Button3, at x 650, outside the 572-pixel client area.
    setFixedSize(572, 442);
    setFont(PixelFont(QStringLiteral("MS Sans Serif"), 11));

    // Created first, so it is first in the tab order and holds the focus
    // where no one sees it; it does nothing when pressed.
    Button3 = new QPushButton(this);
    Button3->setGeometry(650, 8, 75, 25);

    // Created before the labels because Qt stacks later siblings on top. It is centred in the
    // window: 158 + 128 = 286, half of 572, and 93 + 128 = 221, half of 442.
    Image2 = new TImage(this);
    Image2->setGeometry(158, 93, 256, 256);
    Image2->Transparent = true;
    LoadResourcePicture(Image2->Picture(), QStringLiteral(":/icons/emblem.svg"), QSize(256, 256));

    Image1 = new TImage(this);
    Image1->setGeometry(12, 12, 32, 32);
    Image1->Transparent = true;
    LoadResourcePicture(Image1->Picture(), QStringLiteral(":/icons/information.svg"), QSize(32, 32));
    // The lambda captures this; the image is a child of the dialog, so the callback goes away
    // together with the window it closes.
    Image1->OnClick = [this] { Image1Click(); };

    // The sections share one grid: columns start 26 pixels below the top of their heading (12 + 26
    // = 38, 88 + 26 = 114, 280 + 26 = 306), and actions start 48 pixels right of the keys. Move
    // all three labels of a section together.
    GradLabel1 = Heading(this, QStringLiteral(" Fichier"), 64, 12);
    LabelExtra1 = Column(this, {QStringLiteral("Ctrl+O "), QStringLiteral("Ctrl+F "), QStringLiteral("Alt+X")},
                         64, 38, 41, 45);
    LabelExtra2 = Column(this,
                         {QStringLiteral("Ouvrir un répertoire"), QStringLiteral("Fermer le répertoire en cours"),
                          QStringLiteral("Quitter le programme")},
                         112, 38, 153, 45);

    GradLabel2 = Heading(this, QStringLiteral(" Transition"), 64, 88);
    LabelExtra3 = Column(this,
                         {QStringLiteral("F1"), QStringLiteral("F2"), QStringLiteral("F3"), QStringLiteral("F4"),
                          QStringLiteral("F5"), QStringLiteral("F6"), QStringLiteral("F7"), QStringLiteral("F8"),
                          QStringLiteral("F9"), QStringLiteral("F10"), QStringLiteral("F11"), QStringLiteral("F12")},
                         64, 114, 41, 167);
    // Line n here describes line n of LabelExtra3, so F1 reads as "Effet wipe up" and F12 as
    // "Effet turn down". Insert or remove entries in both lists at once.
    LabelExtra4 = Column(this,
                         {QStringLiteral("Effet wipe up"), QStringLiteral("Effet wipe up right"),
                          QStringLiteral("Effet wipe up left"), QStringLiteral("Effet wipe right"),
                          QStringLiteral("Effet wipe left"), QStringLiteral("Effet wipe down"),
                          QStringLiteral("Effet wipe down right"), QStringLiteral("Effet wipe down left"),
                          QStringLiteral("Effet turn up"), QStringLiteral("Effet turn right "),
                          QStringLiteral("Effet turn left"), QStringLiteral("Effet turn down")},
                         112, 114, 129, 167);

    GradLabel3 = Heading(this, QStringLiteral(" Diaporama"), 64, 280);
    LabelExtra5 = Column(this,
                         {QStringLiteral("Alt+F1"), QStringLiteral("Alt+F2"), QStringLiteral("Alt+F3"),
                          QStringLiteral("Alt+F4"), QStringLiteral("Alt+F5"), QStringLiteral("Alt+F6"),
                          QStringLiteral("Alt+F7"), QStringLiteral("Alt+F8"), QStringLiteral("Alt+F9 ")},
                         64, 306, 41, 137);
    // Nine lines for the nine keys of LabelExtra5. The steps are uneven: 2 seconds apart up to
    // Alt+F5 (10 seconds), then 20, 30, 60 and 90.
    LabelExtra6 = Column(this,
                         {QStringLiteral("Intervalle de 2 secondes"), QStringLiteral("Intervalle de 4 secondes"),
                          QStringLiteral("Intervalle de 6 secondes"), QStringLiteral("Intervalle de 8 secondes"),
                          QStringLiteral("Intervalle de 10 secondes"), QStringLiteral("Intervalle de 20 secondes"),
                          QStringLiteral("Intervalle de 30 secondes"), QStringLiteral("Intervalle de 60 secondes"),
                          QStringLiteral("Intervalle de 90 secondes")},
                         112, 306, 121, 137);

    GradLabel4 = Heading(this, QStringLiteral(" Couleurs"), 320, 12);
    LabelExtra7 = Column(this,
                         {QStringLiteral("Maj+A"), QStringLiteral("Maj+B"), QStringLiteral("Maj+C"),
                          QStringLiteral("Maj+D"), QStringLiteral("Maj+E"), QStringLiteral("Maj+F"),
                          QStringLiteral("Maj+G"), QStringLiteral("Maj+H"), QStringLiteral("Maj+I"),
                          QStringLiteral("Maj+J"), QStringLiteral("Maj+K"), QStringLiteral("Maj+L"),
                          QStringLiteral("Maj+M"), QStringLiteral("Maj+N"), QStringLiteral("Maj+O"),
                          QStringLiteral("Maj+P")},
                         320, 38, 41, 229);
    // Sixteen backgrounds for Maj+A to Maj+P, again paired by position: the fourth line, "Fond
    // rouge", belongs to Maj+D.
    LabelExtra8 = Column(this,
                         {QStringLiteral("Fond blanc"), QStringLiteral("Fond jaune"), QStringLiteral("Fond orange"),
                          QStringLiteral("Fond rouge"), QStringLiteral("Fond marron"), QStringLiteral("Fond fushia"),
                          QStringLiteral("Fond violet"), QStringLiteral("Fond cyan"),
                          QStringLiteral("Fond bleu pâle"), QStringLiteral("Fond bleu foncé"),
                          QStringLiteral("Fond vert olive"), QStringLiteral("Fond vert pâle"),
                          QStringLiteral("Fond vert foncé"), QStringLiteral("Fond gris pâle"),
                          QStringLiteral("Fond gris foncé"), QStringLiteral("Fond noir")},
                         368, 38, 185, 229);

    PopupMenu1 = new QMenu(this);
    // The window is not shown yet, so Qt remembers this choice and gives the button the focus once
    // the window becomes active.
    Button3->setFocus();
}

// close() hides the window and deletes it only if the WA_DeleteOnClose attribute is set, so a
// caller can normally show the same object again.
void TCommandForm::Image1Click() { close(); }

void TCommandForm::PopupMenu1Popup() { close(); }


