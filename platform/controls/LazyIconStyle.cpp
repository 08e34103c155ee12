/*
 * Standard icons asked for without an option are wrapped in a lazy icon that asks the base style
 * on first use, and StyleName walks down nested proxies to the style beneath.
 */
#include "platform/controls/LazyIconStyle.h"

#include "platform/controls/LazyIcon.h"

#include <QPointer>
#include <QWidget>

TLazyIconStyle::TLazyIconStyle(QStyle *base) : QProxyStyle(base) {}

QIcon TLazyIconStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption *option,
                                   const QWidget *widget) const
{
    // An option lives only for the call: such icons are made at once.
    if (option)
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    // Both can be destroyed before the icon is needed: without the style it comes out null.
    QPointer<QStyle> base = baseStyle();
    QPointer<QWidget> on = const_cast<QWidget *>(widget);
    return LazyIcon([base, on, standardIcon] {
        return base ? base->standardIcon(standardIcon, nullptr, on.data()) : QIcon();
    });
}

QString StyleName(const QStyle *style)
{
    while (const auto *proxy = qobject_cast<const QProxyStyle *>(style)) {
        if (!proxy->baseStyle() || proxy->baseStyle() == style)
            break;
        style = proxy->baseStyle();
    }
    return style ? style->name() : QString();
}
