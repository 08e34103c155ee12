/*
 * Builds a fresh dialog in each test and reads its public members directly, first as constructed
 * and then after synthetic clicks and keystrokes. Layout is compared with fixed pixel values,
 * while the team name and the addresses are compared with the build macros, so those checks follow
 * the build settings. The closing checks show the dialog again before each new attempt; the fader
 * check leaves it hidden and lets the event loop run. The hook that catches opened addresses
 * belongs to the class rather than to one label, so the test that sets it also clears it.
 */
#include "DialogTestSupport.h"

#include "BuildInfo.h"
#include "dialogs/Propos.h"
#include "platform/controls/AsUrlLabel.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/TextFader.h"
#include "platform/controls/Titlebar.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

TEST(ProposForm, TextsFontsAndPlaces)
{
    TProposForm form;
    EXPECT_EQ(form.size(), QSize(401, 235));
    struct Row
    {
        QLabel *Label;
        QString Text;
        int Pixels;
        bool Bold;
        QRect Box; // an empty size: autosized at that place
        Qt::Alignment Horizontal;
    };
    const Row rows[] = {
        {form.Label6, "Logiciel développé par le", 16, true, {56, 70, 289, 22}, Qt::AlignHCenter},
        {form.Label5, QString::fromUtf8(VORTANE_TEAM), 21, false, {56, 92, 289, 22}, Qt::AlignHCenter},
        {form.Label2, "Développement logiciel", 16, false, {56, 116, 289, 22}, Qt::AlignHCenter},
        {form.Label4, "Site Web :", 16, true, {60, 164, 0, 0}, Qt::AlignLeft},
        {form.Label1, "E mail :", 16, true, {74, 184, 0, 0}, Qt::AlignLeft},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.Text.toStdString());
        EXPECT_EQ(row.Label->text(), row.Text);
        EXPECT_EQ(row.Label->font().family(), QStringLiteral("Arial"));
        EXPECT_EQ(row.Label->font().pixelSize(), row.Pixels);
        EXPECT_EQ(row.Label->font().bold(), row.Bold);
        // The mask drops the vertical flags, so a row states only the horizontal alignment and the
        // vertical one stays unchecked.
        EXPECT_EQ(row.Label->alignment() & Qt::AlignHorizontal_Mask, row.Horizontal);
        EXPECT_EQ(row.Label->palette().color(QPalette::WindowText), QColor(Qt::black));
        // A row such as {60, 164, 0, 0} fixes only the top left corner. The width of an autosized
        // label depends on the font metrics of the machine, so it only has to be large enough for
        // the text.
        if (row.Box.size().isEmpty()) {
            EXPECT_EQ(row.Label->pos(), row.Box.topLeft());
            EXPECT_GE(row.Label->width(), QFontMetrics(row.Label->font()).horizontalAdvance(row.Text));
        } else {
            EXPECT_EQ(row.Label->geometry(), row.Box);
        }
    }
    EXPECT_EQ(form.Image2->geometry(), QRect(120, -24, 160, 160));
    EXPECT_EQ(form.Image1->geometry(), QRect(69, -14, 285, 107));
    // The two pictures overlap, and Qt paints sibling widgets in the order of the child list.
    // Image2 must come earlier in it so that Image1 is drawn on top.
    EXPECT_LT(form.children().indexOf(form.Image2), form.children().indexOf(form.Image1));
    EXPECT_EQ(form.TextFader1->geometry(), QRect(26, 136, 349, 25));
    EXPECT_EQ(form.TextFader1->font().pixelSize(), 13);
    EXPECT_EQ(form.TextFader1->Lines().size(), 9);
    // Each line fits the fader's width on one line.
    for (const QString &line : form.TextFader1->Lines())
        EXPECT_LE(QFontMetrics(form.TextFader1->font()).horizontalAdvance(line), form.TextFader1->width())
            << line.toStdString();
}

TEST(ProposForm, AddressesFromTheBuildSettings)
{
    TProposForm form;
    const QString site = QString::fromUtf8(VORTANE_WEBSITE), mail = QString::fromUtf8(VORTANE_EMAIL);
    EXPECT_EQ(form.AsUrlLabel3->geometry(), QRect(143, 164, 206, 18));
    EXPECT_EQ(form.AsUrlLabel3->Caption, site);
    EXPECT_EQ(form.AsUrlLabel3->Url, site);
    EXPECT_EQ(form.AsUrlLabel3->HoverFontColor, QColor(0, 0, 128));
    EXPECT_EQ(form.AsUrlLabel2->geometry(), QRect(135, 184, 200, 18));
    EXPECT_EQ(form.AsUrlLabel2->Caption, mail);
    // The caption shows the bare address; only the target carries the mailto: scheme, which makes
    // the system open a mail program instead of a web page.
    EXPECT_EQ(form.AsUrlLabel2->Url, QStringLiteral("mailto:") + mail);
    EXPECT_EQ(form.AsUrlLabel2->Layout, TTextLayout::tlCenter);
    EXPECT_EQ(form.AsUrlLabel2->HoverFontColor, QColor(128, 0, 0));
    for (TAsUrlLabel *label : {form.AsUrlLabel3, form.AsUrlLabel2}) {
        EXPECT_EQ(label->Font.family(), QStringLiteral("Arial"));
        EXPECT_EQ(label->Font.pixelSize(), 16);
        EXPECT_TRUE(label->HoverFont.underline());
        EXPECT_EQ(label->HoverCaption, label->Caption); // the hover look keeps the caption
        EXPECT_TRUE(label->Transparent);
    }

    QStringList opened;
    // The lambda holds a reference to the local list, so the hook has to be reset before this test
    // returns, or a later click would write to a dead object.
    TAsUrlLabel::OpenUrlHook = [&](const QString &address) { opened << address; };
    form.AsUrlLabel2->Click();
    TAsUrlLabel::OpenUrlHook = nullptr;
    EXPECT_EQ(opened, QStringList{QStringLiteral("mailto:") + mail});
}

TEST(ProposForm, NoTitleBarClosesByRightClickOrSystemKeystrokeOnly)
{
    TProposForm form;
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(form.windowType(), Qt::Dialog);
    EXPECT_FALSE(form.Titlebar2->Visible());
    EXPECT_TRUE(form.findChildren<QAbstractButton *>().isEmpty());

    form.show();
    // QDialog rejects itself on Escape by default, so staying visible here means that the form
    // overrides that behaviour.
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(&form, key);
        EXPECT_TRUE(form.isVisible()) << "key " << key;
    }
    QTest::mouseClick(form.Image1, Qt::LeftButton);
    EXPECT_TRUE(form.isVisible());
    // The keystroke goes straight to the widget and no window manager sees it, so the form has to
    // handle Alt+F4 itself.
    QTest::keyClick(&form, Qt::Key_F4, Qt::AltModifier);
    EXPECT_FALSE(form.isVisible());

    // The casts give the list one common element type. The targets are the form and children of
    // different kinds, since a right click on a child has to close the dialog as well.
    for (QWidget *target : {static_cast<QWidget *>(&form), static_cast<QWidget *>(form.Label5),
                            static_cast<QWidget *>(form.TextFader1), static_cast<QWidget *>(form.AsUrlLabel3),
                            static_cast<QWidget *>(form.Image1)}) {
        form.show();
        RightClick(target);
        EXPECT_FALSE(form.isVisible()) << target->metaObject()->className();
    }
}

TEST(ProposForm, FadingTextRunsFromCreationWhileHidden)
{
    TProposForm form;
    ASSERT_FALSE(form.isVisible());
    TTextFader *fader = form.TextFader1;
    EXPECT_TRUE(fader->Active());
    EXPECT_TRUE(fader->Timer()->isActive());
    EXPECT_EQ(fader->LineDelay, 1250);
    // Run it fast: the line moves on without the dialog ever being shown.
    fader->LineDelay = 5;
    fader->FadeInterval = 1;
    fader->FadeStep = 50;
    // Reaching index 2 from the first line takes two changes of line. The timer was started before
    // the faster values were set, so the generous limit also covers an interval still running at
    // the old speed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return fader->LineIndex() == 2; }, 5000));
    EXPECT_FALSE(form.isVisible());
}
