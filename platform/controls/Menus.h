// Menu shortcuts matched by the program itself.
//
// A menu item's shortcut is kept beside the action (not registered as a Qt
// shortcut) and shown after a tab in its text, as "Maj+A", "Ctrl+O", "Alt+F4"
// or "F1". A key press is matched against a menu bar's items in menu order,
// depth first, and the first item with that shortcut runs; two items may
// therefore carry the same shortcut, and only the first of them answers it.
#pragma once

#include <QKeyCombination>
#include <QList>
#include <QString>

class QAction;
class QKeyEvent;
class QMenuBar;

// The key's displayed name with "Maj+", "Ctrl+" and "Alt+" before it, in that
// order; empty for no key.
QString ShortCutToText(QKeyCombination shortcut);

// The combination a key event stands for (keypad and group modifiers left out).
QKeyCombination KeyEventShortCut(const QKeyEvent &event);

// Gives a menu item its caption and shortcut: the action's text becomes
// "caption\tshortcut text" (or the bare caption with no shortcut).
void SetMenuItem(QAction *action, const QString &caption, QKeyCombination shortcut = QKeyCombination());
QKeyCombination MenuShortCut(const QAction *action);
// The caption, without the shortcut text.
QString MenuCaption(const QAction *action);
// The shortcut text shown beside the caption.
QString MenuShortCutText(const QAction *action);

// The menu bar's items in menu order, depth first (separators left out).
QList<QAction *> MenuItems(const QMenuBar *menuBar);
// The first visible item with the shortcut, or nullptr.
QAction *FindShortCut(const QMenuBar *menuBar, QKeyCombination shortcut);
