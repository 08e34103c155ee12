/*
 * Checks the pure functions that place labels and ticks, then the mapping from position to pixel
 * on a sized bar. In both lists the maximum appears even when the step misses it, and no value
 * appears twice.
 */
#include "platform/controls/ExTrackBar.h"

#include <gtest/gtest.h>

TEST(ExTrackBar, LabelsAtMultiplesOfTheIntervalPlusBothEnds)
{
    // Labels fall on multiples of the interval, not on steps from the minimum: 3 to 12 by 5 gives
    // 5 and 10 between the ends, not 8.
    const struct { int min, max, interval; QList<int> labels; } rows[] = {
        {0, 10, 2, {0, 2, 4, 6, 8, 10}},
        {0, 7, 5, {0, 5, 7}},
        {3, 12, 5, {3, 5, 10, 12}},
        {0, 0, 5, {0}},
    };
    for (const auto &row : rows)
        EXPECT_EQ(TrackBarLabels(row.min, row.max, row.interval), row.labels) << row.max;

    EXPECT_EQ(TrackBarLabels(0, 50, 2).size(), 26);
    EXPECT_EQ(TrackBarLabels(0, 120, 5).size(), 25);
}

TEST(ExTrackBar, TicksEveryFrequencyFromTheMinimum)
{
    EXPECT_EQ(TrackBarTicks(0, 10, 5), (QList<int>{0, 5, 10}));
    EXPECT_EQ(TrackBarTicks(0, 7, 5), (QList<int>{0, 5, 7}));
    EXPECT_EQ(TrackBarTicks(0, 50, 1).size(), 51);
    EXPECT_EQ(TrackBarTicks(0, 100, 5).size(), 21);
}

TEST(ExTrackBar, PositionsSpanTheWidthInOrder)
{
    TExTrackBar bar;
    bar.resize(865, 45);
    bar.SetRange(0, 100);
    EXPECT_LT(bar.PositionX(0), bar.PositionX(1));
    EXPECT_LT(bar.PositionX(99), bar.PositionX(100));
    // The strict bounds demand a margin at both ends.
    EXPECT_GT(bar.PositionX(0), 0);
    EXPECT_LT(bar.PositionX(100), 865);
}
