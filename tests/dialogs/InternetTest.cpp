/*
 * Checks the web links dialog: its address labels in their normal and hover looks, and the page
 * pictures in its scroll box. Hovering is simulated by sending enter and leave events to a label.
 * Clicks on an address are caught through TAsUrlLabel::OpenUrlHook, which is static and so shared
 * by all labels; a test that sets it must clear it again.
 */
#include "DialogTestSupport.h"

#include "dialogs/Internet.h"
#include "platform/controls/AsUrlLabel.h"
#include "platform/controls/ExtCtrls.h"

#include <QEnterEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

TEST(InternetForm, FourAddressesWithTheirLooks)
{
    TInternetForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral(" Internet"));
    EXPECT_EQ(form.size(), QSize(572, 396));
    struct Row
    {
        TAsUrlLabel *Label;
        QRect Box;
        QString Address;
    };
    const Row rows[] = {
        {form.AsUrlLabel16, {64, 24, 177, 18}, "https://www.qt.io/"},
        {form.AsUrlLabel13, {64, 48, 209, 18}, "https://libjpeg-turbo.org/"},
        {form.AsUrlLabel1, {64, 72, 161, 18}, "https://imagemagick.org/"},
        {form.AsUrlLabel8, {64, 96, 273, 18}, "http://www.libpng.org/pub/png/libpng.html"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.Address.toStdString());
        TAsUrlLabel *label = row.Label;
        EXPECT_EQ(label->geometry(), row.Box);
        EXPECT_EQ(label->Caption, row.Address);
        EXPECT_EQ(label->HoverCaption, row.Address);
        EXPECT_EQ(label->Url, row.Address);
        EXPECT_EQ(label->Font.family(), QStringLiteral("MS Sans Serif"));
        EXPECT_EQ(label->Font.pixelSize(), 11);
        EXPECT_EQ(label->FontColor, QColor(Qt::black));
        EXPECT_TRUE(label->Transparent);
        EXPECT_EQ(label->HoverFont.family(), QStringLiteral("Arial"));
        EXPECT_EQ(label->HoverFont.pixelSize(), 13);
        EXPECT_TRUE(label->HoverFont.underline());
        EXPECT_EQ(label->HoverFontColor, QColor(Qt::blue));
        EXPECT_EQ(label->HoverLayout, TTextLayout::tlTop);
        EXPECT_EQ(label->cursor().shape(), Qt::PointingHandCursor);
        // The address must be readable whole in either look.
        EXPECT_LE(QFontMetrics(label->Font).horizontalAdvance(label->Caption), label->width());
        // Both looks are measured because their fonts differ in family and size, while the label
        // keeps one fixed box.
        EXPECT_LE(QFontMetrics(label->HoverFont).horizontalAdvance(label->HoverCaption), label->width());
    }
}

TEST(InternetForm, PicturesOfPagesInTheirFrame)
{
    TInternetForm form;
    EXPECT_EQ(form.Image1->geometry(), QRect(16, 16, 32, 32));
    EXPECT_EQ(form.Image6->geometry(), QRect(158, 70, 256, 256));
    EXPECT_EQ(form.ScrollBox1->geometry(), QRect(424, 8, 145, 378));
    EXPECT_EQ(form.ScrollBox1->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(form.ScrollBox1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(form.ScrollBox1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // The tops are 94 apart: 90 for a picture and 4 for the gap. The last picture ends at 284 + 90
    // = 374, inside the box's height of 378, so the four fit without scrolling.
    const int tops[] = {2, 96, 190, 284};
    TImage *pages[] = {form.Image2, form.Image3, form.Image4, form.Image5};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pages[i]->geometry(), QRect(2, tops[i], 120, 90));
        // The pictures belong to the scroll area's inner widget, not to the area itself, so their
        // positions count from that widget's corner.
        EXPECT_EQ(pages[i]->parentWidget(), form.ScrollBox1->widget());
        EXPECT_EQ(pages[i]->Picture().Width(), 120);
        EXPECT_FALSE(pages[i]->OnClick);
    }
}

TEST(InternetForm, HoverOnAnAddressAndOffAgain)
{
    TInternetForm form;
    form.show();
    TAsUrlLabel *label = form.AsUrlLabel16;
    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), label->mapToGlobal(QPointF(3, 3)));
    // Sent straight to the label, so the test doesn't depend on where the real pointer is.
    QApplication::sendEvent(label, &enter);
    EXPECT_TRUE(label->Hovering());
    // Hovering changes Font and FontColor themselves, so while it lasts they hold the hover
    // values. Leaving has to bring back the black 11 pixel look without underline.
    EXPECT_EQ(label->FontColor, QColor(Qt::blue));
    EXPECT_EQ(label->Font.pixelSize(), 13);
    EXPECT_TRUE(label->Font.underline());

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(label, &leave);
    EXPECT_FALSE(label->Hovering());
    EXPECT_EQ(label->FontColor, QColor(Qt::black));
    EXPECT_EQ(label->Font.pixelSize(), 11);
    EXPECT_FALSE(label->Font.underline());
    EXPECT_EQ(label->Caption, QStringLiteral("https://www.qt.io/"));
}

TEST(InternetForm, ClickOpensTheAddress)
{
    TInternetForm form;
    form.show();
    QStringList opened;
    TAsUrlLabel::OpenUrlHook = [&](const QString &address) { opened << address; };
    QTest::mouseClick(form.AsUrlLabel8, Qt::LeftButton, {}, QPoint(5, 5));
    // The lambda refers to the local list, so the hook must not outlive this test.
    TAsUrlLabel::OpenUrlHook = nullptr;
    // Comparing with a list of one entry also proves that the click opened the address only once.
    EXPECT_EQ(opened, QStringList{QStringLiteral("http://www.libpng.org/pub/png/libpng.html")});
    // Unlike a click on the corner icon, a click on an address leaves the dialog open.
    EXPECT_TRUE(form.isVisible());
}
