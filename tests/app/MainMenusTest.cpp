// The main window's menus: their items, captions, shortcuts and pictures,
// and the menu shortcut matching.
#include "MainWindowFixture.h"

#include "app/Pincipal.h"
#include "app/Startup.h"
#include "dialogs/Commandes.h"
#include "dialogs/Configuration.h"
#include "dialogs/Internet.h"
#include "dialogs/Propos.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/LazyIcon.h"
#include "platform/controls/Menus.h"
#include "platform/controls/XPMenu.h"
#include "slideshow/Diapositives.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// ------------------------------------------------------------------ menus

// Each menu's items in order, by the handler each one runs, and where a
// separator follows; the captions and shortcuts are the menu tables' own
// (Pincipal.cpp).
struct MenuItemRow
{
    // Compared as text with the name the fixture's trace records, so it must match the string the
    // window reports, letter for letter.
    const char *handler;
    // A separator takes up an action of its own in the menu, so the walk has to step over one more
    // index where this is true.
    bool separatorAfter;
};

// The outer index is the menu's position in the menu bar and the inner one the item's position in
// that menu, separators not counted. A menu or item that is added, removed or moved needs the same
// change here.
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

// Walks the menu bar alongside ExpectedMenus and triggers each item. The fixture's trace notes the
// handler's name and returns false, which keeps the handler's own work from running, so no dialog
// or quit question opens on the way.
TEST_F(MainWindowTest, MenusShowTheirCaptionsShortcutsAndPictures)
{
    const QList<QAction *> titles = F->MainMenu1->actions();
    const auto &expected = ExpectedMenus();
    // Fatal, because the loop below indexes titles by the table's size and would run past the end
    // if the menu bar were shorter.
    ASSERT_EQ(titles.size(), qsizetype(expected.size()));
    for (size_t m = 0; m < expected.size(); ++m) {
        SCOPED_TRACE(titles[m]->text().toStdString());
        QMenu *menu = titles[m]->menu();
        // Also fatal: the next line reads the menu's actions through this pointer.
        ASSERT_NE(menu, nullptr);
        QList<QAction *> items = menu->actions();
        // Walk the menu: each expected item, then a separator where stated.
        qsizetype i = 0;
        for (const MenuItemRow &row : expected[m]) {
            SCOPED_TRACE(row.handler);
            // Stops the test before items[i] could be read past the end of a menu that is too
            // short.
            ASSERT_LT(i, items.size());
            QAction *item = items[i++];
            // A separator in an item's place means the walk is out of step with the table, and the
            // rows after it would then fail for no reason of their own.
            ASSERT_FALSE(item->isSeparator());
            // The caption, then the shortcut's text after a tab when it has one.
            const QString caption = MenuCaption(item), shortcut = MenuShortCutText(item);
            EXPECT_FALSE(caption.isEmpty());
            // With a shortcut the text is caption, tab, shortcut text; without one it must be the
            // bare caption, with no tab left at the end.
            EXPECT_EQ(item->text(), shortcut.isEmpty() ? caption : caption + QLatin1Char('\t') + shortcut);
            // No toolkit shortcut: it would drop both of two equal ones.
            EXPECT_TRUE(item->shortcut().isEmpty());
            EXPECT_FALSE(item->icon().isNull());
            EXPECT_FALSE(item->icon().pixmap(16, 16).isNull());
            // Emptied for each item, so that the comparison below sees what this trigger alone
            // recorded.
            Trace.clear();
            item->trigger();
            // Comparing the whole vector also catches a handler that runs twice or a second
            // handler that runs along with it.
            EXPECT_EQ(Trace, std::vector<std::string>{row.handler});
            if (row.separatorAfter) {
                ASSERT_LT(i, items.size());
                EXPECT_TRUE(items[i++]->isSeparator());
            }
        }
        // The index counts items and separators together. The first menu has seven rows and three
        // separators, so the walk must end at 10; a larger menu has something the table does not
        // list.
        EXPECT_EQ(i, items.size()) << "unexpected items at the end";
    }
}

// Works on the difference in a running count, since the fixture's own window may have had its
// menus drawn by earlier tests. A second, fresh window is needed to see the state before any
// drawing.
TEST_F(MainWindowTest, AWindowMakesNoIconBeforeAMenuDrawsIt)
{
    // Shown with its menus closed, a main window has read none of its menu
    // icons nor the style's; opening a menu draws them.
    const int before = LazyIconsMade();
    auto form = std::make_unique<TPrincipalForm>();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // Lets paint events still waiting be handled first, so that an icon made during the window's
    // first drawing would show in the count.
    QApplication::processEvents();
    EXPECT_EQ(LazyIconsMade(), before);
    // Draws the menu into a picture without popping it up, which is enough to make its icons load.
    form->Fichier1->grab();
    // Seven is the number of items in the first menu of ExpectedMenus. It is a lower bound because
    // the style may make icons of its own during the same drawing.
    EXPECT_GE(LazyIconsMade(), before + 7);
    // The window's icon comes once it is on the screen.
    EXPECT_FALSE(F->windowIcon().isNull());
}

TEST_F(MainWindowTest, MenusHaveTheFlatLook)
{
    // The popup menu is checked with the five menus of the bar, although it has no items of its
    // own.
    for (QMenu *menu : {F->Fichier1, F->Transition1, F->Couleurs1, F->Diaporama1, F->Aide1, F->PopupMenu1}) {
        // Compares addresses: the menus must share the window's one style object, not merely have
        // a style of the same kind.
        EXPECT_EQ(menu->style(), static_cast<QStyle *>(F->XPMenu1));
        EXPECT_EQ(menu->font().pointSize(), 8);
    }
    // The menu bar itself keeps another style; the flat one is for the menus that drop from it.
    EXPECT_NE(F->MainMenu1->style(), static_cast<QStyle *>(F->XPMenu1));
}

// ------------------------------------------------------------------ shortcuts

TEST_F(MainWindowTest, ShortcutsRunTheFirstMatchingItemInMenuOrder)
{
    // Every shortcut of the menu tables, plus keys that no item has.
    struct Row { QKeyCombination key; const char *handler; };
    // A null handler means that the key must leave the trace empty. Those rows sit close to real
    // shortcuts, such as Shift+Q after Shift+P and Alt+F10 after Alt+F9, so a match that ignored
    // the modifiers or ran past the end of a range would show.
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
    // Watches the whole run of keys; the count is checked once at the end, after both targets have
    // had all the rows.
    QSignalSpy closed(F, &TPrincipalForm::Closed);
    // Keys reach the window itself and its controls alike.
    for (QWidget *target : {static_cast<QWidget *>(F), static_cast<QWidget *>(F->ScrollBox1->viewport())}) {
        for (const Row &row : rows) {
            SCOPED_TRACE(ShortCutToText(row.key).toStdString() + " to " + target->metaObject()->className());
            Trace.clear();
            // The combination is taken apart because keyClick wants the key and its modifiers
            // separately.
            QTest::keyClick(target, row.key.key(), row.key.keyboardModifiers());
            // For Shift+A the trace must hold Fondblanc1Click alone; a second entry would mean
            // that the later item with the same shortcut ran too.
            if (row.handler)
                EXPECT_EQ(Trace, std::vector<std::string>{row.handler});
            else
                EXPECT_TRUE(Trace.empty());
            // F10 leaves the menu bar alone, Alt+F4 leaves the window open.
            EXPECT_EQ(F->MainMenu1->activeAction(), nullptr);
            // A menu left open would take the next keys in place of the target, so this also
            // protects the rows that follow.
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
    // The fixture's responder counts the question and answers no, which is why the window must
    // still be visible afterwards.
    EXPECT_EQ(Questions, 1);
    EXPECT_TRUE(F->isVisible());
}

// Sends two keys that do run handlers in the main window, F1 and Shift+A, to another window of the
// program. The trace belongs to the main window and stays empty if the matching is kept to that
// window.
TEST_F(MainWindowTest, ShortcutsDoNotReachOtherWindows)
{
    DiapoForm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(DiapoForm));
    QTest::keyClick(DiapoForm, Qt::Key_F1);
    QTest::keyClick(DiapoForm, Qt::Key_A, Qt::ShiftModifier);
    // Hidden again because the forms last for the whole suite and later tests share them.
    DiapoForm->hide();
    EXPECT_TRUE(Trace.empty());
}

} // namespace
