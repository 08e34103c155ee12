// Menu shortcuts: displayed names, key events, and first-match lookup.
#include "platform/controls/Menus.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

namespace {

// The modifiers come out in the fixed order Maj, Ctrl, Alt, since a key combination is a set of
// bits and keeps no order. An empty combination gives an empty text.
TEST(MenuShortCuts, DisplayedNames)
{
    struct Row { QKeyCombination key; const char *text; };
    const Row rows[] = {
        {Qt::SHIFT | Qt::Key_A, "Maj+A"},
        {Qt::CTRL | Qt::Key_O, "Ctrl+O"},
        {Qt::ALT | Qt::Key_X, "Alt+X"},
        {Qt::ALT | Qt::Key_F4, "Alt+F4"},
        {Qt::Key_F1, "F1"},
        {Qt::Key_F12, "F12"},
        {Qt::SHIFT | Qt::CTRL | Qt::ALT | Qt::Key_P, "Maj+Ctrl+Alt+P"},
        {QKeyCombination(), ""},
    };
    for (const Row &row : rows)
        EXPECT_EQ(ShortCutToText(row.key), QString::fromLatin1(row.text)) << row.text;
}

// The keypad flag is dropped, so such a key still matches its plain shortcut. Qt reports Shift+Tab
// as Key_Backtab, which is turned back into Tab. A modifier pressed alone gives no shortcut.
TEST(MenuShortCuts, KeyEvents)
{
    struct Row { int key; Qt::KeyboardModifiers mods; QKeyCombination expected; };
    const Row rows[] = {
        {Qt::Key_A, Qt::ShiftModifier, Qt::SHIFT | Qt::Key_A},
        {Qt::Key_F4, Qt::AltModifier, Qt::ALT | Qt::Key_F4},
        {Qt::Key_O, Qt::ControlModifier | Qt::KeypadModifier, Qt::CTRL | Qt::Key_O},
        {Qt::Key_Backtab, Qt::ShiftModifier, Qt::SHIFT | Qt::Key_Tab},
        {Qt::Key_Shift, Qt::ShiftModifier, QKeyCombination()},
        {Qt::Key_Alt, Qt::AltModifier, QKeyCombination()},
    };
    for (const Row &row : rows) {
        QKeyEvent event(QEvent::KeyPress, row.key, row.mods);
        EXPECT_EQ(KeyEventShortCut(event), row.expected) << row.key;
    }
}

TEST(MenuShortCuts, FirstItemInMenuOrderDepthFirstWins)
{
    QMenuBar bar;
    QMenu *first = bar.addMenu(QStringLiteral("Un"));
    QMenu *second = bar.addMenu(QStringLiteral("Deux"));
    // The action is a child of its menu and is deleted with it, so the test frees nothing itself.
    auto item = [](QMenu *menu, const char *caption, QKeyCombination key) {
        auto *action = new QAction(menu);
        SetMenuItem(action, QString::fromLatin1(caption), key);
        menu->addAction(action);
        return action;
    };
    // This hidden item comes first in menu order with F2, yet the lookup must pass over it and
    // return the visible one in the second menu.
    QAction *hidden = item(first, "cachée", Qt::Key_F2);
    hidden->setVisible(false);
    QMenu *sub = first->addMenu(QStringLiteral("Sous-menu"));
    QAction *deep = item(sub, "profonde", Qt::SHIFT | Qt::Key_A);
    first->addSeparator();
    QAction *later = item(first, "plus loin", Qt::SHIFT | Qt::Key_A);
    QAction *other = item(second, "autre", Qt::SHIFT | Qt::Key_A);
    QAction *f2 = item(second, "F2 visible", Qt::Key_F2);
    QAction *plain = item(second, "sans raccourci", QKeyCombination());

    // Three items share this shortcut; the one in the submenu wins because the walk enters a
    // submenu before it goes on to the next item.
    EXPECT_EQ(FindShortCut(&bar, Qt::SHIFT | Qt::Key_A), deep);
    EXPECT_EQ(FindShortCut(&bar, Qt::Key_F2), f2);
    EXPECT_EQ(FindShortCut(&bar, Qt::Key_F3), nullptr);
    // An empty combination finds nothing, although one item was set up with exactly that.
    EXPECT_EQ(FindShortCut(&bar, QKeyCombination()), nullptr);

    // The list keeps hidden items and puts each menu's own action before its contents, but leaves
    // out the separator.
    const QList<QAction *> order = MenuItems(&bar);
    const QList<QAction *> expected = {first->menuAction(), hidden, sub->menuAction(), deep, later,
                                       second->menuAction(), other, f2, plain};
    EXPECT_EQ(order, expected);

    EXPECT_EQ(later->text(), QStringLiteral("plus loin\tMaj+A"));
    EXPECT_EQ(MenuCaption(later), QStringLiteral("plus loin"));
    EXPECT_EQ(MenuShortCutText(later), QStringLiteral("Maj+A"));
    EXPECT_EQ(plain->text(), QStringLiteral("sans raccourci"));
    EXPECT_TRUE(MenuShortCutText(plain).isEmpty());
    // The shortcut lives only in the text after the tab, so Qt does not trigger the action by
    // itself and FindShortCut decides which item a key belongs to.
    EXPECT_TRUE(later->shortcut().isEmpty()) << "not registered with the toolkit";
}

} // namespace
