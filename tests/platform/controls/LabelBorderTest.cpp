/*
 * Renders the label onto a yellow image and samples the corners and the middle, so yellow means
 * that the label painted nothing there.
 */
#include "platform/controls/LabelBorder.h"

#include <QImage>

#include <gtest/gtest.h>

TEST(LabelBorder, BorderInItsColourOnATransparentLabel)
{
    TLabelBorder label;
    label.resize(60, 13);
    EXPECT_EQ(label.alignment(), Qt::AlignRight | Qt::AlignVCenter);
    label.SetBorderColor(QColor(128, 128, 128));

    auto shot = [&label] {
        QImage image(label.size(), QImage::Format_RGB32);
        image.fill(Qt::yellow);
        label.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    QImage withBorder = shot();
    EXPECT_EQ(withBorder.pixelColor(0, 0), QColor(128, 128, 128));
    // In a 60 by 13 label the last pixel is (59, 12), so the border must lie wholly inside the
    // widget.
    EXPECT_EQ(withBorder.pixelColor(59, 12), QColor(128, 128, 128));
    EXPECT_EQ(withBorder.pixelColor(30, 6), QColor(Qt::yellow)); // transparent inside

    label.SetShowBorder(false);
    EXPECT_EQ(shot().pixelColor(0, 0), QColor(Qt::yellow));
}
