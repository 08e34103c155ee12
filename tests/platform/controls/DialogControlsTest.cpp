// The ready-made controls of the information dialogs.
#include "platform/controls/AsUrlLabel.h"
#include "platform/controls/GradLabel.h"
#include "platform/controls/TextFader.h"
#include "platform/controls/Titlebar.h"

#include <QDialog>
#include <QEnterEvent>
#include <QImage>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

// ------------------------------------------------------------------ TAsUrlLabel

TEST(AsUrlLabel, ClickOpensTheAddressWithoutItsSurroundingBlanks)
{
    // The rows cover blanks on both sides, a tab and a newline, a blank on one side only, and an
    // address that must come through unchanged.
    struct Case
    {
        const char *Url;
        const char *Opened;
    };
    const Case cases[] = {
        {"  https://www.qt.io/  ", "https://www.qt.io/"},
        {"\thttps://imagemagick.org/\n", "https://imagemagick.org/"},
        {" mailto:someone@example.org", "mailto:someone@example.org"},
        {"https://libjpeg-turbo.org/", "https://libjpeg-turbo.org/"},
    };
    for (const Case &c : cases) {
        TAsUrlLabel label;
        label.resize(200, 18);
        label.Url = QString::fromUtf8(c.Url);
        // The click event and the hook append to the same list, so one comparison checks both what
        // happened and in which order.
        QStringList events;
        label.OnClick = [&] { events << "OnClick"; };
        // The hook is shared by all labels and refers to a list local to this pass, so it is
        // cleared right after the click.
        TAsUrlLabel::OpenUrlHook = [&](const QString &address) { events << address; };
        QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(4, 4));
        TAsUrlLabel::OpenUrlHook = nullptr;
        // The label's own click event comes first.
        EXPECT_EQ(events, (QStringList{"OnClick", QString::fromUtf8(c.Opened)})) << c.Url;
    }
}

TEST(AsUrlLabel, RightButtonOpensNothing)
{
    TAsUrlLabel label;
    label.resize(200, 18);
    label.Url = QStringLiteral("https://www.qt.io/");
    int opened = 0;
    // Counting calls rather than storing addresses is enough here, as the expected result is that
    // the hook is not reached at all.
    TAsUrlLabel::OpenUrlHook = [&](const QString &) { ++opened; };
    QTest::mouseClick(&label, Qt::RightButton, {}, QPoint(4, 4));
    TAsUrlLabel::OpenUrlHook = nullptr;
    EXPECT_EQ(opened, 0);
}

// Each normal property gets a value different from its hover counterpart, so a property left out
// of the switch shows up in either direction. The font size, for example, goes 11, 13, 11 in each
// round.
TEST(AsUrlLabel, HoverLookAppliedOnEnterAndRestoredOnLeave)
{
    TAsUrlLabel label;
    label.resize(200, 18);
    label.Caption = QStringLiteral("normal");
    label.Font.setPixelSize(11);
    label.FontColor = Qt::black;
    label.Color = Qt::lightGray;
    label.Alignment = Qt::AlignRight;
    label.Layout = TTextLayout::tlBottom;
    label.HoverCaption = QStringLiteral("survol");
    label.HoverFont.setPixelSize(13);
    label.HoverFont.setUnderline(true);
    label.HoverFontColor = Qt::blue;
    label.HoverColor = Qt::yellow;
    label.HoverAlignment = Qt::AlignLeft;
    label.HoverLayout = TTextLayout::tlTop;

    // The second round proves that entering and leaving damage neither set of values: the hover
    // look must still be there to apply, and the normal look must be saved afresh or kept intact.
    for (int round = 0; round < 2; ++round) {
        // sendEvent delivers the event before it returns, so the state can be checked at once,
        // without a real pointer or a running event loop.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(&label, &enter);
        EXPECT_TRUE(label.Hovering());
        EXPECT_EQ(label.Caption, QStringLiteral("survol"));
        EXPECT_EQ(label.Font.pixelSize(), 13);
        EXPECT_TRUE(label.Font.underline());
        EXPECT_EQ(label.FontColor, QColor(Qt::blue));
        EXPECT_EQ(label.Color, QColor(Qt::yellow));
        EXPECT_EQ(label.Alignment, Qt::AlignLeft);
        EXPECT_EQ(label.Layout, TTextLayout::tlTop);

        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&label, &leave);
        EXPECT_FALSE(label.Hovering());
        EXPECT_EQ(label.Caption, QStringLiteral("normal"));
        EXPECT_EQ(label.Font.pixelSize(), 11);
        EXPECT_FALSE(label.Font.underline());
        EXPECT_EQ(label.FontColor, QColor(Qt::black));
        EXPECT_EQ(label.Color, QColor(Qt::lightGray));
        EXPECT_EQ(label.Alignment, Qt::AlignRight);
        EXPECT_EQ(label.Layout, TTextLayout::tlBottom);
    }
}

// The label stays in its hover state for both shots and only Transparent changes between them, so
// the difference at the sampled pixel comes from that flag alone.
TEST(AsUrlLabel, TransparentLabelPaintsNoHoverColour)
{
    TAsUrlLabel label;
    label.resize(60, 18);
    label.HoverColor = Qt::yellow;
    label.MouseEnter();
    QImage shot(label.size(), QImage::Format_ARGB32);
    shot.fill(Qt::transparent);
    // Passing DrawChildren alone leaves out DrawWindowBackground, so Qt does not fill the
    // background first and the image shows just what the label paints itself.
    label.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(shot.pixelColor(55, 1).alpha(), 0);
    label.Transparent = false;
    shot.fill(Qt::transparent);
    label.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(shot.pixelColor(55, 1), QColor(Qt::yellow));
}

// ------------------------------------------------------------------ TGradLabel

TEST(GradLabel, TwoHundredFiftySixBandsOverTheLeftThreeQuarters)
{
    TGradLabel label;
    label.resize(169, 17);
    label.ToColor = QColor(240, 240, 240);
    // Together the bands cover the left 75 % exactly, in order.
    std::vector<int> firstBand(169, -1);
    int previousLeft = 0;
    // 256 bands share 126 columns, so many are narrower than a pixel and neighbours can start at
    // the same column. That is why the left edge may repeat but not go back, and why the first
    // band to reach a column is the one recorded.
    for (int band = 0; band < 256; ++band) {
        int left = 0, right = 0;
        // 75 % of 169 is 126.75, cut down to 126, so the last coloured column is 125.
        TGradLabel::BandExtent(band, 169, 75, left, right);
        EXPECT_GE(left, previousLeft);
        EXPECT_LE(right, 126);
        previousLeft = left;
        for (int x = left; x < right; ++x)
            if (firstBand[x] < 0)
                firstBand[x] = band;
    }
    // Both directions are checked: no gap left of column 126, and no band reaching past it.
    for (int x = 0; x < 169; ++x)
        EXPECT_EQ(firstBand[x] >= 0, x < 126) << x;
    // Only the end colour was set above, so band 0 shows the start colour that the label has by
    // default.
    EXPECT_EQ(label.BandColor(0), QColor(232, 92, 92));
    EXPECT_EQ(label.BandColor(255), QColor(240, 240, 240));

    QImage shot(label.size(), QImage::Format_ARGB32);
    shot.fill(Qt::transparent);
    label.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(shot.pixelColor(0, 1), QColor(232, 92, 92));
    // Right of 75 % the background shows through.
    EXPECT_EQ(shot.pixelColor(140, 1).alpha(), 0);
    EXPECT_EQ(shot.pixelColor(125, 1).alpha(), 255);
}

// ------------------------------------------------------------------ TTextFader

namespace {

// Drives the fade by hand and returns the number of ticks it took, 0 if no fade was running. The
// limit of 1000 ends the loop when a fade does not finish, so the test fails on the count instead
// of hanging.
int TicksUntilFaded(TTextFader &fader)
{
    int ticks = 0;
    while (fader.Fading() && ticks < 1000) {
        fader.Tick();
        ++ticks;
    }
    return ticks;
}

} // namespace

// Ticks are made by direct calls and the event loop does not run, so the real timer cannot add any
// of its own and the counts are exact. The timer is only read for the interval that the fader has
// chosen for its current phase.
TEST(TextFader, EachLineStaysThenCrossFadesIntoTheNextAndLoops)
{
    TTextFader fader;
    fader.SetLines({"un", "deux", "trois"});
    fader.SetActive(true);
    // The first line fades in from nothing: 4 % every 30 ms.
    EXPECT_TRUE(fader.Fading());
    EXPECT_EQ(fader.LineIndex(), 0);
    EXPECT_EQ(fader.PreviousIndex(), -1);
    EXPECT_EQ(fader.FadeProgress(), 0);
    EXPECT_EQ(fader.Timer()->interval(), 30);
    fader.Tick();
    EXPECT_EQ(fader.FadeProgress(), 4);
    // One tick was already made above, so the helper counts the other 24: 100 / 4 = 25 in all.
    EXPECT_EQ(TicksUntilFaded(fader) + 1, 25); // 25 steps of 30 ms: 750 ms

    // Three lines give 1, 2, then back to 0; the fourth step shows that the cycle goes on after
    // the wrap.
    for (int expected : {1, 2, 0, 1}) {
        // Stays 1250 ms, then the next line fades in over the old one.
        EXPECT_FALSE(fader.Fading());
        EXPECT_EQ(fader.Timer()->interval(), 1250);
        // Read before the tick, because that tick already moves LineIndex to the next line.
        const int shown = fader.LineIndex();
        fader.Tick();
        EXPECT_TRUE(fader.Fading());
        EXPECT_EQ(fader.LineIndex(), expected);
        EXPECT_EQ(fader.PreviousIndex(), shown);
        EXPECT_EQ(fader.Timer()->interval(), 30);
        // The tick that ends the stay only starts the fade and leaves the progress at 0, so a full
        // 25 ticks still follow.
        EXPECT_EQ(TicksUntilFaded(fader), 25);
        EXPECT_EQ(fader.FadeProgress(), 100);
        EXPECT_EQ(fader.CurrentLine(), fader.Lines().at(expected));
    }
}

TEST(TextFader, RunsOnItsTimerWhetherShownOrNot)
{
    TTextFader fader;
    fader.SetLines({"un", "deux"});
    fader.LineDelay = 20;
    fader.FadeInterval = 1;
    fader.FadeStep = 25;
    fader.SetActive(true);
    ASSERT_FALSE(fader.isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return fader.LineIndex() == 1 && !fader.Fading(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return fader.LineIndex() == 0 && fader.PreviousIndex() == 1; }, 5000));
    fader.SetActive(false);
    EXPECT_FALSE(fader.Timer()->isActive());
}

// Drawing the lines over each other at 52 % and 48 % opacity would reach only 1 - 0.48 * 0.52 =
// 0.75 of the full darkness, some 60 levels too light. The tolerance of 8 therefore accepts only a
// blend in which the two shares add up.
TEST(TextFader, CrossFadeBlendsTheTwoLines)
{
    TTextFader fader;
    fader.resize(120, 25);
    // Solid block characters make sure that the sampled pixel in the middle lies inside a glyph
    // and not between strokes.
    fader.SetLines({QStringLiteral("█████████"), QStringLiteral("█████████")});
    fader.SetActive(true);
    // Measures ink on white paper at the centre: 0 is untouched white, 255 is black.
    auto darkness = [&] {
        QImage shot(fader.size(), QImage::Format_ARGB32);
        shot.fill(Qt::white);
        fader.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        return 255 - qGray(shot.pixel(60, 12));
    };
    EXPECT_EQ(darkness(), 0); // the first line starts from nothing
    TicksUntilFaded(fader);
    const int full = darkness();
    EXPECT_GT(full, 200);
    fader.Tick();                              // next line starts fading in
    for (int i = 0; i < 12; ++i) fader.Tick(); // halfway (48 %)
    // Same glyphs in both lines: old * 0.52 + new * 0.48 is the full line again.
    EXPECT_NEAR(darkness(), full, 8);
}

// ------------------------------------------------------------------ TTitlebar

TEST(Titlebar, HidingTakesTheTitleBarOffAndKeepsTheClientSize)
{
    QDialog dialog;
    dialog.setFixedSize(401, 235);
    TTitlebar titlebar(&dialog);
    EXPECT_TRUE(titlebar.Visible());
    titlebar.SetVisible(false);
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    // The frameless flag has to be added to the existing flags; replacing them would lose the
    // window type.
    EXPECT_EQ(dialog.windowType(), Qt::Dialog);
    EXPECT_EQ(dialog.size(), QSize(401, 235));
    EXPECT_GT(titlebar.RemovedHeight(), 0);
    // A second hide does nothing more.
    const int removed = titlebar.RemovedHeight();
    // The window is already frameless at this point, so the height measured by the first call must
    // stay as it was.
    titlebar.SetVisible(false);
    EXPECT_EQ(titlebar.RemovedHeight(), removed);

    titlebar.SetVisible(true);
    EXPECT_FALSE(dialog.windowFlags() & Qt::FramelessWindowHint);
}

TEST(Titlebar, LeavesAWindowOfAnotherKindAlone)
{
    // A Qt::Tool window is a top-level window but not a dialog, so hiding must change neither its
    // flags nor the recorded height.
    QWidget popup(nullptr, Qt::Tool);
    TTitlebar titlebar(&popup);
    titlebar.SetVisible(false);
    EXPECT_FALSE(popup.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(titlebar.RemovedHeight(), 0);
}
