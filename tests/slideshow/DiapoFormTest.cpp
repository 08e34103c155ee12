// The slideshow window: showing a folder, the advance, navigation, copy,
// print and the context menu (its slides made ahead: DiapoFormAheadTest).
#include "DiapoFormFixture.h"

#include "slideshow/Diapositives.h"

#include "app/Pincipal.h"
#include "app/Startup.h"
#include "platform/controls/Application.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/FileCtrl.h"
#include "platform/graphics/ColourProfile.h"
#include "platform/graphics/DevicePixels.h"
#include "platform/graphics/DisplayProfile.h"
#include "platform/graphics/ImageDifference.h"
#include "platform/system/FileName.h"
#include "slideshow/ImageSlider.h"
#include "slideshow/Slide.h"
#include "slideshow/SsCentre.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>

#include <unistd.h>

namespace {

// The fixture has built the form but not shown it, so what is checked here is the state its
// construction leaves, before any folder is read.
TEST_F(DiapoFormTest, CreatedWithItsSettings)
{
    EXPECT_EQ(FForm->windowTitle(), QStringLiteral(" Diapositives"));
    EXPECT_TRUE(FForm->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(FForm->Color(), QApplication::palette().color(QPalette::Button));
    EXPECT_EQ(FForm->Image1->size(), QSize(1024, 768));
    EXPECT_TRUE(FForm->Image1->Center());
    EXPECT_TRUE(FForm->Image1->Proportional());
    EXPECT_EQ(FForm->Image1->Interval(), 5);
    EXPECT_EQ(FForm->Image1->Steps(), 30);
    EXPECT_EQ(FForm->Image1->TransformType(), mtWipeLeft);
    EXPECT_TRUE(FForm->ImageDUO->isHidden());
    EXPECT_TRUE(FForm->FileListBox1->isHidden());
    EXPECT_EQ(FForm->FileListBox1->Mask(), QStringLiteral("*.BMP;*.GIF;*.JPG;*.PCD;*.PCX;*.PNG;*.PSD;*.PSP;*.TGA;*.TIF"));
    EXPECT_EQ(FForm->FileListBox1->toolTip(), QStringLiteral("Cliquez sur le nom du fichier pour afficher l'image"));
    EXPECT_EQ(FForm->ssCentreControl1->Control(), FForm->Image1);
    EXPECT_EQ(FForm->Timer1->interval(), 5000);
    // Creating the window leaves the advance off, which is why the tests that need it start Timer1
    // themselves.
    EXPECT_FALSE(FForm->Timer1->isActive());
}

TEST_F(DiapoFormTest, MenuItemsCaptionsShortcutsAndIcons)
{
    struct Row { const char *caption; const char *shortcut; };
    // The rows are in the menu's order. A null caption stands for a separator and a null shortcut
    // for an item that has none; the blanks around the captions are part of the expected text.
    const Row rows[] = {
        {" Copier l' image", "Ctrl+C"}, {nullptr, nullptr},
        {" Premier", "F1"}, {" Précédent", "F2"}, {" Suivant", "F3"}, {" Dernier", "F4"}, {nullptr, nullptr},
        {" Reculer ", "F5"}, {" Avancer", "F6"}, {nullptr, nullptr},
        {" Débuter le diaporama                 ", "Ctrl+D"}, {" Reprendre le diaporama", "Ctrl+R"},
        {" Arrêter le diaporama", "Ctrl+A"}, {nullptr, nullptr},
        {" Imprimer l' image", nullptr}, {nullptr, nullptr},
        {" Quitter", "Alt+X"},
    };
    const QList<QAction *> actions = FForm->PopupMenu1->actions();
    // The loop below indexes rows by the action's position, so a menu of another length has to end
    // the test here rather than read past the table.
    ASSERT_EQ(actions.size(), qsizetype(std::size(rows)));
    for (qsizetype i = 0; i < actions.size(); ++i) {
        const Row &row = rows[i];
        QAction *a = actions[i];
        if (!row.caption) {
            EXPECT_TRUE(a->isSeparator()) << i;
            continue;
        }
        QString text = QString::fromUtf8(row.caption);
        // The shortcut is expected in the item's text too, after a tab: the item for F1 reads "
        // Premier", tab, "F1". The action's own key sequence is checked separately below.
        if (row.shortcut)
            text += QLatin1Char('\t') + QLatin1String(row.shortcut);
        EXPECT_EQ(a->text(), text) << i;
        EXPECT_EQ(a->shortcut(), row.shortcut ? QKeySequence(QLatin1String(row.shortcut)) : QKeySequence()) << i;
        EXPECT_FALSE(a->icon().pixmap(16, 16).isNull()) << i;
    }
}

TEST_F(DiapoFormTest, ShowingTakesTheScreenAndCentresThePicture)
{
    MakePictures(2);
    Show(FDir.path());
    EXPECT_EQ(FForm->geometry(), FPrincipal->screen()->geometry());
    const QSize client = FForm->size();
    // The offset goes negative when the window is smaller than the slide: in 800 x 600 it is
    // (-112, -84), so the slide's middle stays in view and its edges are cut off.
    EXPECT_EQ(FForm->Image1->pos(), QPoint((client.width() - 1024) / 2, (client.height() - 768) / 2));
    FForm->resize(1400, 1000);
    // (1400 - 1024) / 2 = 188 and (1000 - 768) / 2 = 116: resizing alone moves the slide, without
    // another showing.
    EXPECT_EQ(FForm->Image1->pos(), QPoint(188, 116));
}

TEST_F(DiapoFormTest, ShowingSelectsTheFirstPictureAndRereadsOnlyAnotherFolder)
{
    MakePictures(3);
    Show(FDir.path());
    EXPECT_EQ(Position(), 0);
    EXPECT_EQ(Shown(), 0);
    // The slide is composed at once; the transition starts from nothing.
    EXPECT_EQ(FForm->Image1->Picture().Width(), 1024);
    EXPECT_EQ(FForm->Image1->Picture().Height(), 768);
    // No event loop has run since the showing, so the transition's timer is on but has not made a
    // step yet.
    EXPECT_EQ(FForm->Image1->StepCounter(), 0);
    EXPECT_TRUE(FForm->Image1->TimerEnabled());

    // Moves off the first picture, so that position 0 after the next showing proves that the first
    // one is selected again even when the folder is not reread.
    FForm->Dernier1Click();
    FForm->hide();
    MakePictures(5); // two more files in the same folder
    Show(FDir.path());
    EXPECT_EQ(Position(), 0);
    // Still the three names read at the first showing: the folder text is unchanged, so the two
    // added files are not noticed.
    EXPECT_EQ(FForm->FileListBox1->Count(), 3);

    QTemporaryDir other;
    WritePicture(other.filePath(QStringLiteral("a.png")), 50, 5);
    FForm->hide();
    Show(other.path());
    EXPECT_EQ(FForm->FileListBox1->Count(), 1);
    // The width is read directly because Shown() takes 10 off it and would give 40 for this
    // picture, which MakePictures did not write.
    EXPECT_EQ(FForm->ImageDUO->Picture().Width(), 50);
    EXPECT_TRUE(FErrors.isEmpty());
}

TEST_F(DiapoFormTest, FolderThatCannotBeEnteredIsReported)
{
    MakePictures(1);
    Show(FDir.path());
    FForm->hide();
    // The folder does not exist. The failure arrives in FErrors through the hook set in SetUp, and
    // the picture of the earlier folder must not stay behind in either image.
    Show(FDir.filePath(QStringLiteral("gone")));
    EXPECT_EQ(FErrors.size(), 1);
    EXPECT_TRUE(FForm->Image1->Picture().Empty());
    EXPECT_TRUE(FForm->ImageDUO->Picture().Empty());
}

TEST_F(DiapoFormTest, FolderThatCouldNotBeEnteredIsTriedAgainAtTheNextShowing)
{
    MakePictures(1);
    Show(FDir.path());
    FForm->hide();
    const QString later = FDir.filePath(QStringLiteral("later"));
    Show(later);
    FForm->hide();
    // FErrors is not emptied between showings, so the counts in this test add up: one, then two,
    // then still two once the folder can be read.
    EXPECT_EQ(FErrors.size(), 1);

    // Still missing: reported again, not shown as an empty folder.
    Show(later);
    FForm->hide();
    EXPECT_EQ(FErrors.size(), 2);

    // Now there: read and shown.
    ASSERT_TRUE(QDir().mkdir(later));
    WritePicture(QDir(later).filePath(QStringLiteral("a.png")), 33, 8);
    // The folder text is the same for all three showings. A folder that failed must therefore not
    // count as the one already read, or this showing would skip it as an unchanged folder is
    // skipped.
    Show(later);
    EXPECT_EQ(FErrors.size(), 2);
    EXPECT_EQ(Position(), 0);
    EXPECT_EQ(FForm->ImageDUO->Picture().Width(), 33);
}

TEST_F(DiapoFormTest, BuildSlideComposesImage1sPicture)
{
    QImage wide(2000, 500, QImage::Format_RGB32);
    wide.fill(Qt::red);
    FForm->SetColor(Qt::black);
    // The picture is put straight into Image1 and composed without showing the window, so no
    // folder, list or prefetch takes part.
    FForm->Image1->Picture().SetGraphic(std::make_unique<TBitmap>(wide));
    FForm->BuildSlide();
    const QImage slide = SlidePixels();
    // The picture is wider than the slide but not taller, so it keeps its own size and loses its
    // sides. Its 500 rows are centred at (768 - 500) / 2 = 134 and fill rows 134 to 633, with red
    // reaching both edges; scaled to fit the width it would be 256 rows high.
    EXPECT_EQ(LogicalPixel(slide, 0, 133), QColor(0, 0, 0));
    EXPECT_EQ(LogicalPixel(slide, 0, 134), QColor(255, 0, 0));
    EXPECT_EQ(LogicalPixel(slide, 1023, 633), QColor(255, 0, 0));
    EXPECT_EQ(LogicalPixel(slide, 1023, 634), QColor(0, 0, 0));
}

TEST_F(DiapoFormTest, EmptyFolderTextKeepsTheListAndPosition)
{
    MakePictures(3);
    Show(FDir.path());
    FForm->Dernier1Click();
    FForm->hide();
    // An empty text neither rereads the folder nor selects the first picture, unlike a showing
    // with the same folder's text, which goes back to position 0.
    Show(QString());
    EXPECT_EQ(Position(), 2);
    EXPECT_EQ(Shown(), 2);
}

TEST_F(DiapoFormTest, NavigationTable)
{
    MakePictures(12);
    Show(FDir.path());
    using Handler = void (TDiapoForm::*)();
    struct Row { const char *name; Handler handler; int from; int to; };
    // Positions run from 0 to 11, and -1 means nothing selected. Reculer and Avancer move by 5,
    // and a move past an end selects nothing: 3 - 5 and 8 + 5 both give -1. From -1, Avancer gives
    // -1 + 5 = 4. On the first picture, Precedent and Reculer stay at 0 instead of leaving the
    // list.
    const Row rows[] = {
        {"Premier", &TDiapoForm::Premier1Click, 0, 0},
        {"Premier", &TDiapoForm::Premier1Click, 5, 0},
        {"Premier", &TDiapoForm::Premier1Click, 11, 0},
        {"Premier", &TDiapoForm::Premier1Click, -1, 0},
        {"Precedent", &TDiapoForm::Prcdent1Click, 0, 0},
        {"Precedent", &TDiapoForm::Prcdent1Click, 5, 4},
        {"Precedent", &TDiapoForm::Prcdent1Click, 11, 10},
        {"Precedent", &TDiapoForm::Prcdent1Click, -1, -1},
        {"Suivant", &TDiapoForm::Suivant1Click, 0, 1},
        {"Suivant", &TDiapoForm::Suivant1Click, 5, 6},
        {"Suivant", &TDiapoForm::Suivant1Click, 11, -1},
        {"Suivant", &TDiapoForm::Suivant1Click, -1, 0},
        {"Dernier", &TDiapoForm::Dernier1Click, 0, 11},
        {"Dernier", &TDiapoForm::Dernier1Click, 5, 11},
        {"Dernier", &TDiapoForm::Dernier1Click, 11, 11},
        {"Dernier", &TDiapoForm::Dernier1Click, -1, 11},
        {"Reculer", &TDiapoForm::Reculer1Click, 0, 0},
        {"Reculer", &TDiapoForm::Reculer1Click, 3, -1},
        {"Reculer", &TDiapoForm::Reculer1Click, 5, 0},
        {"Reculer", &TDiapoForm::Reculer1Click, 11, 6},
        {"Reculer", &TDiapoForm::Reculer1Click, -1, -1},
        {"Avancer", &TDiapoForm::Avancer1Click, 0, 5},
        {"Avancer", &TDiapoForm::Avancer1Click, 5, 10},
        {"Avancer", &TDiapoForm::Avancer1Click, 8, -1},
        {"Avancer", &TDiapoForm::Avancer1Click, 11, -1},
        {"Avancer", &TDiapoForm::Avancer1Click, -1, 4},
        {"Debuter", &TDiapoForm::MenuItem6Click, 5, 0},
        {"Debuter", &TDiapoForm::MenuItem6Click, -1, 0},
    };
    for (const Row &row : rows) {
        // The Debuter rows leave the timer running, and the check at the end of each round would
        // then blame the next row for it.
        FForm->Timer1->stop();
        Select(row.from);
        FForm->Image1->StartTransition();
        FForm->Image1->Picture().Clear(); // to see that a load happens
        (FForm.get()->*row.handler)();
        const std::string where = std::string(row.name) + " from " + std::to_string(row.from);
        // Position is the list's selection and Shown comes from the loaded picture's width, so
        // together they catch a list that moved without its picture, or the reverse.
        EXPECT_EQ(Position(), row.to) << where;
        EXPECT_EQ(Shown(), row.to) << where;
        // Every navigation loads, so the transition restarts.
        EXPECT_EQ(FForm->Image1->Picture().Empty(), row.to < 0) << where;
        // Of the handlers in the table, MenuItem6Click alone may start the advance; the others
        // must leave it stopped.
        EXPECT_EQ(FForm->Timer1->isActive(), row.handler == &TDiapoForm::MenuItem6Click) << where;
    }
    EXPECT_TRUE(FErrors.isEmpty()) << FErrors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(DiapoFormTest, ResumeAndStopNeitherMoveNorLoad)
{
    MakePictures(12);
    Show(FDir.path());
    for (int from : {0, 5, 11, -1}) {
        Select(from);
        // Compared by address and not by pixels, so that putting in a new but identical slide
        // counts as a load.
        const TGraphic *before = FForm->Image1->Picture().Graphic();
        FForm->Reprendrelediaporama1Click();
        EXPECT_TRUE(FForm->Timer1->isActive());
        const int remaining = FForm->Timer1->remainingTime();
        FForm->Reprendrelediaporama1Click(); // already on: the period runs on
        // Starting a running QTimer again would set it back to its full period, so the time left
        // may stay equal or shrink but not grow.
        EXPECT_LE(FForm->Timer1->remainingTime(), remaining);
        FForm->Arrterlediaporama1Click();
        EXPECT_FALSE(FForm->Timer1->isActive());
        EXPECT_EQ(Position(), from);
        EXPECT_EQ(FForm->Image1->Picture().Graphic(), before);
    }
}

TEST_F(DiapoFormTest, AdvanceStopsOnTheLastAndResumesThroughTheBackground)
{
    MakePictures(3);
    Show(FDir.path());
    FForm->Timer1->start();
    // The handler is called directly instead of waiting for the 5 second period, and since no
    // events are processed the timer cannot fire in between.
    FForm->Timer1Timer();
    EXPECT_EQ(Shown(), 1);
    EXPECT_TRUE(FForm->Timer1->isActive());
    FForm->Timer1Timer();
    EXPECT_EQ(Shown(), 2);
    // The advance stops on reaching the last picture, in the same step that shows it, not one
    // period later.
    EXPECT_FALSE(FForm->Timer1->isActive());

    // Resumed on the last picture: one period of background, then from the start.
    FForm->Reprendrelediaporama1Click();
    FForm->Timer1Timer();
    // Advancing from the last picture selects nothing and keeps the timer on, so the next step
    // goes from -1 to 0 and a new round begins.
    EXPECT_EQ(Position(), -1);
    EXPECT_EQ(Shown(), -1);
    EXPECT_TRUE(FForm->Image1->Picture().Empty());
    EXPECT_TRUE(FForm->Timer1->isActive());
    for (int expected : {0, 1, 2}) {
        FForm->Timer1Timer();
        EXPECT_EQ(Shown(), expected);
    }
    EXPECT_FALSE(FForm->Timer1->isActive());
}

TEST_F(DiapoFormTest, OnePictureFolderShowsTheBackgroundThenStops)
{
    MakePictures(1);
    Show(FDir.path());
    EXPECT_EQ(Shown(), 0);
    FForm->Timer1->start();
    FForm->Timer1Timer();
    EXPECT_EQ(Shown(), -1);
    // The stop belongs to arriving on the last picture, not to being on it. Position 0 is both
    // first and last here, so the first step goes to the background and the second comes back to 0
    // and stops.
    EXPECT_TRUE(FForm->Timer1->isActive());
    FForm->Timer1Timer();
    EXPECT_EQ(Shown(), 0);
    EXPECT_FALSE(FForm->Timer1->isActive());
}

TEST_F(DiapoFormTest, EmptyFolderShowsTheBackgroundAndTheFirstAdvanceStops)
{
    Show(FDir.path());
    EXPECT_EQ(Position(), -1);
    EXPECT_TRUE(FForm->Image1->Picture().Empty());
    FForm->Timer1->start();
    FForm->Timer1Timer();
    // With no file to go to, the step has to end the advance itself, or the timer would go on
    // firing over an empty list.
    EXPECT_FALSE(FForm->Timer1->isActive());
    EXPECT_TRUE(FErrors.isEmpty());
}

TEST_F(DiapoFormTest, AdvanceRunsOnItsTimer)
{
    MakePictures(3);
    Show(FDir.path());
    FForm->Timer1->setInterval(1);
    FForm->Timer1->start();
    // Here the event loop runs and the timer fires by itself. The wait ends when the advance
    // switches itself off on the last picture; 30000 ms is the limit for a slow machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !FForm->Timer1->isActive(); }, 30000));
    EXPECT_EQ(Shown(), 2);
}

TEST_F(DiapoFormTest, SlideKeepsTransparentPartsWhiteOnTheWindowColour)
{
    QImage picture(100, 60, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    // The painter is a temporary that ends with this statement, so the drawing is complete before
    // the image is saved. Columns 0 to 49 stay transparent and 50 to 99 become red.
    QPainter(&picture).fillRect(50, 0, 50, 60, Qt::red);
    ASSERT_TRUE(picture.save(Path(QStringLiteral("t.png"))));
    // Set before the showing, because the slide is composed with the window's colour while the
    // folder is being shown.
    FForm->SetColor(QColor(0, 0, 255));
    Show(FDir.path());
    const QImage slide = SlidePixels();
    // left is 462 and top is 354, so the picture covers columns 462 to 561 and rows 354 to 413.
    // The points below lie just inside and just outside those edges and on both sides of the
    // change from white to red at column 512.
    const int left = (1024 - 100) / 2, top = (768 - 60) / 2;
    EXPECT_EQ(LogicalPixel(slide, left - 1, top + 10), QColor(0, 0, 255));
    EXPECT_EQ(LogicalPixel(slide, left, top + 10), QColor(255, 255, 255));
    EXPECT_EQ(LogicalPixel(slide, left + 49, top + 10), QColor(255, 255, 255));
    EXPECT_EQ(LogicalPixel(slide, left + 50, top), QColor(255, 0, 0));
    EXPECT_EQ(LogicalPixel(slide, left + 99, top + 59), QColor(255, 0, 0));
    EXPECT_EQ(LogicalPixel(slide, left + 100, top + 10), QColor(0, 0, 255));
    EXPECT_EQ(LogicalPixel(slide, left + 10, top + 60), QColor(0, 0, 255));
    // ImageDUO keeps the picture as loaded, transparency and all.
    EXPECT_EQ(FForm->ImageDUO->Picture().Width(), 100);
    EXPECT_EQ(qAlpha(FForm->ImageDUO->Picture().Graphic()->Image().pixel(10, 10)), 0);
}

TEST_F(DiapoFormTest, NewSlideIsRevealedOverTheBareBackground)
{
    MakePictures(2);
    FForm->SetColor(QColor(0, 128, 0));
    Show(FDir.path());
    FForm->Image1->StartTransition(); // no step has run yet
    const QImage shot = FForm->grab().toImage();
    const QPoint centre = FForm->Image1->geometry().center();
    // The 10 x 8 picture is centred on the slide and covers this point, so the window's colour
    // here means that nothing of the new slide is drawn before the first step.
    EXPECT_EQ(LogicalPixel(shot, centre.x(), centre.y()), QColor(0, 128, 0));
}

TEST_F(DiapoFormTest, InvalidPictureIsAbsorbedOtherErrorsReachTheErrorBox)
{
    MakePictures(2);
    // The name sorts between p00.png and p01.png, which makes the broken file position 1 and
    // p01.png position 2.
    WriteBytes(Path(QStringLiteral("p01.bmp")), "not a bitmap");
    Show(FDir.path());
    FForm->Timer1->start();
    Guarded([this] { FForm->Timer1Timer(); }); // p01.bmp
    EXPECT_EQ(Position(), 1);
    EXPECT_TRUE(FForm->Image1->Picture().Empty());
    EXPECT_TRUE(FForm->ImageDUO->Picture().Empty());
    // Contents that cannot be decoded give an empty slide and no message, whereas the missing file
    // below does give one.
    EXPECT_TRUE(FErrors.isEmpty());

    // The last file vanished: the error box reports it, the window is on its
    // colour and the advance is not stopped although the position is the last.
    ASSERT_TRUE(QFile::remove(Path(QStringLiteral("p01.png"))));
    Guarded([this] { FForm->Timer1Timer(); });
    // The selection moves to the file before it is opened, so the position is 2 even though
    // nothing could be loaded.
    EXPECT_EQ(Position(), 2);
    ASSERT_EQ(FErrors.size(), 1);
    EXPECT_TRUE(FErrors[0].startsWith(QStringLiteral("Impossible d'ouvrir le fichier "))) << FErrors[0].toStdString();
    EXPECT_TRUE(FForm->Image1->Picture().Empty());
    EXPECT_TRUE(FForm->ImageDUO->Picture().Empty());
    EXPECT_TRUE(FForm->Timer1->isActive());
}

TEST_F(DiapoFormTest, PrintAsksOnlyWithAPictureAndStopsTheAdvance)
{
    int asked = 0;
    QString question;
    // The responder answers in place of the user. It refers to this test's local variables, and
    // TearDown takes it away before another test can call it.
    MessageDlgResponder = [&](QMessageBox &box) {
        ++asked;
        question = box.text();
        return mrNo;
    };
    Show(FDir.path()); // empty: nothing shown
    FForm->Timer1->start();
    FForm->Imprimerlimage1Click();
    EXPECT_EQ(asked, 0);
    // The print command stops the advance even when there is nothing to print and no question is
    // asked.
    EXPECT_FALSE(FForm->Timer1->isActive());

    FForm->hide();
    QTemporaryDir other;
    WritePicture(other.filePath(QStringLiteral("a.png")), 20, 20);
    // Another folder is used because a picture added to FDir would not be seen: the same folder is
    // not read twice in a row.
    Show(other.path());
    FForm->Timer1->start();
    FForm->Imprimerlimage1Click();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(question, QStringLiteral("Voulez-vous vraiment imprimer cette image ?            "));
    EXPECT_FALSE(FForm->Timer1->isActive());
}

TEST_F(DiapoFormTest, PrintOnYesHandsOverThePictureAsLoaded)
{
    // Wider than the 1024 pixel slide, so the sizes checked in the hook tell the loaded picture
    // from the composed slide.
    WritePicture(Path(QStringLiteral("a.png")), 1500, 40, Qt::cyan);
    Show(FDir.path());
    MessageDlgResponder = [](QMessageBox &) { return mrYes; };
    int printed = 0;
    FForm->PrintPictureHook = [&](const TPicture &picture) {
        ++printed;
        EXPECT_EQ(picture.Width(), 1500);
        EXPECT_EQ(picture.Height(), 40);
    };
    FForm->Imprimerlimage1Click();
    // The checks inside the hook say nothing if it is not called; the count proves that it ran,
    // and just once.
    EXPECT_EQ(printed, 1);
}

TEST_F(DiapoFormTest, CopyPutsThePictureAsLoadedOnTheClipboard)
{
    QImage picture(300, 900, QImage::Format_RGB32);
    for (int y = 0; y < 900; ++y)
        for (int x = 0; x < 300; ++x)
            picture.setPixel(x, y, qRgb(x % 256, y % 256, 40));
    ASSERT_TRUE(picture.save(Path(QStringLiteral("c.png"))));
    Show(FDir.path());
    QGuiApplication::clipboard()->clear();
    FForm->MenuItem3Click();
    // The clipboard owns this object and may drop it when its contents change, so data is used up
    // before the next clear.
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->formats().contains(QStringLiteral("image/png")));
    const QImage copied = QGuiApplication::clipboard()->image();
    // Both sides are brought to one pixel format, since the clipboard may return another format
    // than the one the picture was made in.
    EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32), picture);
    EXPECT_EQ(QImage::fromData(data->data(QStringLiteral("image/png")), "PNG").convertToFormat(QImage::Format_RGB32),
              picture);

    // On a screen with a colour profile, the clipboard still gets sRGB.
    SetDisplayProfile(GraphicsDetail::IccFromPrimaries({0.3127, 0.3290, 0.30, 0.60, 0.64, 0.33, 0.15, 0.06}, 2.2));
    ASSERT_TRUE(HasDisplayProfile());
    // Paints at once, so the window has already been drawn under the profile when the copy is
    // made.
    FForm->repaint();
    QGuiApplication::clipboard()->clear();
    FForm->MenuItem3Click();
    EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), picture);
    // The profile is not part of the fixture and TearDown does not reset it, so it would carry
    // over into the tests that follow.
    SetDisplayProfile(QByteArray());

    // Nothing shown: nothing copied.
    QGuiApplication::clipboard()->clear();
    // The clipboard was emptied first and selecting -1 empties ImageDUO, so a null image
    // afterwards shows that the copy command put nothing there.
    Select(-1);
    FForm->MenuItem3Click();
    EXPECT_TRUE(QGuiApplication::clipboard()->image().isNull());
}

TEST_F(DiapoFormTest, ContextMenuOpensOnlyOnThePicture)
{
    MakePictures(1);
    Show(FDir.path());
    FForm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(FForm.get()));
    // Larger than the slide, a margin around it, and placed so that the menu
    // opens at the top centre of the test screen, where it fits (the screen
    // is 800 x 600 device pixels, 400 x 300 logical ones at a ratio of 2).
    const QRect screen = FForm->screen()->availableGeometry();
    const QSize menuSize = FForm->PopupMenu1->sizeHint();
    const int top = screen.top() + 10;
    // A menu that does not fit would be moved by Qt to stay on the screen, and the position checks
    // below would then fail for a reason that has nothing to do with the window.
    ASSERT_LE(top + menuSize.height(), screen.bottom());
    ASSERT_LE(menuSize.width(), screen.width());
    // Puts the slide's point (512, 232) at the screen's horizontal centre, at height top: the
    // slide starts at (188, 116) in the window, so both offsets are taken off. On an 800 x 600
    // screen at the origin the window goes to (-301, -338).
    FForm->setGeometry(screen.center().x() - (188 + 512), top - (116 + 232), 1400, 1000);
    ASSERT_EQ(FForm->Image1->pos(), QPoint(188, 116));
    // Column 40 is left of the slide, which begins at 188, so this right click falls on the bare
    // margin.
    QTest::mouseClick(FForm->windowHandle(), Qt::RightButton, {}, QPoint(40, 360));
    QCoreApplication::processEvents();
    EXPECT_FALSE(FForm->PopupMenu1->isVisible());

    QTest::mouseClick(FForm->windowHandle(), Qt::RightButton, {}, FForm->Image1->geometry().topLeft() + QPoint(30, 700));
    QCoreApplication::processEvents();
    ASSERT_TRUE(FForm->PopupMenu1->isVisible());
    const QRect menu = FForm->PopupMenu1->geometry();
    // The menu does not open where the click was, at (30, 700) in the slide, but at a fixed place:
    // its top at the slide's row 232 and its middle on column 512.
    const QPoint at = FForm->Image1->mapToGlobal(QPoint(512, 232));
    EXPECT_EQ(menu.top(), at.y());
    // One pixel is allowed for the rounding when the menu's width is halved.
    EXPECT_LE(std::abs(menu.left() + menu.width() / 2 - at.x()), 1);
    FForm->PopupMenu1->hide();
}

TEST_F(DiapoFormTest, ShortcutsActAndEscapeCloses)
{
    MakePictures(4);
    Show(FDir.path());
    FForm->activateWindow();
    // Shortcuts act in the active window, so keys sent before the activation has arrived could be
    // lost.
    ASSERT_TRUE(QTest::qWaitForWindowActive(FForm.get()));
    QTest::keyClick(FForm.get(), Qt::Key_F3);
    EXPECT_EQ(Position(), 1);
    QTest::keyClick(FForm.get(), Qt::Key_F4);
    EXPECT_EQ(Position(), 3);
    QTest::keyClick(FForm.get(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(Position(), 0);
    EXPECT_TRUE(FForm->Timer1->isActive());
    QTest::keyClick(FForm.get(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(FForm->Timer1->isActive());
    // Escape is not among the menu's shortcuts, so closing by it is checked apart from them.
    QTest::keyClick(FForm.get(), Qt::Key_Escape);
    EXPECT_FALSE(FForm->isVisible());
}

TEST_F(DiapoFormTest, QuitClosesTheWindowAndItsAdvance)
{
    Show(FDir.path());
    FForm->Timer1->start();
    FForm->MenuItem12Click();
    EXPECT_FALSE(FForm->isVisible());
    EXPECT_FALSE(FForm->Timer1->isActive());
}

TEST_F(DiapoFormTest, NamesThatAreNotUtf8PlayLikeTheOthers)
{
    // p00.png and p01.png renamed to Latin-1 names; the second comes from
    // the prefetch.
    MakePictures(2);
    // Renamed before the showing, which is when the names are read. The new names keep their p00
    // and p01 beginnings, so the list order and the widths still match the positions.
    RenameToBytes(Path(QStringLiteral("p00.png")), "p00 \xE9t\xE9.png");
    const QString second = RenameToBytes(Path(QStringLiteral("p01.png")), "p01 \xFF.png");
    Show(FDir.path());
    EXPECT_EQ(Position(), 0);
    EXPECT_EQ(Shown(), 0);
    // The list of slides made ahead must hold the name in the same decoded form that RenameToBytes
    // returned; the hit counted below shows that the file could also be opened by it.
    EXPECT_TRUE(FForm->PrefetchPaths().contains(second));
    FForm->WaitForPrefetch();
    FForm->Timer1Timer();
    EXPECT_EQ(FForm->PrefetchHits(), 1);
    EXPECT_EQ(Shown(), 1);
    EXPECT_TRUE(FErrors.isEmpty());
}

// A folder named in Latin-1 plays like any other.
TEST_F(DiapoFormTest, AFolderWhoseNameIsNotUtf8Plays)
{
    // The folder gets a plain name first so that the pictures can be written by ordinary paths; it
    // is then renamed byte by byte with the C function.
    ASSERT_TRUE(QDir(FDir.path()).mkdir(QStringLiteral("tmp")));
    for (int i = 0; i < 2; ++i)
        WritePicture(Path(QStringLiteral("tmp/p%1.png").arg(i)), 10 + i, 8, Qt::red);
    // The byte FF does not occur in valid UTF-8. The space after it also ends the escape: a d
    // directly behind it would be read as one more hexadecimal digit.
    const QByteArray bytes = EncodeFileName(FDir.path()) + "/\xFF dossier";
    ASSERT_EQ(std::rename(EncodeFileName(Path(QStringLiteral("tmp"))).constData(), bytes.constData()), 0);
    // Cleans up when the test leaves its scope, also after a failed assertion. Previous is filled
    // in when the object is made, so it has to be declared before the showing, which may change
    // the current folder.
    struct Removal
    {
        QByteArray Folder;
        QString Previous = CurrentFolder();
        ~Removal()
        {
            // The order matters: first the folder is left, then its two files are deleted, because
            // rmdir removes nothing but an empty folder.
            SetCurrentFolder(Previous);
            for (const char *name : {"/p0.png", "/p1.png"})
                ::unlink((Folder + name).constData());
            ::rmdir(Folder.constData());
        }
    } removal{bytes};
    Show(DecodeFileName(bytes));
    EXPECT_EQ(Position(), 0);
    EXPECT_EQ(FForm->ImageDUO->Picture().Width(), 10);
    FForm->WaitForPrefetch();
    FForm->Timer1Timer();
    // Widths 10 and 11 were given to p0.png and p1.png, so 11 means that the advance opened the
    // second file through the undecodable folder name.
    EXPECT_EQ(FForm->ImageDUO->Picture().Width(), 11);
    EXPECT_TRUE(FErrors.isEmpty());
}

} // namespace

