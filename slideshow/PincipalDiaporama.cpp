// The main window's slideshow settings: the "Transition", "Couleurs" and
// "Diaporama" menus and the settings page. They write straight into the
// slideshow window and its transition control, which keep them for the life
// of the program.
#include "app/Pincipal.h"

#include "platform/controls/ExTrackBar.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/LabelBorder.h"
#include "platform/controls/Application.h"
#include "platform/controls/ResourcePicture.h"
#include "slideshow/Diapositives.h"
#include "slideshow/ImageSlider.h"

#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>

namespace {

// The kind is set on DiapoForm->Image1 itself, so DiapoForm must exist before a menu handler runs.
void SetTransition(TMagnaType kind)
{
    DiapoForm->Image1->SetTransformType(kind);
}

void SetBackground(int red, int green, int blue)
{
    DiapoForm->SetColor(QColor(red, green, blue));
}

// The page owns the picture through Qt's parenting, so callers delete nothing. One size serves for
// width and height: 48 gives a 48 by 48 square, and the resource is asked for at that size too.
TImage *PageIcon(QWidget *page, const char *resource, int x, int y, int size)
{
    auto *image = new TImage(page);
    image->setGeometry(x, y, size, size);
    image->Stretch = true;
    // The page is not shown at first: its pictures are drawn when it is.
    LoadResourcePictureWhenPainted(*image, QString::fromLatin1(resource), QSize(size, size));
    return image;
}

// The bars share a left edge and a width, so only y places them. The range is set before the
// position, so that the position is given against limits already in force.
TExTrackBar *PageTrackBar(QWidget *page, int y, int max, int position, int frequency, int labels)
{
    auto *bar = new TExTrackBar(page);
    bar->setGeometry(96, y, 865, 45);
    bar->SetRange(0, max);
    bar->SetPosition(position);
    bar->SetFrequency(frequency);
    bar->SetLabelInterval(labels);
    return bar;
}

} // namespace

// Notebook1 must already hold its second page: widget(1) gives null otherwise. Button2Click reads
// the bars made here, so this has to run first.
void TPrincipalForm::CreateSettingsPage()
{
    QWidget *page = Notebook1->widget(1);

    // Made first so that it lies beneath the controls that follow: among siblings, Qt stacks a
    // newer widget above an older one.
    LabelBorder1 = new TLabelBorder(page);
    LabelBorder1->setGeometry(0, 0, 992, 645);
    LabelBorder1->SetBorderColor(QColor(128, 128, 128));
    LabelBorder1->SetShowBorder(true);

    // Three rows, 88 pixels apart: captions at 32, 120 and 208, each bar 16 pixels below its
    // caption's top (48, 136, 224), each icon 2 pixels above its bar's (46, 134, 222).
    Label1 = new QLabel(QStringLiteral("Délai d' apparition"), page);
    Label1->move(104, 32);
    Label2 = new QLabel(QStringLiteral("Etapes d' affichage"), page);
    Label2->move(104, 120);
    Label3 = new QLabel(QStringLiteral("Intervalle entres les images"), page);
    Label3->move(104, 208);
    auto *unit = new QLabel(QStringLiteral("secondes"), page);
    unit->setObjectName(QStringLiteral("LabelSecondes"));
    // Ends at 861 + 100 = 961, the right edge of the bars (96 + 865).
    unit->setGeometry(861, 208, 100, 13);
    unit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // Starts at 5, and the next bar at 25: Button3Click sets the same two numbers, so change them
    // together.
    ExTrackBar1 = PageTrackBar(page, 48, 50, 5, 1, 2);
    ExTrackBar2 = PageTrackBar(page, 136, 100, 25, 5, 5);
    // Whole seconds from 0 to 120; AdvancePeriodFromSeconds turns the starting 10 into 10000
    // milliseconds.
    ExTrackBar3 = PageTrackBar(page, 224, 120, 10, 5, 5);

    Image5 = PageIcon(page, ":/icons/settings/delay.svg", 32, 46, 48);
    Image6 = PageIcon(page, ":/icons/settings/steps.svg", 32, 134, 48);
    Image7 = PageIcon(page, ":/icons/settings/interval.svg", 32, 222, 48);
    Image9 = PageIcon(page, ":/icons/settings/projector.svg", 368, 328, 256);

    Button3 = new QPushButton(QStringLiteral("Annuler"), page);
    Button3->setGeometry(712, 608, 121, 25);
    Button2 = new QPushButton(QStringLiteral("Valider"), page);
    Button2->setGeometry(840, 608, 123, 25);
    connect(Button2, &QPushButton::clicked, this, [this] { Guarded([this] { Button2Click(); }); });
    connect(Button3, &QPushButton::clicked, this, [this] { Guarded([this] { Button3Click(); }); });
}

// ----------------------------------------------------------------- "Transition"

void TPrincipalForm::Effetwipeup1Click() { SetTransition(mtWipeUp); }
void TPrincipalForm::Effetwipeupright1Click() { SetTransition(mtWipeUpRight); }
void TPrincipalForm::Effetwipeupleft1Click() { SetTransition(mtWipeUpLeft); }
void TPrincipalForm::Effetwiperight1Click() { SetTransition(mtWipeRight); }
void TPrincipalForm::Effetwipeleft1Click() { SetTransition(mtWipeLeft); }
void TPrincipalForm::Effetwipedown1Click() { SetTransition(mtWipeDown); }
void TPrincipalForm::Effetwipedownright1Click() { SetTransition(mtWipeDownRight); }
void TPrincipalForm::Effetwipedownleft1Click() { SetTransition(mtWipeDownLeft); }
// The two vertical turn items carry each other's names: the captions hold.
void TPrincipalForm::Effetturndown1Click() { SetTransition(mtTurnUp); }
void TPrincipalForm::Effetturnright1Click() { SetTransition(mtTurnRight); }
void TPrincipalForm::Effetturnleft1Click() { SetTransition(mtTurnLeft); }
void TPrincipalForm::Effetturnup1Click() { SetTransition(mtTurnDown); }
void TPrincipalForm::Annulerleseffets1Click() { SetTransition(mtClear); }

// ----------------------------------------------------------------- "Couleurs"

void TPrincipalForm::Fondblanc1Click() { SetBackground(255, 255, 255); }
void TPrincipalForm::Fondjaune1Click() { SetBackground(255, 255, 0); }
void TPrincipalForm::Fondorange1Click() { SetBackground(255, 128, 0); }
void TPrincipalForm::Fondrouge2Click() { SetBackground(210, 0, 0); }
void TPrincipalForm::Fondmarron1Click() { SetBackground(128, 64, 0); }
void TPrincipalForm::Fondrouge1Click() { SetBackground(255, 0, 255); }
void TPrincipalForm::Fondviolet1Click() { SetBackground(128, 0, 128); }
void TPrincipalForm::Fondcyan1Click() { SetBackground(0, 255, 255); }
void TPrincipalForm::Fondbleu1Click() { SetBackground(0, 128, 192); }
void TPrincipalForm::Fondbleufonc1Click() { SetBackground(0, 0, 155); }
void TPrincipalForm::Fondolive1Click() { SetBackground(128, 128, 0); }
void TPrincipalForm::Fondvert1Click() { SetBackground(98, 196, 0); }
void TPrincipalForm::Fondvertfoncc1Click() { SetBackground(0, 128, 0); }
void TPrincipalForm::Fondgris1Click() { SetBackground(192, 192, 192); }
void TPrincipalForm::Fondgrisfonc1Click() { SetBackground(128, 128, 128); }
void TPrincipalForm::Fondnoir1Click() { SetBackground(0, 0, 0); }
// The colour to go back to is the slideshow window's own affair, so it is not repeated here.
void TPrincipalForm::Rinitialiserlacouleur1Click() { DiapoForm->ResetColor(); }

// ----------------------------------------------------------------- "Diaporama"

void TPrincipalForm::StartSlideshow(int periodMs)
{
    if (EditREPERTOIRE->text().isEmpty())
        return;
    // The timer is started before exec(), which returns only when the window closes: started after
    // it, the timer would miss the whole show. The transition's interval and steps stay as they
    // were last set.
    DiapoForm->Timer1->setInterval(periodMs);
    DiapoForm->Timer1->start();
    DiapoForm->exec();
}

// The argument alone sets the time per picture, in milliseconds: 2000 here is two seconds, and
// 90000 in the last handler is a minute and a half.
void TPrincipalForm::N1minute1Click() { StartSlideshow(2000); }
void TPrincipalForm::N2minutes1Click() { StartSlideshow(4000); }
void TPrincipalForm::N3minutes1Click() { StartSlideshow(6000); }
void TPrincipalForm::N4minutes1Click() { StartSlideshow(8000); }
void TPrincipalForm::N5minutes1Click() { StartSlideshow(10000); }
void TPrincipalForm::N6minutes1Click() { StartSlideshow(20000); }
void TPrincipalForm::N7minutes1Click() { StartSlideshow(30000); }
void TPrincipalForm::N8minutes1Click() { StartSlideshow(60000); }
void TPrincipalForm::N9minutes1Click() { StartSlideshow(90000); }

// ----------------------------------------------------------------- settings page

int AdvancePeriodFromSeconds(int seconds)
{
    // A bar at 0 gives 1000, not 0: a QTimer with a zero interval fires as often as the event loop
    // allows. The bar's top, 120, gives 120000.
    return std::max(1, seconds) * 1000;
}

void TPrincipalForm::Button2Click()
{
    // With EditREPERTOIRE empty the bars' values are not stored, yet the page is still left.
    if (!EditREPERTOIRE->text().isEmpty()) {
        DiapoForm->Image1->SetInterval(ExTrackBar1->Position());
        DiapoForm->Image1->SetSteps(ExTrackBar2->Position());
        // The time between pictures, in seconds.
        DiapoForm->Timer1->setInterval(AdvancePeriodFromSeconds(ExTrackBar3->Position()));
        DiapoForm->Timer1->start();
        DiapoForm->exec();
    }
    // Reached after a show only once its window has closed, since exec() blocks.
    Notebook1->setCurrentIndex(0);
}

void TPrincipalForm::Button3Click()
{
    // Cancelling sets fixed numbers, not the values held before the page was opened. The bars are
    // not moved, and the timer is stopped with its period unchanged.
    DiapoForm->Image1->SetInterval(5);
    DiapoForm->Image1->SetSteps(25);
    DiapoForm->Timer1->stop();
    Notebook1->setCurrentIndex(0);
}
