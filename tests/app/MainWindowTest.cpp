// The main window: its components and toolbar, the start-up, the quit
// question, page switching and the dialog openers.
#include "MainWindowFixture.h"

#include "app/Pincipal.h"
#include "app/Startup.h"
#include "dialogs/Commandes.h"
#include "dialogs/Configuration.h"
#include "dialogs/HHComp.h"
#include "dialogs/Internet.h"
#include "dialogs/Propos.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/EStatusBar.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/FileCtrl.h"
#include "platform/controls/GPanel.h"
#include "printing/ImpressionImage.h"
#include "printing/ImpressionMosaic.h"
#include "slideshow/Diapositives.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Delivers a right-click menu request straight to the widget, at a point just inside its corner,
// with the screen position worked out to agree. sendEvent returns after the event has been handled
// and does not take ownership, so the event can live on the stack. A request the target ignores
// goes on to its parents, as a real one would.
void SendContextMenu(QWidget *target)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(3, 3), target->mapToGlobal(QPoint(3, 3)));
    QApplication::sendEvent(target, &event);
}

// ------------------------------------------------------------------ window

TEST_F(MainWindowTest, WindowHasItsFixedSizeFlagsAndPlace)
{
    EXPECT_TRUE(F->windowTitle().contains(QStringLiteral("VORTANE 1.1")));
    EXPECT_EQ(QApplication::applicationName(), QStringLiteral("VORTANE 1.1"));
    // Fatal, since the lines below read the size and position through this pointer.
    ASSERT_NE(F->centralWidget(), nullptr);
    EXPECT_EQ(F->centralWidget()->size(), QSize(1008, 706));
    // The fixed 706 pixels belong to the area under the menu bar, whose height depends on the
    // style and font and therefore is not written as a number.
    EXPECT_EQ(F->centralWidget()->y(), F->MainMenu1->height());
    EXPECT_EQ(F->minimumSize(), F->maximumSize()) << "the window must not be resizable";
    EXPECT_EQ(F->width(), 1008);

    // The window can be minimised and closed but not maximised, which goes with its equal minimum
    // and maximum sizes.
    const Qt::WindowFlags flags = F->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);

    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // Centred before the frame is known: off by no more than the frame.
    const QPoint off = F->frameGeometry().center() - screenCentre;
    // The slack allows for a frame whose size is not known when the window is placed; it is larger
    // vertically, where the title bar adds to one side only.
    EXPECT_LE(std::abs(off.x()), 16);
    EXPECT_LE(std::abs(off.y()), 32);
    EXPECT_EQ(F->palette().color(QPalette::Window), F->palette().color(QPalette::Button));
}

// Checks the state right after start-up, before a folder has been opened: nothing listed, no
// thumbnails, timer stopped.
TEST_F(MainWindowTest, ComponentsAreInPlace)
{
    struct Place { QWidget *widget; QRect geometry; };
    // Positions are relative to each widget's parent. The numbers fit the 1008 by 706 area: the
    // pages leave 8 pixels on either side (8 + 992 = 1000), and the status bar ends at 686 + 20 =
    // 706.
    const Place places[] = {
        {F->GPanel1, QRect(0, 0, 1008, 32)},
        {F->Notebook1, QRect(8, 38, 992, 645)},
        {F->EStatusBar1, QRect(0, 686, 1008, 20)},
    };
    for (const Place &p : places)
        EXPECT_EQ(p.widget->geometry(), p.geometry) << p.widget->objectName().toStdString();

    EXPECT_EQ(F->GPanel1->BevelInner, TPanelBevel::bvRaised);
    EXPECT_EQ(F->GPanel1->BevelOuter, TPanelBevel::bvLowered);
    EXPECT_TRUE(F->GPanel1->Horizontal);
    EXPECT_EQ(F->GPanel1->ResolvedStartColor(), QColor(Qt::white));
    EXPECT_EQ(F->GPanel1->ResolvedEndColor(), F->palette().color(QPalette::Button));

    // The page numbers matter to the handlers: 0 is the thumbnails and 1 the slideshow settings
    // that PagesSwitch expects. Fatal, because both pages are dereferenced next.
    ASSERT_EQ(F->Notebook1->count(), 2);
    EXPECT_EQ(F->Notebook1->widget(0)->objectName(), QStringLiteral("Vignettes"));
    EXPECT_EQ(F->Notebook1->widget(1)->objectName(), QStringLiteral("Diaporama"));
    EXPECT_EQ(F->Notebook1->currentIndex(), 0);

    EXPECT_EQ(F->ScrollBox1->parentWidget(), F->Notebook1->widget(0));
    // The scroll area fills its page exactly, with no margin from a layout.
    EXPECT_EQ(F->ScrollBox1->geometry(), F->Notebook1->widget(0)->rect());
    EXPECT_EQ(F->ScrollBox1->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(F->ScrollBox1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_TRUE(F->ScrollBox1->verticalScrollBar()->hasTracking());

    EXPECT_EQ(F->EStatusBar1->SimpleText(), QStringLiteral(" "));
    EXPECT_EQ(F->EStatusBar1->DateWidth(), 105);
    EXPECT_EQ(F->EStatusBar1->TimeWidth(), 100);
    EXPECT_EQ(F->EStatusBar1->DateSection()->x(), 0);
    // QRect's right() is the last pixel inside, x + width - 1, so 1007 means flush with the edge
    // of a bar 1008 wide.
    EXPECT_EQ(F->EStatusBar1->TimeSection()->geometry().right(), 1007);

    EXPECT_FALSE(F->EditREPERTOIRE->isVisible());
    EXPECT_TRUE(F->EditREPERTOIRE->isReadOnly());
    EXPECT_TRUE(F->EditREPERTOIRE->text().isEmpty());
    EXPECT_FALSE(F->FileListBox1->isVisible());
    EXPECT_EQ(F->FileListBox1->Mask(), QStringLiteral("*.BMP;*.GIF;*.JPG;*.PCD;*.PCX;*.PNG;*.PSD;*.PSP;*.TGA;*.TIF"));
    EXPECT_EQ(F->FileListBox1->Count(), 0);

    EXPECT_TRUE(F->PopupMenu1->actions().isEmpty());
    EXPECT_EQ(F->HHComp1->HelpFile, QStringLiteral("Vortane.chm"));
    EXPECT_TRUE(F->HHComp1->FullPath().endsWith(QStringLiteral("Vortane.chm")));
    EXPECT_FALSE(F->Timer1->isActive());

    ASSERT_NE(F->WorkPicture, nullptr);
    ASSERT_NE(F->WorkBitmap, nullptr);
    ASSERT_NE(F->ThumbnailPaths, nullptr);
    EXPECT_TRUE(F->Thumbnails.empty());
}

TEST_F(MainWindowTest, StartUpCreatesTheEightWindows)
{
    EXPECT_NE(PrincipalForm, nullptr);
    EXPECT_NE(DiapoForm, nullptr);
    EXPECT_NE(InternetForm, nullptr);
    EXPECT_NE(CommandForm, nullptr);
    EXPECT_NE(ConfigureForm, nullptr);
    EXPECT_NE(QuickReportImage, nullptr);
    EXPECT_NE(ProposForm, nullptr);
    EXPECT_NE(QuickReportMosaic, nullptr);
    // Created in this order, each owned by the main window.
    const QObjectList children = PrincipalForm->children();
    // The main window comes first and is not listed, being the parent whose children are searched.
    const QObject *order[] = {DiapoForm, InternetForm, CommandForm, ConfigureForm,
                              QuickReportImage, ProposForm, QuickReportMosaic};
    // indexOf gives -1 for an object that is not a child. Starting from -1 and asking for a
    // strictly greater index makes one comparison check both ownership and order.
    qsizetype previous = -1;
    for (const QObject *form : order) {
        // Other children may lie between the forms, so the positions have to rise but need not be
        // consecutive.
        const qsizetype at = children.indexOf(form);
        EXPECT_GT(at, previous) << form->metaObject()->className();
        previous = at;
    }
    // Qt would otherwise end the application when its last visible window closes; these tests
    // close the main window and show it again.
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
}

// ------------------------------------------------------------------ toolbar

TEST_F(MainWindowTest, ToolbarPicturesRunTheirHandlers)
{
    // Left and top are relative to the toolbar panel. The pictures stand 26 pixels apart, 22 plus
    // a gap of 4: 8, 34, 60 and so on. Image18 is 20 pixels high and starts at 5 instead of 4,
    // which keeps it on the same middle line.
    struct Row { TImage *image; const char *name; int left; int top; int size; const char *handler; };
    const Row rows[] = {
        {F->Image17, "Image17", 8, 4, 22, "Image17Click"},
        {F->Image3, "Image3", 34, 4, 22, "Image3Click"},
        {F->Image14, "Image14", 60, 4, 22, "Image14Click"},
        {F->Image2, "Image2", 86, 4, 22, "Imprimerlesvignettes1Click"},
        {F->Premier, "Premier", 112, 4, 22, "Annulerleseffets1Click"},
        {F->Dernier, "Dernier", 138, 4, 22, "Rinitialiserlacouleur1Click"},
        {F->Image4, "Image4", 164, 4, 22, "Image4Click"},
        {F->Precedent, "Precedent", 190, 4, 22, "PrecedentClick"},
        {F->Suivant, "Suivant", 216, 4, 22, "SuivantClick"},
        {F->Image18, "Image18", 242, 5, 20, "Image18Click"},
        {F->Image8, "Image8", 268, 4, 22, "Quitter1Click"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.image, nullptr);
        EXPECT_EQ(row.image->objectName(), QString::fromLatin1(row.name));
        EXPECT_EQ(row.image->parentWidget(), F->GPanel1);
        EXPECT_EQ(row.image->geometry(), QRect(row.left, row.top, row.size, row.size));
        EXPECT_EQ(row.image->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_TRUE(row.image->Transparent);
        EXPECT_TRUE(row.image->toolTip().isEmpty());
        // Fatal, because the next line asks the graphic itself whether it is empty.
        ASSERT_NE(row.image->Picture().Graphic(), nullptr);
        EXPECT_FALSE(row.image->Picture().Graphic()->Empty());
        Trace.clear();
        QTest::mouseClick(row.image, Qt::LeftButton);
        // Several pictures share a handler with a menu item, such as Image8 with Quitter1Click, so
        // the name expected is the handler's and not always the picture's.
        EXPECT_EQ(Trace, std::vector<std::string>{row.handler});
    }
}

// ------------------------------------------------------------------ quit question

TEST_F(MainWindowTest, QuitQuestionIsTheConfirmationDialog)
{
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString defaultButton, escapeButton;
    QWidget *owner = nullptr;
    // Takes the place of the fixture's responder and copies what is needed while the box exists;
    // the checks follow once the handler has returned. Answering no keeps the window open for the
    // tests that come after.
    MessageDlgResponder = [&](QMessageBox &box) {
        text = box.text();
        title = box.windowTitle();
        icon = box.icon();
        for (QAbstractButton *b : box.buttons())
            buttons << b->text();
        // Either button may be missing. An empty text then fails the comparison below instead of
        // crashing the test.
        defaultButton = box.defaultButton() ? box.defaultButton()->text() : QString();
        escapeButton = box.escapeButton() ? box.escapeButton()->text() : QString();
        owner = box.parentWidget();
        return mrNo;
    };
    // Called directly, the handler does its work even though the trace is set; the trace holds
    // back handlers started from a menu, a key or the toolbar.
    F->Quitter1Click();
    EXPECT_EQ(text, QStringLiteral("Voulez-vous vraiment quitter le programme ?          "));
    EXPECT_EQ(title, QStringLiteral("Confirmation"));
    EXPECT_EQ(icon, QMessageBox::Question);
    // Sorted so that the order in which the box lists its buttons does not matter.
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("&Non"), QStringLiteral("&Oui")}));
    EXPECT_EQ(defaultButton, QStringLiteral("&Oui"));
    EXPECT_EQ(escapeButton, QStringLiteral("&Non"));
    EXPECT_EQ(owner, F);
}

TEST_F(MainWindowTest, QuitQuestionClosesOnlyOnYes)
{
    struct Row { const char *answer; bool closes; };
    // The first two answers are given outright and test what the handler does with them. The other
    // two go through the real dialog and test its keys: Escape must choose Non, and Return the
    // default, Oui.
    const Row rows[] = {{"yes", true}, {"no", false}, {"escape", false}, {"enter", true}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.answer);
        // A row answered yes has closed the window, and the next one must start with it visible or
        // its last check would mean nothing.
        if (!F->isVisible()) {
            F->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(F));
        }
        // Kept as a std::string so that the comparisons in the responder are by text, not by
        // address.
        const std::string answer = row.answer;
        MessageDlgResponder = [&](QMessageBox &box) {
            if (answer == "yes")
                return mrYes;
            if (answer == "no")
                return mrNo;
            // Press the key in the shown dialog and report the button it chose.
            box.show();
            // The key goes to a box that is merely shown, not run in a modal loop, so the test
            // carries straight on and can ask which button was chosen.
            QTest::keyClick(&box, answer == "escape" ? Qt::Key_Escape : Qt::Key_Return);
            QAbstractButton *clicked = box.clickedButton();
            // No button clicked counts as no, so a key that had no effect would fail the Return
            // row.
            return clicked && clicked->text() == QStringLiteral("&Oui") ? mrYes : mrNo;
        };
        // A new spy for each row, so the count is for this question alone.
        QSignalSpy closed(F, &TPrincipalForm::Closed);
        F->Quitter1Click();
        EXPECT_EQ(closed.count(), row.closes ? 1 : 0);
        EXPECT_EQ(F->isVisible(), !row.closes);
    }
    // The last row closes the window, so it is brought back for the tests that share it.
    F->show();
}

TEST_F(MainWindowTest, QuitQuestionComesFromMenuKeyGlobeAndThumbnailArea)
{
    // With the trace gone the handlers run for real and reach the fixture's responder, which
    // counts the questions and answers no.
    F->HandlerTrace = nullptr;
    // A content of 100 by 100 with a 50 by 50 child stands in for thumbnails, giving a right-click
    // both a child widget and the area around it to land on. The scroll area takes ownership of
    // the content, and the content owns the child.
    auto *probe = new QWidget;
    probe->setFixedSize(100, 100);
    F->ScrollBox1->setWidget(probe);
    auto *thumbnail = new QWidget(probe);
    thumbnail->setGeometry(0, 0, 50, 50);
    QApplication::processEvents();

    // Each way must lead to exactly one question. Two would mean that an event was handled both by
    // the widget it reached and by a parent.
    struct Row { const char *way; std::function<void()> act; };
    const Row rows[] = {
        {"menu", [&] { F->Quitter1->trigger(); }},
        {"Alt+X", [&] { QTest::keyClick(F, Qt::Key_X, Qt::AltModifier); }},
        {"globe", [&] { QTest::mouseClick(F->Image8, Qt::LeftButton); }},
        {"right-click between thumbnails", [&] { SendContextMenu(F->ScrollBox1->viewport()); }},
        {"right-click on a thumbnail", [&] { SendContextMenu(thumbnail); }},
        {"right-click on the scroll bar", [&] { SendContextMenu(F->ScrollBox1->verticalScrollBar()); }},
        {"popup menu about to show", [&] { emit F->PopupMenu1->aboutToShow(); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.way);
        // Set back for each row, so that the check below counts the questions of this way alone.
        Questions = 0;
        row.act();
        // The thumbnail area's menu runs its handler as a menu command does,
        // once the events that opened it are handled.
        QCoreApplication::processEvents();
        EXPECT_EQ(Questions, 1);
        EXPECT_TRUE(F->isVisible());
    }
    // Outside the thumbnail area a right-click asks nothing.
    Questions = 0;
    SendContextMenu(F->EStatusBar1);
    EXPECT_EQ(Questions, 0);
}

// Closing the window directly emits Closed without a question; the question belongs to the
// Quitter1Click handler.
TEST_F(MainWindowTest, CloseBoxQuitsWithoutAsking)
{
    QSignalSpy closed(F, &TPrincipalForm::Closed);
    F->close();
    EXPECT_EQ(Questions, 0);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(F->isVisible());
    // close() hides the window but leaves the object alive, so it can simply be shown again.
    F->show();
}

// ------------------------------------------------------------------ pages and dialogs

TEST_F(MainWindowTest, PagesSwitch)
{
    struct Row { std::function<void()> handler; int page; };
    // The rows alternate between the pages, starting from page 0 where SetUp puts the window, so
    // each handler has to change the page and one that does nothing fails.
    const Row rows[] = {
        {[&] { F->Image4Click(); }, 1}, {[&] { F->Image14Click(); }, 0},
        {[&] { F->Programmer1Click(); }, 1}, {[&] { F->Image14Click(); }, 0},
    };
    // These direct calls take effect although the trace is still set; the clicks further down need
    // it removed first.
    for (const Row &row : rows) {
        row.handler();
        EXPECT_EQ(F->Notebook1->currentIndex(), row.page);
    }
    // And through the toolbar and the menu, handlers running for real.
    F->HandlerTrace = nullptr;
    QTest::mouseClick(F->Image4, Qt::LeftButton);
    EXPECT_EQ(F->Notebook1->currentIndex(), 1);
    QTest::mouseClick(F->Image14, Qt::LeftButton);
    EXPECT_EQ(F->Notebook1->currentIndex(), 0);
    F->Programmer1->trigger();
    EXPECT_EQ(F->Notebook1->currentIndex(), 1);
}

TEST_F(MainWindowTest, DialogsOpenCentredOnTheMainWindow)
{
    struct Row { std::function<void()> handler; QDialog *dialog; };
    const Row rows[] = {
        {[&] { F->Apropos1Click(); }, ProposForm},
        {[&] { F->Windows1Click(); }, ConfigureForm},
        {[&] { F->Internet1Click(); }, InternetForm},
        {[&] { F->Commandes1Click(); }, CommandForm},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.dialog->metaObject()->className());
        QDialog *shown = nullptr;
        QPoint centre;
        // Nothing here closes the dialogs, so the test relies on the hook being called in place of
        // the modal loop. It is set anew for each row, together with a cleared pointer, so a
        // dialog from an earlier row cannot pass for this one.
        F->ShowModalHook = [&](QDialog &dialog) {
            shown = &dialog;
            // Read inside the hook, at the moment the dialog would appear, when it must already
            // have been placed.
            centre = dialog.geometry().center();
        };
        row.handler();
        EXPECT_EQ(shown, row.dialog);
        // Two pixels in all, across and down together, allow for rounding when odd and even sizes
        // are centred on each other.
        EXPECT_LE((centre - F->geometry().center()).manhattanLength(), 2);
    }
}

// The counterpart of the test above: SetUp has cleared the hook, so the dialog really opens and
// runs its own event loop.
TEST_F(MainWindowTest, DialogIsShownModally)
{
    bool modal = false;
    // The timer fires once events are processed, which first happens inside the dialog's loop. It
    // must be set before the handler is called, because that call does not return until the dialog
    // is closed.
    QTimer::singleShot(0, [&] {
        modal = ProposForm->isVisible() && ProposForm->isModal();
        // Ends the modal loop; without it the handler below would wait for a user.
        ProposForm->reject();
    });
    F->Apropos1Click();
    // Stays false if the timer never ran while the dialog was open, so a dialog that was not modal
    // fails here too.
    EXPECT_TRUE(modal);
    EXPECT_FALSE(ProposForm->isVisible());
}

} // namespace
