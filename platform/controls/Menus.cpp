/*
 * Keeps each menu item's shortcut in a dynamic property of its action and shows it as text after a
 * tab. SetMenuItem writes both together; MenuShortCut reads the property, while MenuCaption and
 * MenuShortCutText split the text. For a key press, KeyEventShortCut brings the event to the same
 * form as the stored shortcuts, and FindShortCut looks it up in the flattened menu tree.
 */
#include "platform/controls/Menus.h"

#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QVariant>

namespace {

constexpr char ShortCutProperty[] = "vortaneShortCut";

// A default QKeyCombination holds Key_unknown, while a combination built from 0 holds key 0; both
// count as no key.
bool IsNoKey(QKeyCombination shortcut)
{
    return shortcut.key() == Qt::Key_unknown || shortcut.key() == 0;
}

void Collect(const QList<QAction *> &actions, QList<QAction *> &items)
{
    for (QAction *action : actions) {
        if (action->isSeparator())
            continue;
        // An action that opens a submenu is listed itself, just before the submenu's own items.
        items.append(action);
        if (QMenu *menu = action->menu())
            Collect(menu->actions(), items);
    }
}

} // namespace

QString ShortCutToText(QKeyCombination shortcut)
{
    if (IsNoKey(shortcut))
        return QString();
    QString text;
    const Qt::KeyboardModifiers mods = shortcut.keyboardModifiers();
    if (mods & Qt::ShiftModifier)
        text += QStringLiteral("Maj+");
    if (mods & Qt::ControlModifier)
        text += QStringLiteral("Ctrl+");
    if (mods & Qt::AltModifier)
        text += QStringLiteral("Alt+");
    // The portable form gives key names that don't vary with the user's language.
    text += QKeySequence(shortcut.key()).toString(QKeySequence::PortableText);
    return text;
}

QKeyCombination KeyEventShortCut(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers mods =
        event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const int key = event.key();
    // A modifier pressed alone is no shortcut yet; the empty result makes FindShortCut return
    // nullptr.
    if (key == 0 || key == Qt::Key_unknown || key == Qt::Key_Shift || key == Qt::Key_Control
        || key == Qt::Key_Alt || key == Qt::Key_Meta || key == Qt::Key_AltGr)
        return QKeyCombination();
    // Shift+Tab arrives as Backtab.
    if (key == Qt::Key_Backtab)
        return QKeyCombination(mods | Qt::ShiftModifier, Qt::Key_Tab);
    return QKeyCombination(mods, static_cast<Qt::Key>(key));
}

void SetMenuItem(QAction *action, const QString &caption, QKeyCombination shortcut)
{
    // Setting an invalid QVariant removes the dynamic property, so an item set again without a
    // shortcut loses its former one.
    action->setProperty(ShortCutProperty, IsNoKey(shortcut) ? QVariant() : QVariant(shortcut.toCombined()));
    const QString text = ShortCutToText(shortcut);
    action->setText(text.isEmpty() ? caption : caption + QLatin1Char('\t') + text);
}

QKeyCombination MenuShortCut(const QAction *action)
{
    const QVariant value = action->property(ShortCutProperty);
    return value.isValid() ? QKeyCombination::fromCombined(value.toInt()) : QKeyCombination();
}

QString MenuCaption(const QAction *action)
{
    const QString text = action->text();
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    // The first tab ends the caption, so a caption passed to SetMenuItem must not contain one.
    return tab < 0 ? text : text.left(tab);
}

QString MenuShortCutText(const QAction *action)
{
    const QString text = action->text();
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    return tab < 0 ? QString() : text.mid(tab + 1);
}

QList<QAction *> MenuItems(const QMenuBar *menuBar)
{
    QList<QAction *> items;
    if (menuBar)
        Collect(menuBar->actions(), items);
    return items;
}

QAction *FindShortCut(const QMenuBar *menuBar, QKeyCombination shortcut)
{
    // Items without a shortcut report the empty combination, so without this test a press that
    // stands for no key would match the first of them.
    if (IsNoKey(shortcut))
        return nullptr;
    for (QAction *action : MenuItems(menuBar))
        if (action->isVisible() && MenuShortCut(action) == shortcut)
            return action;
    return nullptr;
}
