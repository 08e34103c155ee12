// The main window: its components, menus and toolbar, the menu shortcut
// matching, the quit question, page switching, the dialog openers and the
// application-wide mouse-wheel hook.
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
#include "platform/controls/LazyIcon.h"
#include "platform/controls/Menus.h"
#include "platform/controls/XPMenu.h"
#include "printing/ImpressionImage.h"
#include "printing/ImpressionMosaic.h"
#include "slideshow/Diapositives.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A widget that counts the wheel events it is given.
class WheelProbe : public QWidget
{
public:
    using QWidget::QWidget;
    int Wheels = 0;

protected:
    void wheelEvent(QWheelEvent *event) override
    {
        ++Wheels;
        event->accept();
    }
};

void SendWheel(QWidget *target, int delta)
{
    const QPointF pos(5, 5);
    QWheelEvent event(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

void SendContextMenu(QWidget *target)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(3, 3), target->mapToGlobal(QPoint(3, 3)));
    QApplication::sendEvent(target, &event);
}

class MainWindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        InitApplication();
        CreateForms();
        PrincipalForm->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(PrincipalForm));
    }

    static void TearDownTestSuite()
    {
        DestroyForms();
    }

    void SetUp() override
    {
        F = PrincipalForm;
        if (!F->isVisible()) {
            F->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(F));
        }
        F->Notebook1->setCurrentIndex(0);
        Trace.clear();
        F->HandlerTrace = [this](const char *name) {
            Trace.push_back(name);
            return false;
        };
        F->ShowModalHook = nullptr;
        MessageDlgResponder = [this](QMessageBox &) {
            ++Questions;
            return mrNo;
        };
        Questions = 0;
    }

    void TearDown() override
    {
        F->HandlerTrace = nullptr;
        F->ShowModalHook = nullptr;
        MessageDlgResponder = nullptr;
    }

    // Gives the thumbnail area a tall content so that it can scroll.
    QScrollBar *ScrollableArea()
    {
        auto *content = new QWidget;
        content->setFixedSize(960, 161 * 20);
        F->ScrollBox1->setWidget(content);
        QApplication::processEvents();
        return F->ScrollBox1->verticalScrollBar();
    }

    TPrincipalForm *F = nullptr;
    std::vector<std::string> Trace;
    int Questions = 0;
};

// ------------------------------------------------------------------ window

TEST_F(MainWindowTest, WindowHasItsFixedSizeFlagsAndPlace)
{
    EXPECT_TRUE(F->windowTitle().contains(QStringLiteral("VORTANE 1.1")));
    EXPECT_EQ(QApplication::applicationName(), QStringLiteral("VORTANE 1.1"));
    ASSERT_NE(F->centralWidget(), nullptr);
    EXPECT_EQ(F->centralWidget()->size(), QSize(1008, 706));
    EXPECT_EQ(F->centralWidget()->y(), F->MainMenu1->height());
    EXPECT_EQ(F->minimumSize(), F->maximumSize()) << "the window must not be resizable";
    EXPECT_EQ(F->width(), 1008);

    const Qt::WindowFlags flags = F->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);

    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // Centred before the frame is known: off by no more than the frame.
    const QPoint off = F->frameGeometry().center() - screenCentre;
    EXPECT_LE(std::abs(off.x()), 16);
    EXPECT_LE(std::abs(off.y()), 32);
    EXPECT_EQ(F->palette().color(QPalette::Window), F->palette().color(QPalette::Button));
}

TEST_F(MainWindowTest, ComponentsAreInPlace)
{
    struct Place { QWidget *widget; QRect geometry; };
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

    ASSERT_EQ(F->Notebook1->count(), 2);
    EXPECT_EQ(F->Notebook1->widget(0)->objectName(), QStringLiteral("Vignettes"));
    EXPECT_EQ(F->Notebook1->widget(1)->objectName(), QStringLiteral("Diaporama"));
    EXPECT_EQ(F->Notebook1->currentIndex(), 0);

    EXPECT_EQ(F->ScrollBox1->parentWidget(), F->Notebook1->widget(0));
    EXPECT_EQ(F->ScrollBox1->geometry(), F->Notebook1->widget(0)->rect());
    EXPECT_EQ(F->ScrollBox1->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(F->ScrollBox1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_TRUE(F->ScrollBox1->verticalScrollBar()->hasTracking());

    EXPECT_EQ(F->EStatusBar1->SimpleText(), QStringLiteral(" "));
    EXPECT_EQ(F->EStatusBar1->DateWidth(), 105);
    EXPECT_EQ(F->EStatusBar1->TimeWidth(), 100);
    EXPECT_EQ(F->EStatusBar1->DateSection()->x(), 0);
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
    const QObject *order[] = {DiapoForm, InternetForm, CommandForm, ConfigureForm,
                              QuickReportImage, ProposForm, QuickReportMosaic};
    qsizetype previous = -1;
    for (const QObject *form : order) {
        const qsizetype at = children.indexOf(form);
        EXPECT_GT(at, previous) << form->metaObject()->className();
        previous = at;
    }
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
}

// ------------------------------------------------------------------ toolbar

TEST_F(MainWindowTest, ToolbarPicturesRunTheirHandlers)
{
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
        ASSERT_NE(row.image->Picture().Graphic(), nullptr);
        EXPECT_FALSE(row.image->Picture().Graphic()->Empty());
        Trace.clear();
        QTest::mouseClick(row.image, Qt::LeftButton);
        EXPECT_EQ(Trace, std::vector<std::string>{row.handler});
    }
}

// ------------------------------------------------------------------ menus

// Each menu's items in order, by the handler each one runs, and where a
// separator follows; the captions and shortcuts are the menu tables' own
// (Pincipal.cpp).
struct MenuItemRow
{
    const char *handler;
    bool separatorAfter;
};

const std::vector<std::vector<MenuItemRow>> &ExpectedMenus()
{
    static const std::vector<std::vector<MenuItemRow>> menus = {
        {
            {"Image17Click", false},
            {"Image3Click", true},
            {"Slectionnerlimprimante1Click", false},
            {"Configurerlimpression1Click", true},
            {"Aperuavantimpression2Click", false},
            {"Imprimerlesvignettes1Click", true},
            {"Quitter1Click", false},
        },
        {
            {"Effetwipeup1Click", false},
            {"Effetwipeupright1Click", false},
            {"Effetwipeupleft1Click", false},
            {"Effetwiperight1Click", false},
            {"Effetwipeleft1Click", false},
            {"Effetwipedown1Click", false},
            {"Effetwipedownright1Click", false},
            {"Effetwipedownleft1Click", true},
            {"Effetturndown1Click", false},
            {"Effetturnright1Click", false},
            {"Effetturnleft1Click", false},
            {"Effetturnup1Click", true},
            {"Annulerleseffets1Click", false},
        },
        {
            {"Fondblanc1Click", false},
            {"Fondjaune1Click", false},
            {"Fondorange1Click", false},
            {"Fondrouge2Click", false},
            {"Fondmarron1Click", false},
            {"Fondrouge1Click", false},
            {"Fondviolet1Click", false},
            {"Fondcyan1Click", false},
            {"Fondbleu1Click", false},
            {"Fondbleufonc1Click", false},
            {"Fondolive1Click", false},
            {"Fondvert1Click", false},
            {"Fondvertfoncc1Click", false},
            {"Fondgris1Click", false},
            {"Fondgrisfonc1Click", false},
            {"Fondnoir1Click", true},
            {"Rinitialiserlacouleur1Click", false},
        },
        {
            {"N1minute1Click", false},
            {"N2minutes1Click", false},
            {"N3minutes1Click", false},
            {"N4minutes1Click", true},
            {"N5minutes1Click", false},
            {"N6minutes1Click", false},
            {"N7minutes1Click", false},
            {"N8minutes1Click", false},
            {"N9minutes1Click", true},
            {"Programmer1Click", false},
        },
        {
            {"Index1Click", false},
            {"Commandes1Click", false},
            {"Windows1Click", false},
            {"Internet1Click", true},
            {"Apropos1Click", false},
        },
    };
    return menus;
}

TEST_F(MainWindowTest, MenusShowTheirCaptionsShortcutsAndPictures)
{
    const QList<QAction *> titles = F->MainMenu1->actions();
    const auto &expected = ExpectedMenus();
    ASSERT_EQ(titles.size(), qsizetype(expected.size()));
    for (size_t m = 0; m < expected.size(); ++m) {
        SCOPED_TRACE(titles[m]->text().toStdString());
        QMenu *menu = titles[m]->menu();
        ASSERT_NE(menu, nullptr);
        QList<QAction *> items = menu->actions();
        // Walk the menu: each expected item, then a separator where stated.
        qsizetype i = 0;
        for (const MenuItemRow &row : expected[m]) {
            SCOPED_TRACE(row.handler);
            ASSERT_LT(i, items.size());
            QAction *item = items[i++];
            ASSERT_FALSE(item->isSeparator());
            // The caption, then the shortcut's text after a tab when it has one.
            const QString caption = MenuCaption(item), shortcut = MenuShortCutText(item);
            EXPECT_FALSE(caption.isEmpty());
            EXPECT_EQ(item->text(), shortcut.isEmpty() ? caption : caption + QLatin1Char('\t') + shortcut);
            // No toolkit shortcut: it would drop both of two equal ones.
            EXPECT_TRUE(item->shortcut().isEmpty());
            EXPECT_FALSE(item->icon().isNull());
            EXPECT_FALSE(item->icon().pixmap(16, 16).isNull());
            Trace.clear();
            item->trigger();
            EXPECT_EQ(Trace, std::vector<std::string>{row.handler});
            if (row.separatorAfter) {
                ASSERT_LT(i, items.size());
                EXPECT_TRUE(items[i++]->isSeparator());
            }
        }
        EXPECT_EQ(i, items.size()) << "unexpected items at the end";
    }
}

TEST_F(MainWindowTest, AWindowMakesNoIconBeforeAMenuDrawsIt)
{
    // Shown with its menus closed, a main window has read none of its menu
    // icons nor the style's; opening a menu draws them.
    const int before = LazyIconsMade();
    auto form = std::make_unique<TPrincipalForm>();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QApplication::processEvents();
    EXPECT_EQ(LazyIconsMade(), before);
    form->Fichier1->grab();
    EXPECT_GE(LazyIconsMade(), before + 7);
    // The window's icon comes once it is on the screen.
    EXPECT_FALSE(F->windowIcon().isNull());
}

TEST_F(MainWindowTest, MenusHaveTheFlatLook)
{
    for (QMenu *menu : {F->Fichier1, F->Transition1, F->Couleurs1, F->Diaporama1, F->Aide1, F->PopupMenu1}) {
        EXPECT_EQ(menu->style(), static_cast<QStyle *>(F->XPMenu1));
        EXPECT_EQ(menu->font().pointSize(), 8);
    }
    EXPECT_NE(F->MainMenu1->style(), static_cast<QStyle *>(F->XPMenu1));
}

// ------------------------------------------------------------------ shortcuts

TEST_F(MainWindowTest, ShortcutsRunTheFirstMatchingItemInMenuOrder)
{
    // Every shortcut of the menu tables, plus keys that no item has.
    struct Row { QKeyCombination key; const char *handler; };
    std::vector<Row> rows = {
        {Qt::CTRL | Qt::Key_O, "Image17Click"}, {Qt::CTRL | Qt::Key_F, "Image3Click"},
        {Qt::ALT | Qt::Key_X, "Quitter1Click"},
        {Qt::Key_F1, "Effetwipeup1Click"}, {Qt::Key_F2, "Effetwipeupright1Click"},
        {Qt::Key_F3, "Effetwipeupleft1Click"}, {Qt::Key_F4, "Effetwiperight1Click"},
        {Qt::Key_F5, "Effetwipeleft1Click"}, {Qt::Key_F6, "Effetwipedown1Click"},
        {Qt::Key_F7, "Effetwipedownright1Click"}, {Qt::Key_F8, "Effetwipedownleft1Click"},
        {Qt::Key_F9, "Effetturndown1Click"}, {Qt::Key_F10, "Effetturnright1Click"},
        {Qt::Key_F11, "Effetturnleft1Click"}, {Qt::Key_F12, "Effetturnup1Click"},
        // Shift+A belongs to " Fond blanc" and " Internet": the first wins.
        {Qt::SHIFT | Qt::Key_A, "Fondblanc1Click"}, {Qt::SHIFT | Qt::Key_B, "Fondjaune1Click"},
        {Qt::SHIFT | Qt::Key_C, "Fondorange1Click"}, {Qt::SHIFT | Qt::Key_D, "Fondrouge2Click"},
        {Qt::SHIFT | Qt::Key_E, "Fondmarron1Click"}, {Qt::SHIFT | Qt::Key_F, "Fondrouge1Click"},
        {Qt::SHIFT | Qt::Key_G, "Fondviolet1Click"}, {Qt::SHIFT | Qt::Key_H, "Fondcyan1Click"},
        {Qt::SHIFT | Qt::Key_I, "Fondbleu1Click"}, {Qt::SHIFT | Qt::Key_J, "Fondbleufonc1Click"},
        {Qt::SHIFT | Qt::Key_K, "Fondolive1Click"}, {Qt::SHIFT | Qt::Key_L, "Fondvert1Click"},
        {Qt::SHIFT | Qt::Key_M, "Fondvertfoncc1Click"}, {Qt::SHIFT | Qt::Key_N, "Fondgris1Click"},
        {Qt::SHIFT | Qt::Key_O, "Fondgrisfonc1Click"}, {Qt::SHIFT | Qt::Key_P, "Fondnoir1Click"},
        {Qt::ALT | Qt::Key_F1, "N1minute1Click"}, {Qt::ALT | Qt::Key_F2, "N2minutes1Click"},
        {Qt::ALT | Qt::Key_F3, "N3minutes1Click"}, {Qt::ALT | Qt::Key_F4, "N4minutes1Click"},
        {Qt::ALT | Qt::Key_F5, "N5minutes1Click"}, {Qt::ALT | Qt::Key_F6, "N6minutes1Click"},
        {Qt::ALT | Qt::Key_F7, "N7minutes1Click"}, {Qt::ALT | Qt::Key_F8, "N8minutes1Click"},
        {Qt::ALT | Qt::Key_F9, "N9minutes1Click"},
        {Qt::Key_A, nullptr}, {Qt::CTRL | Qt::Key_A, nullptr}, {Qt::SHIFT | Qt::Key_Q, nullptr},
        {Qt::SHIFT | Qt::Key_F1, nullptr}, {Qt::ALT | Qt::Key_F10, nullptr}, {Qt::CTRL | Qt::Key_X, nullptr},
    };
    QSignalSpy closed(F, &TPrincipalForm::Closed);
    // Keys reach the window itself and its controls alike.
    for (QWidget *target : {static_cast<QWidget *>(F), static_cast<QWidget *>(F->ScrollBox1->viewport())}) {
        for (const Row &row : rows) {
            SCOPED_TRACE(ShortCutToText(row.key).toStdString() + " to " + target->metaObject()->className());
            Trace.clear();
            QTest::keyClick(target, row.key.key(), row.key.keyboardModifiers());
            if (row.handler)
                EXPECT_EQ(Trace, std::vector<std::string>{row.handler});
            else
                EXPECT_TRUE(Trace.empty());
            // F10 leaves the menu bar alone, Alt+F4 leaves the window open.
            EXPECT_EQ(F->MainMenu1->activeAction(), nullptr);
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
            EXPECT_TRUE(F->isVisible());
        }
    }
    EXPECT_EQ(closed.count(), 0);
}

TEST_F(MainWindowTest, ShortcutsRunTheRealHandlerOnce)
{
    // With the trace letting the handler run: Alt+X asks the question once.
    F->HandlerTrace = nullptr;
    QTest::keyClick(F, Qt::Key_X, Qt::AltModifier);
    EXPECT_EQ(Questions, 1);
    EXPECT_TRUE(F->isVisible());
}

TEST_F(MainWindowTest, ShortcutsDoNotReachOtherWindows)
{
    DiapoForm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(DiapoForm));
    QTest::keyClick(DiapoForm, Qt::Key_F1);
    QTest::keyClick(DiapoForm, Qt::Key_A, Qt::ShiftModifier);
    DiapoForm->hide();
    EXPECT_TRUE(Trace.empty());
}

// ------------------------------------------------------------------ quit question

TEST_F(MainWindowTest, QuitQuestionIsTheConfirmationDialog)
{
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString defaultButton, escapeButton;
    QWidget *owner = nullptr;
    MessageDlgResponder = [&](QMessageBox &box) {
        text = box.text();
        title = box.windowTitle();
        icon = box.icon();
        for (QAbstractButton *b : box.buttons())
            buttons << b->text();
        defaultButton = box.defaultButton() ? box.defaultButton()->text() : QString();
        escapeButton = box.escapeButton() ? box.escapeButton()->text() : QString();
        owner = box.parentWidget();
        return mrNo;
    };
    F->Quitter1Click();
    EXPECT_EQ(text, QStringLiteral("Voulez-vous vraiment quitter le programme ?          "));
    EXPECT_EQ(title, QStringLiteral("Confirmation"));
    EXPECT_EQ(icon, QMessageBox::Question);
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("&Non"), QStringLiteral("&Oui")}));
    EXPECT_EQ(defaultButton, QStringLiteral("&Oui"));
    EXPECT_EQ(escapeButton, QStringLiteral("&Non"));
    EXPECT_EQ(owner, F);
}

TEST_F(MainWindowTest, QuitQuestionClosesOnlyOnYes)
{
    struct Row { const char *answer; bool closes; };
    const Row rows[] = {{"yes", true}, {"no", false}, {"escape", false}, {"enter", true}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.answer);
        if (!F->isVisible()) {
            F->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(F));
        }
        const std::string answer = row.answer;
        MessageDlgResponder = [&](QMessageBox &box) {
            if (answer == "yes")
                return mrYes;
            if (answer == "no")
                return mrNo;
            // Press the key in the shown dialog and report the button it chose.
            box.show();
            QTest::keyClick(&box, answer == "escape" ? Qt::Key_Escape : Qt::Key_Return);
            QAbstractButton *clicked = box.clickedButton();
            return clicked && clicked->text() == QStringLiteral("&Oui") ? mrYes : mrNo;
        };
        QSignalSpy closed(F, &TPrincipalForm::Closed);
        F->Quitter1Click();
        EXPECT_EQ(closed.count(), row.closes ? 1 : 0);
        EXPECT_EQ(F->isVisible(), !row.closes);
    }
    F->show();
}

TEST_F(MainWindowTest, QuitQuestionComesFromMenuKeyGlobeAndThumbnailArea)
{
    F->HandlerTrace = nullptr;
    auto *probe = new QWidget;
    probe->setFixedSize(100, 100);
    F->ScrollBox1->setWidget(probe);
    auto *thumbnail = new QWidget(probe);
    thumbnail->setGeometry(0, 0, 50, 50);
    QApplication::processEvents();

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

TEST_F(MainWindowTest, CloseBoxQuitsWithoutAsking)
{
    QSignalSpy closed(F, &TPrincipalForm::Closed);
    F->close();
    EXPECT_EQ(Questions, 0);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(F->isVisible());
    F->show();
}

// ------------------------------------------------------------------ pages and dialogs

TEST_F(MainWindowTest, PagesSwitch)
{
    struct Row { std::function<void()> handler; int page; };
    const Row rows[] = {
        {[&] { F->Image4Click(); }, 1}, {[&] { F->Image14Click(); }, 0},
        {[&] { F->Programmer1Click(); }, 1}, {[&] { F->Image14Click(); }, 0},
    };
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
        F->ShowModalHook = [&](QDialog &dialog) {
            shown = &dialog;
            centre = dialog.geometry().center();
        };
        row.handler();
        EXPECT_EQ(shown, row.dialog);
        EXPECT_LE((centre - F->geometry().center()).manhattanLength(), 2);
    }
}

TEST_F(MainWindowTest, DialogIsShownModally)
{
    bool modal = false;
    QTimer::singleShot(0, [&] {
        modal = ProposForm->isVisible() && ProposForm->isModal();
        ProposForm->reject();
    });
    F->Apropos1Click();
    EXPECT_TRUE(modal);
    EXPECT_FALSE(ProposForm->isVisible());
}

// ------------------------------------------------------------------ mouse wheel

TEST_F(MainWindowTest, WheelScrollsTheThumbnailAreaByOneCellPitch)
{
    QScrollBar *bar = ScrollableArea();
    const int max = bar->maximum();
    ASSERT_GT(max, 161 * 4);
    struct Row { int start; int delta; int expected; };
    const Row rows[] = {
        {322, 120, 161}, {322, -120, 483}, {322, 0, 483},
        {322, 1, 161}, {322, -1, 483}, {322, 960, 161}, // whatever the size of the delta
        {0, 120, 0}, {100, 120, 0},                      // top end
        {max, -120, max}, {max - 100, -120, max},        // bottom end
        {max, 0, max},
    };
    auto *probe = new WheelProbe(F->ScrollBox1->widget());
    probe->setGeometry(0, 0, 50, 50);
    QWidget *targets[] = {F, F->ScrollBox1->viewport(), probe, F->Image17, F->EStatusBar1, F->MainMenu1};
    for (QWidget *target : targets) {
        for (const Row &row : rows) {
            SCOPED_TRACE(std::string(target->metaObject()->className()) + " delta " + std::to_string(row.delta)
                         + " from " + std::to_string(row.start));
            bar->setValue(row.start);
            SendWheel(target, row.delta);
            EXPECT_EQ(bar->value(), row.expected);
        }
    }
    EXPECT_EQ(probe->Wheels, 0) << "no control receives the wheel";
}

TEST_F(MainWindowTest, WheelInTheSlideshowWindowScrollsTheThumbnailArea)
{
    QScrollBar *bar = ScrollableArea();
    auto *probe = new WheelProbe(DiapoForm);
    probe->setGeometry(0, 0, 50, 50);
    DiapoForm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(DiapoForm));
    struct Row { QWidget *target; int delta; int expected; };
    bar->setValue(322);
    const Row rows[] = {{probe, 120, 161}, {DiapoForm, 0, 322}, {probe, -120, 483}, {DiapoForm, 120, 322},
                        {DiapoForm, -120, 483}};
    for (const Row &row : rows) {
        SendWheel(row.target, row.delta);
        EXPECT_EQ(bar->value(), row.expected);
    }
    DiapoForm->hide();
    EXPECT_EQ(probe->Wheels, 0) << "the slideshow window gets no wheel";
    delete probe;
}

TEST_F(MainWindowTest, WheelInAMessageBoxScrollsTheThumbnailArea)
{
    QScrollBar *bar = ScrollableArea();
    const int max = bar->maximum();
    std::vector<int> values;
    MessageDlgResponder = [&](QMessageBox &box) {
        box.show();
        QWidget *button = box.buttons().first();
        for (int start : {0, 322, max}) {
            for (int delta : {120, 0, -120}) {
                bar->setValue(start);
                SendWheel(button, delta);
                values.push_back(bar->value());
            }
        }
        return mrNo;
    };
    F->Quitter1Click();
    const std::vector<int> expected = {0, 161, 161, 161, 483, 483, max - 161, max, max};
    EXPECT_EQ(values, expected);
}

TEST_F(MainWindowTest, WheelWorksNormallyInTheFolderPicker)
{
    QScrollBar *bar = ScrollableArea();
    bar->setValue(322);
    QFileDialog picker(F);
    picker.setOption(QFileDialog::DontUseNativeDialog);
    picker.show();
    auto *probe = new WheelProbe(&picker);
    probe->setGeometry(0, 0, 20, 20);
    SendWheel(probe, -120);
    SendWheel(picker.findChild<QListView *>(), -120);
    EXPECT_EQ(probe->Wheels, 1);
    EXPECT_EQ(bar->value(), 322);
}

TEST_F(MainWindowTest, WheelWorksNormallyInThePickersOwnPopups)
{
    // The picker's completion list is a window of its own, with no parent:
    // while the picker is open, the wheel scrolls that list too.
    QScrollBar *bar = ScrollableArea();
    bar->setValue(322);
    QFileDialog picker(F);
    picker.setOption(QFileDialog::DontUseNativeDialog);
    picker.setWindowModality(Qt::ApplicationModal);
    picker.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &picker);
    WheelProbe completions(nullptr);
    completions.setWindowFlags(Qt::Popup);
    completions.resize(40, 40);
    SendWheel(&completions, -120);
    EXPECT_EQ(completions.Wheels, 1);
    EXPECT_EQ(bar->value(), 322);
    picker.hide();

    // Once it is closed, such a window is the program's own again.
    SendWheel(&completions, -120);
    EXPECT_EQ(completions.Wheels, 1);
    EXPECT_EQ(bar->value(), 483);
}

TEST_F(MainWindowTest, FormDestroyRemovesTheWheelHook)
{
    // A second window of its own, so that the shared one stays.
    auto *form = new TPrincipalForm;
    delete form;
    WheelProbe probe;
    SendWheel(&probe, 120);
    // The shared main window still takes it; without it the probe would.
    EXPECT_EQ(probe.Wheels, 0);
    PrincipalForm->FormDestroy();
    SendWheel(&probe, 120);
    EXPECT_EQ(probe.Wheels, 1);
    EXPECT_EQ(PrincipalForm->WorkPicture, nullptr);
    EXPECT_EQ(PrincipalForm->ThumbnailPaths, nullptr);
    PrincipalForm->FormCreate();
    SendWheel(&probe, 120);
    EXPECT_EQ(probe.Wheels, 1);
}

} // namespace
