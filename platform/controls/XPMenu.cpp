/*
 * Replaces the painting and measuring of menu items and menu panels while leaving other elements
 * to a wrapped copy of the application's style. Apply attaches the object to a menu; from then on
 * Qt calls the overrides, asking pixelMetric and sizeFromContents for the layout before
 * drawControl and drawPrimitive paint it. The sizing and drawing code share IconColumnWidth and
 * matching offsets, so a change in one needs the same change in the other. Each override tests
 * Active on every call and falls back to the base style when it is off.
 */
#include "platform/controls/XPMenu.h"

#include "platform/controls/LazyIconStyle.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

// The base is a new instance made from the application style's name, because QProxyStyle takes
// ownership of the style it is given and must not take the application's own.
TXPMenu::TXPMenu(QObject *owner)
    : QProxyStyle(QStyleFactory::create(StyleName(QApplication::style())))
{
    // QProxyStyle's constructor accepts no parent, so the owner is set here; with a null owner,
    // the creator must delete the object.
    setParent(owner);
    Font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")});
    Font.setPointSize(8);
}

void TXPMenu::Apply(QMenu *menu)
{
    if (!Active || !menu)
        return;
    // QWidget::setStyle does not take ownership, so this object has to outlive the menus it is
    // applied to.
    menu->setStyle(this);
    menu->setFont(Font);
}

// Read from the palette at each call, so a changed palette shows at the next paint.
QColor TXPMenu::MenuColor() { return QApplication::palette().color(QPalette::Button); }
QColor TXPMenu::SelectColor() { return QApplication::palette().color(QPalette::Highlight); }
QColor TXPMenu::MenuTextColor() { return QApplication::palette().color(QPalette::ButtonText); }

QColor TXPMenu::SelectFillColor()
{
    // The highlight colour lightened, so that the menu text stays readable on it.
    const QColor h = SelectColor();
    const QColor w = QApplication::palette().color(QPalette::Base);
    // 35% of the first colour and 65% of the second, in integers: a highlight channel of 0 over a
    // base of 255 gives 16575 / 100 = 165.
    auto mix = [](int a, int b) { return (a * 35 + b * 65) / 100; };
    return QColor(mix(h.red(), w.red()), mix(h.green(), w.green()), mix(h.blue(), w.blue()));
}

QColor TXPMenu::DisabledColor()
{
    return QApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
}

namespace {

// A one-pixel frame along the inside of r.
void Outline(QPainter &painter, const QRect &r, const QColor &colour)
{
    // QRect's right() and bottom() are the last column and row inside the rectangle, so all four
    // strips stay within r.
    painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), colour);
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), colour);
    painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), colour);
    painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), colour);
}

} // namespace

void TXPMenu::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                          const QWidget *widget) const
{
    // The cast gives null for a null option or one of another type, and such calls go to the base
    // style.
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    if (element != CE_MenuItem || !item || !Active) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // Each way out below must restore the painter, since the font, pen and render hint set here
    // would otherwise leak into later drawing.
    painter->save();
    const QRect r = item->rect;
    painter->fillRect(r, MenuColor());

    // Lines are filled as rows and columns of logical pixels, so that on a
    // high-density screen they keep their width (a pen line would be one
    // device pixel thin).
    if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        const int left = r.left() + IconColumnWidth + 6;
        // right() is inclusive, hence the + 1: an item spanning 0 to 99 gets a line from 30 to 97,
        // 68 pixels wide.
        painter->fillRect(QRect(left, r.center().y(), r.right() - 2 - left + 1, 1),
                          QApplication::palette().color(QPalette::Mid));
        painter->restore();
        return;
    }

    const bool enabled = item->state & State_Enabled;
    // A disabled item gets no highlight even when the menu marks it as current.
    const bool selected = (item->state & State_Selected) && enabled;
    if (selected) {
        // Filled, and outlined along its edges (right and bottom included).
        const QRect box = r.adjusted(1, 0, -1, 0);
        painter->fillRect(box, SelectFillColor());
        Outline(*painter, box, SelectColor());
    }

    // Picture column.
    const QRect column(r.left(), r.top(), IconColumnWidth, r.height());
    const int iconSize = 16;
    const QRect iconRect(column.left() + (column.width() - iconSize) / 2,
                         column.top() + (column.height() - iconSize) / 2, iconSize, iconSize);
    if (!item->icon.isNull()) {
        const QIcon::Mode mode = enabled ? QIcon::Normal : QIcon::Disabled;
        item->icon.paint(painter, iconRect, Qt::AlignCenter, mode);
    }
    // A checked item with a picture gets a frame around it, 20 pixels square; one without gets a
    // tick in the picture's place.
    if (item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked) {
        if (!item->icon.isNull()) {
            Outline(*painter, iconRect.adjusted(-2, -2, 2, 2), SelectColor());
        } else {
            painter->setRenderHint(QPainter::Antialiasing);
            QPen pen(SelectColor(), 2);
            painter->setPen(pen);
            const QPointF c = QRectF(iconRect).center();
            painter->drawPolyline(QVector<QPointF>{c + QPointF(-4, 0), c + QPointF(-1, 3), c + QPointF(4, -3)});
            painter->setRenderHint(QPainter::Antialiasing, false);
        }
    }

    // Caption, and the shortcut text in its own column at the right.
    QString caption = item->text;
    QString shortcut;
    // The menu passes both texts in one string, such as "Open\tCtrl+O"; only the first tab splits
    // it.
    const qsizetype tab = caption.indexOf(QLatin1Char('\t'));
    if (tab >= 0) {
        shortcut = caption.mid(tab + 1);
        caption.truncate(tab);
    }
    painter->setFont(item->font);
    painter->setPen(enabled ? MenuTextColor() : DisabledColor());
    int flags = Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
    if (!proxy()->styleHint(SH_UnderlineShortcut, item, widget))
        flags |= Qt::TextHideMnemonic;
    const int textLeft = r.left() + IconColumnWidth + 8;
    const int shortcutWidth = item->reservedShortcutWidth;
    // The reserved width is shared by the menu's items, so their shortcuts line up. With right()
    // at 199 and 50 reserved, shortcuts start at 135 and the caption has 32 to 134.
    const int shortcutLeft = r.right() - 14 - shortcutWidth;
    painter->drawText(QRect(textLeft, r.top(), shortcutLeft - textLeft, r.height()), flags | Qt::AlignLeft,
                      caption);
    if (!shortcut.isEmpty())
        painter->drawText(QRect(shortcutLeft, r.top(), shortcutWidth + 4, r.height()),
                          Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shortcut);

    if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
        // A copy, because the option is const and the arrow needs its own rectangle.
        QStyleOption arrow = *item;
        arrow.rect = QRect(r.right() - 12, r.top() + (r.height() - 8) / 2, 8, 8);
        proxy()->drawPrimitive(PE_IndicatorArrowRight, &arrow, painter, widget);
    }
    painter->restore();
}

void TXPMenu::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                            const QWidget *widget) const
{
    if (Active && element == PE_PanelMenu) {
        painter->fillRect(option->rect, MenuColor());
        return;
    }
    if (Active && element == PE_FrameMenu) {
        painter->save();
        painter->setPen(QApplication::palette().color(QPalette::Dark));
        // A one-pixel pen draws a rectangle one pixel wider and taller than its size, so it is
        // shrunk to keep the right and bottom edges inside.
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

QSize TXPMenu::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                const QWidget *widget) const
{
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    if (type != CT_MenuItem || !item || !Active)
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    if (item->menuItemType == QStyleOptionMenuItem::Separator)
        return QSize(IconColumnWidth + 12, SeparatorHeight);
    // The incoming height is ignored: a font 13 pixels high gives 22, one of 18 gives 24.
    const int height = qMax(ItemHeight, QFontMetrics(item->font).height() + 6);
    // The caption's width comes in; the menu adds the shortcut column after it.
    int width = IconColumnWidth + 8 + size.width() + 14;
    // With a caption width of 100, a plain item is 146 wide, one with a shortcut 170 and one with
    // a submenu 158.
    if (item->text.contains(QLatin1Char('\t')))
        width += 24;
    if (item->menuItemType == QStyleOptionMenuItem::SubMenu)
        width += 12;
    return QSize(width, height);
}

int TXPMenu::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    // A null widget or one that is not a QMenu gets the base style's metrics.
    if (Active && qobject_cast<const QMenu *>(widget)) {
        switch (metric) {
        // Leaves room for the one-pixel frame drawn for PE_FrameMenu.
        case PM_MenuPanelWidth: return 1;
        case PM_MenuHMargin: return 1;
        case PM_MenuVMargin: return 2;
        case PM_SmallIconSize: return 16;
        case PM_MenuDesktopFrameWidth: return 0;
        default: break;
        }
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

int TXPMenu::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                       QStyleHintReturn *returnData) const
{
    if (Active && hint == SH_Menu_FlashTriggeredItem)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
