// The application's style, with its standard icons made when first drawn.
//
// The style's standard icons are pictures among the toolkit's resources;
// asking for one finds the picture's format, which loads every picture
// format plug-in. The menu bar asks for the icon of its overflow button, hidden
// unless the menus do not fit, when it is made. Here such icons are made
// when first drawn, the same to the pixel; everything else is the base
// style's.
#pragma once

#include <QProxyStyle>

class TLazyIconStyle : public QProxyStyle
{
    Q_OBJECT
public:
    // Over the given style, or the desktop's default one.
    explicit TLazyIconStyle(QStyle *base = nullptr);

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};

// The name of the style `style` draws as (its base style's, for a proxy), to
// make another of the same.
QString StyleName(const QStyle *style);
