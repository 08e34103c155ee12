// The gradient panel, the status bar with its date and time, and the flat
// menu look, checked on what they paint and how they lay out.
#include "platform/controls/EStatusBar.h"
#include "platform/controls/GPanel.h"
#include "platform/controls/Menus.h"
#include "platform/controls/XPMenu.h"
#include "platform/graphics/DevicePixels.h"

#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Logical pixel (x, y) of a widget's grab, made in device pixels, where its
// colour may vary within the logical pixel (a gradient, an antialiased
// picture): the device pixel at its top left when they differ.
QColor Px(const QImage &image, int x, int y)
{
    const QColor whole = LogicalPixel(image, x, y);
    if (whole.isValid())
        return whole;
    const qreal ratio = image.devicePixelRatio();
    return image.pixelColor(DeviceEdge(x, ratio), DeviceEdge(y, ratio));
}
QColor Px(const QImage &image, QPoint p) { return Px(image, p.x(), p.y()); }
// The colour of every device pixel of a logical pixel; 0 (transparent) when
// they differ.
QRgb Rgb(const QImage &image, int x, int y)
{
    const QColor c = LogicalPixel(image, x, y);
    return c.isValid() ? c.rgba() : 0;
}

std::string Name(const QColor &c)
{
    return c.name().toStdString();
}

TEST(GPanel, GradientBetweenLoweredOuterAndRaisedInnerBevel)
{
    TGPanel panel;
    panel.resize(300, 32);
    const QImage image = panel.grab().toImage();
    const QPalette &pal = panel.palette();
    const QColor light = pal.color(QPalette::Light), dark = pal.color(QPalette::Dark);
    // Outer bevel lowered: dark at the top-left edge, light at the bottom-right.
    EXPECT_EQ(Rgb(image, 0, 10), dark.rgb());
    EXPECT_EQ(Rgb(image, 150, 0), dark.rgb());
    EXPECT_EQ(Rgb(image, 299, 10), light.rgb());
    EXPECT_EQ(Rgb(image, 150, 31), light.rgb());
    // Inner bevel raised, just inside.
    EXPECT_EQ(Rgb(image, 1, 10), light.rgb());
    EXPECT_EQ(Rgb(image, 298, 10), dark.rgb());
    // White at the left, the button face at the right, in between in the middle.
    const QColor face = pal.color(QPalette::Button);
    EXPECT_TRUE(Near(Px(image, 3, 16), Qt::white, 6)) << Name(Px(image, 3, 16));
    EXPECT_TRUE(Near(Px(image, 296, 16), face, 6)) << Name(Px(image, 296, 16));
    const QColor middle = Px(image, 150, 16);
    EXPECT_TRUE(Near(middle, QColor((255 + face.red()) / 2, (255 + face.green()) / 2, (255 + face.blue()) / 2), 6))
        << Name(middle);
    EXPECT_EQ(Px(image, 100, 5), Px(image, 100, 25)) << "the gradient runs horizontally";
}

TEST(EStatusBar, SectionsAndMainText)
{
    TEStatusBar bar;
    bar.resize(1008, 20);
    bar.show();
    QApplication::processEvents();
    EXPECT_EQ(bar.SimpleText(), QStringLiteral(" "));
    EXPECT_EQ(bar.DateSection()->geometry(), QRect(0, 0, 105, 20));
    EXPECT_EQ(bar.TimeSection()->geometry(), QRect(908, 0, 100, 20));
    EXPECT_EQ(bar.TextSection()->geometry(), QRect(105, 0, 803, 20));
    EXPECT_TRUE(bar.TextSection()->alignment() & Qt::AlignHCenter);
    bar.SetSimpleText(QStringLiteral("/photos | 12 Image(s)"));
    EXPECT_EQ(bar.SimpleText(), QStringLiteral("/photos | 12 Image(s)"));
    EXPECT_EQ(bar.TextSection()->text(), QStringLiteral("/photos | 12 Image(s)"));
}

TEST(EStatusBar, DateAndTimeStayCurrentToTheSecond)
{
    TEStatusBar bar;
    const QDateTime moment(QDate(2003, 7, 14), QTime(13, 5, 9));
    bar.ShowClock(moment);
    EXPECT_EQ(bar.DateText(), TEStatusBar::FormatDate(moment.date()));
    EXPECT_EQ(bar.TimeText(), TEStatusBar::FormatTime(moment.time()));
    EXPECT_TRUE(bar.TimeText().contains(QStringLiteral("09"))) << bar.TimeText().toStdString();
    EXPECT_NE(TEStatusBar::FormatTime(QTime(13, 5, 9)), TEStatusBar::FormatTime(QTime(13, 5, 10)));
    EXPECT_TRUE(bar.DateText().contains(QStringLiteral("2003")) || bar.DateText().contains(QStringLiteral("03")));

    // The clock wakes just after the next second and shows the time then.
    QTimer *clock = bar.ClockTimer();
    ASSERT_TRUE(clock->isActive());
    EXPECT_LE(clock->remainingTime(), 1005);
    ASSERT_TRUE(QMetaObject::invokeMethod(clock, "timeout"));
    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_TRUE(bar.TimeText() == TEStatusBar::FormatTime(now.time())
                || bar.TimeText() == TEStatusBar::FormatTime(now.time().addSecs(-1)))
        << bar.TimeText().toStdString();
    EXPECT_EQ(bar.DateText(), TEStatusBar::FormatDate(now.date()));
    EXPECT_TRUE(clock->isActive());
}

TEST(XPMenu, FlatItemsWithPictureColumnAndHighlightedSelection)
{
    TXPMenu style;
    QMenu menu;
    style.Apply(&menu);
    EXPECT_EQ(menu.style(), &style);
    EXPECT_EQ(menu.font().pointSize(), 8);

    QPixmap red(16, 16);
    red.fill(Qt::red);
    auto *first = new QAction(QIcon(red), QString(), &menu);
    SetMenuItem(first, QStringLiteral(" Premier"), Qt::SHIFT | Qt::Key_A);
    auto *second = new QAction(&menu);
    SetMenuItem(second, QStringLiteral(" Deuxième élément assez long     "), Qt::ALT | Qt::Key_F4);
    auto *disabled = new QAction(QStringLiteral(" Inactif"), &menu);
    disabled->setEnabled(false);
    menu.addAction(first);
    menu.addSeparator();
    menu.addAction(second);
    menu.addAction(disabled);
    menu.show();
    menu.setActiveAction(second);
    QApplication::processEvents();

    const QRect firstRow = menu.actionGeometry(first);
    const QRect separator = menu.actionGeometry(menu.actions().at(1));
    const QRect secondRow = menu.actionGeometry(second);
    EXPECT_EQ(firstRow.height(), style.ItemHeight);
    EXPECT_EQ(separator.height(), style.SeparatorHeight);
    // Room for the picture column, the caption and the shortcut column.
    const QFontMetrics fm(menu.font());
    EXPECT_GE(menu.width(), style.IconColumnWidth + fm.horizontalAdvance(QStringLiteral(" Deuxième élément assez long"))
                                + fm.horizontalAdvance(QStringLiteral("Alt+F4")) + 24);

    const QImage image = menu.grab().toImage();
    // The picture sits centred in the 24-pixel column.
    const QPoint iconCentre(firstRow.left() + style.IconColumnWidth / 2, firstRow.center().y());
    EXPECT_TRUE(Near(Px(image, iconCentre), Qt::red, 6)) << Name(Px(image, iconCentre));
    // Unselected rows lie on the button face, picture column included.
    EXPECT_TRUE(Near(Px(image, firstRow.left() + 2, firstRow.top() + 2), TXPMenu::MenuColor(), 6));
    // (Qt keeps a menu within two thirds of the screen's width: on the small
    // test screen at a ratio of 2 the rows' right ends lie beyond it.)
    const int rowEnd = firstRow.right() < menu.width() ? firstRow.right() - 3 : firstRow.left() + style.IconColumnWidth + 4;
    EXPECT_TRUE(Near(Px(image, rowEnd, firstRow.center().y()), TXPMenu::MenuColor(), 6));
    // The selected row: outlined in the highlight colour and filled.
    EXPECT_TRUE(Near(Px(image, secondRow.left() + 1, secondRow.center().y()), TXPMenu::SelectColor(), 6))
        << Name(Px(image, secondRow.left() + 1, secondRow.center().y()));
    EXPECT_TRUE(Near(Px(image, secondRow.left() + 4, secondRow.top() + 2), TXPMenu::SelectFillColor(), 6))
        << Name(Px(image, secondRow.left() + 4, secondRow.top() + 2));
    // The separator line is drawn right of the picture column only.
    const int y = separator.center().y();
    EXPECT_TRUE(Near(Px(image, separator.left() + 10, y), TXPMenu::MenuColor(), 6));
    EXPECT_FALSE(Near(Px(image, separator.left() + 60, y), TXPMenu::MenuColor(), 2));
}

} // namespace
