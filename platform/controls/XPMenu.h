// The flat menu look: menus drawn on the button-face colour with a picture
// column at the left, the selected item filled and outlined in the highlight
// colour, and the shortcut text in a column of its own. The menu bar itself
// keeps the system's look.
#pragma once

#include <QFont>
#include <QProxyStyle>

class QMenu;

class TXPMenu : public QProxyStyle
{
    Q_OBJECT
public:
    explicit TXPMenu(QObject *owner = nullptr);

    QFont Font;                 // Tahoma, 8 points
    int IconColumnWidth = 24;   // the picture column
    int ItemHeight = 22;
    int SeparatorHeight = 7;
    bool Active = true;

    // Gives a menu (and the menus it opens) the flat look and the font.
    void Apply(QMenu *menu);

    // The colours, system colours resolved.
    static QColor MenuColor();       // background and picture column: button face
    static QColor SelectColor();     // highlight
    static QColor SelectFillColor(); // the inside of the selected item
    static QColor MenuTextColor();
    static QColor DisabledColor();   // inactive-caption text

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
};
