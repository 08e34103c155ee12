// The slideshow settings: transition, colour and duration menus and the
// settings page of the main window.
#include "app/Pincipal.h"
#include "app/Startup.h"
#include "platform/controls/ExTrackBar.h"
#include "platform/controls/ExtCtrls.h"
#include "slideshow/Diapositives.h"
#include "slideshow/ImageSlider.h"

#include "TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// What the slideshow held while it was shown modally.
struct Showing
{
    // Run fills the record from DiapoForm whether or not the slideshow opened, so only this field
    // tells the two cases apart. The others then hold whatever the closed form had.
    bool shown = false;
    bool advanceOn = false;
    int advancePeriod = 0;
    int interval = 0;
    int steps = 0;
    TMagnaType kind = mtWipe;
};

// The forms are created once and shared by the tests of the suite, while the folder is new for
// each test. Transition, colour, step settings and bar positions therefore carry over from one
// test to the next unless a test sets them.
class SlideshowSettings : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The forms are global and may already exist. ownForms records that they were created
        // here, so that the teardown destroys only those.
        if (!PrincipalForm) {
            CreateForms();
            ownForms = true;
        }
    }
    static void TearDownTestSuite()
    {
        if (ownForms)
            DestroyForms();
        ownForms = false;
    }

    // Puts back only the state the tests compare against: no folder chosen, the advance timer off
    // and its period at 5000.
    void SetUp() override
    {
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs on an
        // unusable folder.
        ASSERT_TRUE(folder.isValid());
        WritePicture(folder.filePath(QStringLiteral("a.png")), 40, 30);
        PrincipalForm->EditREPERTOIRE->clear();
        DiapoForm->Timer1->stop();
        // 5000 is not a period that any tested handler sets, so finding it afterwards proves that
        // the period was left alone.
        DiapoForm->Timer1->setInterval(5000);
    }

    // Runs a handler that may show the slideshow modally; records what the
    // slideshow held while shown, then closes it.
    Showing Run(const std::function<void()> &handler)
    {
        Showing seen;
        // Must be queued before the handler is called: a modal showing blocks inside the handler,
        // and only its nested event loop can run this. The capture by reference holds because Run
        // processes events before it returns.
        QTimer::singleShot(0, [&seen] {
            seen.shown = DiapoForm->isVisible();
            seen.advanceOn = DiapoForm->Timer1->isActive();
            seen.advancePeriod = DiapoForm->Timer1->interval();
            seen.interval = DiapoForm->Image1->Interval();
            seen.steps = DiapoForm->Image1->Steps();
            seen.kind = DiapoForm->Image1->TransformType();
            // Ends the modal loop so that the handler can return. The values are read first, while
            // the slideshow is still up.
            DiapoForm->done(0);
        });
        handler();
        QApplication::processEvents(); // runs the closing timer when nothing was shown
        return seen;
    }

    // SetUp leaves the path empty, so a test that skips this call checks the behaviour without a
    // folder.
    void OpenFolder() { PrincipalForm->EditREPERTOIRE->setText(folder.path()); }

    QTemporaryDir folder;
    static inline bool ownForms = false;
};

using Handler = void (TPrincipalForm::*)();

TEST_F(SlideshowSettings, TransitionItemsSetTheirKind)
{
    const struct { Handler handler; TMagnaType kind; } rows[] = {
        {&TPrincipalForm::Effetwipeup1Click, mtWipeUp},
        {&TPrincipalForm::Effetwipeupright1Click, mtWipeUpRight},
        {&TPrincipalForm::Effetwipeupleft1Click, mtWipeUpLeft},
        {&TPrincipalForm::Effetwiperight1Click, mtWipeRight},
        {&TPrincipalForm::Effetwipeleft1Click, mtWipeLeft},
        {&TPrincipalForm::Effetwipedown1Click, mtWipeDown},
        {&TPrincipalForm::Effetwipedownright1Click, mtWipeDownRight},
        {&TPrincipalForm::Effetwipedownleft1Click, mtWipeDownLeft},
        // " Effet turn up" (F9) and " Effet turn down" (F12): the captions hold.
        {&TPrincipalForm::Effetturndown1Click, mtTurnUp},
        {&TPrincipalForm::Effetturnright1Click, mtTurnRight},
        {&TPrincipalForm::Effetturnleft1Click, mtTurnLeft},
        {&TPrincipalForm::Effetturnup1Click, mtTurnDown},
        {&TPrincipalForm::Annulerleseffets1Click, mtClear},
    };
    for (const auto &row : rows) {
        // No row expects mtWipe, so a handler that sets nothing fails instead of passing on the
        // kind left by the row before.
        DiapoForm->Image1->SetTransformType(mtWipe);
        (PrincipalForm->*row.handler)();
        EXPECT_EQ(DiapoForm->Image1->TransformType(), row.kind) << int(row.kind);
    }
}

TEST_F(SlideshowSettings, ColourItemsSetTheirColour)
{
    // The exact RGB values count, not the colour in the handler's name: Fondrouge2Click gives
    // (210, 0, 0), while Fondrouge1Click gives (255, 0, 255).
    const struct { Handler handler; QColor colour; } rows[] = {
        {&TPrincipalForm::Fondblanc1Click, QColor(255, 255, 255)},
        {&TPrincipalForm::Fondjaune1Click, QColor(255, 255, 0)},
        {&TPrincipalForm::Fondorange1Click, QColor(255, 128, 0)},
        {&TPrincipalForm::Fondrouge2Click, QColor(210, 0, 0)},
        {&TPrincipalForm::Fondmarron1Click, QColor(128, 64, 0)},
        {&TPrincipalForm::Fondrouge1Click, QColor(255, 0, 255)},
        {&TPrincipalForm::Fondviolet1Click, QColor(128, 0, 128)},
        {&TPrincipalForm::Fondcyan1Click, QColor(0, 255, 255)},
        {&TPrincipalForm::Fondbleu1Click, QColor(0, 128, 192)},
        {&TPrincipalForm::Fondbleufonc1Click, QColor(0, 0, 155)},
        {&TPrincipalForm::Fondolive1Click, QColor(128, 128, 0)},
        {&TPrincipalForm::Fondvert1Click, QColor(98, 196, 0)},
        {&TPrincipalForm::Fondvertfoncc1Click, QColor(0, 128, 0)},
        {&TPrincipalForm::Fondgris1Click, QColor(192, 192, 192)},
        {&TPrincipalForm::Fondgrisfonc1Click, QColor(128, 128, 128)},
        {&TPrincipalForm::Fondnoir1Click, QColor(0, 0, 0)},
    };
    // No reset is needed between rows: neighbouring rows differ, so from the second row on a
    // handler without effect would leave the previous colour and fail.
    for (const auto &row : rows) {
        (PrincipalForm->*row.handler)();
        EXPECT_EQ(DiapoForm->Color(), row.colour) << row.colour.name().toStdString();
    }
    // Compared with the palette as it is at run time, so the expected colour follows the
    // platform's style instead of a fixed value.
    PrincipalForm->Rinitialiserlacouleur1Click();
    EXPECT_EQ(DiapoForm->Color(), QApplication::palette().color(QPalette::Button));
}

TEST_F(SlideshowSettings, TimedItemsNeedAFolderThenSetThePeriodAndShow)
{
    // The periods are in milliseconds and do not follow the handler names: N1minute1Click gives
    // 2000, two seconds, and N9minutes1Click gives 90000, a minute and a half.
    const struct { Handler handler; int period; } rows[] = {
        {&TPrincipalForm::N1minute1Click, 2000},  {&TPrincipalForm::N2minutes1Click, 4000},
        {&TPrincipalForm::N3minutes1Click, 6000}, {&TPrincipalForm::N4minutes1Click, 8000},
        {&TPrincipalForm::N5minutes1Click, 10000}, {&TPrincipalForm::N6minutes1Click, 20000},
        {&TPrincipalForm::N7minutes1Click, 30000}, {&TPrincipalForm::N8minutes1Click, 60000},
        {&TPrincipalForm::N9minutes1Click, 90000},
    };
    for (const auto &row : rows) {
        // The previous row left the folder set, so it is cleared to test the refusal again for
        // this handler.
        PrincipalForm->EditREPERTOIRE->clear();
        const Showing none = Run([&] { (PrincipalForm->*row.handler)(); });
        EXPECT_FALSE(none.shown);
        // A refused handler must change nothing: it may neither start the timer nor store its
        // period before it finds that the folder is missing.
        EXPECT_FALSE(DiapoForm->Timer1->isActive());
        EXPECT_EQ(DiapoForm->Timer1->interval(), 5000);

        OpenFolder();
        const Showing seen = Run([&] { (PrincipalForm->*row.handler)(); });
        EXPECT_TRUE(seen.shown);
        EXPECT_TRUE(seen.advanceOn);
        EXPECT_EQ(seen.advancePeriod, row.period);
        // Restores the state from SetUp, which the next row's check without a folder relies on.
        DiapoForm->Timer1->stop();
        DiapoForm->Timer1->setInterval(5000);
    }
}

TEST_F(SlideshowSettings, TransitionChosenWhileClosedIsUsedAtTheNextShowing)
{
    // Called while the slideshow is closed, so the kind has to survive in Image1 until the timed
    // item opens it, and opening must not reset it.
    PrincipalForm->Effetwipedown1Click();
    OpenFolder();
    const Showing seen = Run([] { PrincipalForm->N5minutes1Click(); });
    EXPECT_EQ(seen.kind, mtWipeDown);
}

TEST_F(SlideshowSettings, ValiderAppliesTheBarsAndShowsTheSlideshow)
{
    OpenFolder();
    // Starts on the settings page, so that index 0 at the end proves the handler switched pages.
    PrincipalForm->Notebook1->setCurrentIndex(1);
    PrincipalForm->ExTrackBar1->SetPosition(0); // 0 ms is clamped to 1
    PrincipalForm->ExTrackBar2->SetPosition(0); // no step: only the background shows
    // This bar counts seconds: 7 becomes an advance period of 7000 ms.
    PrincipalForm->ExTrackBar3->SetPosition(7);
    const Showing seen = Run([] { PrincipalForm->Button2Click(); });
    EXPECT_TRUE(seen.shown);
    EXPECT_EQ(seen.interval, 1);
    EXPECT_EQ(seen.steps, 0);
    EXPECT_TRUE(seen.advanceOn);
    EXPECT_EQ(seen.advancePeriod, 7000);
    EXPECT_EQ(PrincipalForm->Notebook1->currentIndex(), 0);
    // The bars keep their positions.
    EXPECT_EQ(PrincipalForm->ExTrackBar2->Position(), 0);
    EXPECT_EQ(PrincipalForm->ExTrackBar3->Position(), 7);
}

TEST_F(SlideshowSettings, ValiderWithoutAFolderOnlyReturnsToTheThumbnails)
{
    PrincipalForm->Notebook1->setCurrentIndex(1);
    PrincipalForm->ExTrackBar2->SetPosition(40);
    // Differs from the bar's 40, so a step count still at 30 shows that the bar was not applied.
    DiapoForm->Image1->SetSteps(30);
    const Showing seen = Run([] { PrincipalForm->Button2Click(); });
    EXPECT_FALSE(seen.shown);
    EXPECT_EQ(DiapoForm->Image1->Steps(), 30);
    EXPECT_FALSE(DiapoForm->Timer1->isActive());
    EXPECT_EQ(PrincipalForm->Notebook1->currentIndex(), 0);
}

TEST_F(SlideshowSettings, AnnulerThenATimedItemRunsWithFiveMillisecondsAndTwentyFiveSteps)
{
    // Started by hand so that the check after Button3Click can see it being stopped.
    DiapoForm->Timer1->start();
    PrincipalForm->Notebook1->setCurrentIndex(1);
    PrincipalForm->Button3Click();
    EXPECT_FALSE(DiapoForm->Timer1->isActive());
    EXPECT_EQ(DiapoForm->Timer1->interval(), 5000); // the advance period is left alone
    EXPECT_EQ(PrincipalForm->Notebook1->currentIndex(), 0);

    OpenFolder();
    const Showing seen = Run([] { PrincipalForm->N2minutes1Click(); });
    // Read after both handlers have run: 5 ms and 25 steps hold during the showing, while the
    // period of 4000 comes from the timed item.
    EXPECT_EQ(seen.interval, 5);
    EXPECT_EQ(seen.steps, 25);
    EXPECT_EQ(seen.advancePeriod, 4000);
}

TEST_F(SlideshowSettings, SettingsPageLayout)
{
    // The three rows of the page are 88 pixels apart, each with a 48-pixel picture starting 2
    // pixels above its bar.
    const struct { QWidget *widget; QRect geometry; } rows[] = {
        {PrincipalForm->ExTrackBar1, QRect(96, 48, 865, 45)},
        {PrincipalForm->ExTrackBar2, QRect(96, 136, 865, 45)},
        {PrincipalForm->ExTrackBar3, QRect(96, 224, 865, 45)},
        {PrincipalForm->Image5, QRect(32, 46, 48, 48)},
        {PrincipalForm->Image6, QRect(32, 134, 48, 48)},
        {PrincipalForm->Image7, QRect(32, 222, 48, 48)},
        {PrincipalForm->Image9, QRect(368, 328, 256, 256)},
        {PrincipalForm->Button3, QRect(712, 608, 121, 25)},
        {PrincipalForm->Button2, QRect(840, 608, 123, 25)},
    };
    for (const auto &row : rows)
        EXPECT_EQ(row.widget->geometry(), row.geometry);
    EXPECT_EQ(PrincipalForm->Button3->text(), QStringLiteral("Annuler"));
    EXPECT_EQ(PrincipalForm->Button2->text(), QStringLiteral("Valider"));

    // In order, the bars give the step interval in milliseconds, the number of steps and the
    // advance period in seconds.
    const struct { TExTrackBar *bar; int max, position, frequency, labels; } bars[] = {
        {PrincipalForm->ExTrackBar1, 50, 5, 1, 2},
        {PrincipalForm->ExTrackBar2, 100, 25, 5, 5},
        {PrincipalForm->ExTrackBar3, 120, 10, 5, 5},
    };
    for (const auto &b : bars) {
        // Zero can be chosen on each bar, which is why the handler behind Valider has to cope with
        // it.
        EXPECT_EQ(b.bar->minimum(), 0);
        EXPECT_EQ(b.bar->maximum(), b.max);
        EXPECT_EQ(b.bar->Frequency(), b.frequency);
        EXPECT_EQ(b.bar->LabelInterval(), b.labels);
    }
}

TEST(AdvancePeriod, SecondsBecomeMillisecondsOfAtLeastOneSecond)
{
    EXPECT_EQ(AdvancePeriodFromSeconds(10), 10000);
    EXPECT_EQ(AdvancePeriodFromSeconds(120), 120000);
    // The smallest value that passes through by plain multiplication; below it the lower limit
    // takes over.
    EXPECT_EQ(AdvancePeriodFromSeconds(1), 1000);
    // Without the limit, 0 would give a timer period of 0, which fires on every pass of the event
    // loop.
    EXPECT_EQ(AdvancePeriodFromSeconds(0), 1000);
}

} // namespace
