/*
 * Checks which stretches of the bar are filled for a given position and how they are coloured.
 * FilledSpans takes a length and needs no visible widget, so most cases are plain arithmetic; the
 * last test paints a vertical bar to check the direction of filling.
 */
#include "platform/controls/QProgressBar.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// Returns the bar it was given, so that a query can be chained to the setup.
TQProgressBar *BlockGauge(TQProgressBar &bar, int position, bool fullBlocks)
{
    bar.SetBlockSize(15);
    bar.SetSpaceSize(4);
    bar.SetShowFullBlock(fullBlocks);
    bar.SetMaximum(100);
    bar.SetPosition(position);
    return &bar;
}

} // namespace

TEST(QProgressBar, WholeBlocksOnly)
{
    // 293 pixels hold 15 whole blocks of 15 with gaps of 4 (the 16th would be cut).
    const struct { int position; size_t blocks; } cases[] = {
        {100, 15}, {250, 15}, {0, 0}, {-3, 0}, {50, 7}, {5, 0}, {6, 1},
    };
    for (const auto &c : cases) {
        TQProgressBar bar;
        // Blocks start every 19 pixels. At 50 the filled part is 146 pixels: the 7th block ends at
        // 129 and fits, the 8th would end at 148 and is dropped. Positions 250 and -3 count as 100
        // and 0.
        const auto spans = BlockGauge(bar, c.position, true)->FilledSpans(293);
        EXPECT_EQ(spans.size(), c.blocks) << c.position;
        for (size_t i = 0; i < spans.size(); ++i) {
            EXPECT_EQ(spans[i].Start, int(i) * 19);
            EXPECT_EQ(spans[i].Length, 15);
        }
    }
}

TEST(QProgressBar, PartialBlocksWhenAllowed)
{
    TQProgressBar bar;
    const auto spans = BlockGauge(bar, 50, false)->FilledSpans(293); // 146 pixels filled
    ASSERT_EQ(spans.size(), 8u);
    // The 8th block starts at 7 * 19 = 133 and is cut at 146, which leaves 13 pixels.
    EXPECT_EQ(spans.back().Start, 133);
    EXPECT_EQ(spans.back().Length, 13);

    // With no block size the fill is one unbroken span, here half of 200.
    bar.SetBlockSize(0);
    const auto continuous = bar.FilledSpans(200);
    ASSERT_EQ(continuous.size(), 1u);
    EXPECT_EQ(continuous[0].Length, 100);
}

TEST(QProgressBar, ColourRunsAlongTheBarAndFillsUpward)
{
    TQProgressBar bar;
    bar.SetStartColor(Qt::red);
    bar.SetFinalColor(Qt::green);
    EXPECT_EQ(bar.ColorAt(0, 100), QColor(Qt::red));
    EXPECT_EQ(bar.ColorAt(99, 100), QColor(Qt::green));
    // An odd length of 101 has an exact middle pixel, 50.
    const QColor middle = bar.ColorAt(50, 101);
    EXPECT_NEAR(middle.red(), 128, 1);
    EXPECT_NEAR(middle.green(), 128, 1);

    // Drawn vertically at 25 %: the bottom is coloured, the top is not.
    bar.SetOrientation(Qt::Vertical);
    // With red at both ends the sampled colour does not depend on the place along the gradient.
    bar.SetFinalColor(Qt::red);
    bar.SetBackgroundColor(Qt::white);
    bar.SetShapeColor(Qt::white);
    BlockGauge(bar, 25, true);
    bar.resize(63, 297);
    QImage shot(bar.size(), QImage::Format_RGB32);
    shot.fill(Qt::white);
    bar.render(&shot);
    auto reddish = [](QColor c) { return c.red() > 100 && c.green() < 90 && c.blue() < 90; };
    EXPECT_TRUE(reddish(shot.pixelColor(31, 285)));
    EXPECT_FALSE(reddish(shot.pixelColor(31, 20)));
}
