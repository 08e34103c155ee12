// Logical pixels to device pixels: one rule for every edge, so that shared
// edges stay shared at any ratio.
#include "platform/graphics/DevicePixels.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <climits>

TEST(DevicePixels, EdgesRoundHalfUp)
{
    const struct { int x; qreal ratio; int edge; } cases[] = {
        {0, 2, 0}, {1, 2, 2}, {-3, 2, -6}, {1024, 2, 2048},
        {1, 1.5, 2}, {2, 1.5, 3}, {3, 1.5, 5}, {-1, 1.5, -1}, {341, 1.5, 512},
        {1, 1.25, 1}, {2, 1.25, 3}, {6, 1.25, 8}, {768, 1.25, 960},
        {7, 1, 7}, {-7, 1, -7},
        {INT_MAX, 2, INT_MAX}, {INT_MIN, 2, INT_MIN},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DeviceEdge(c.x, c.ratio), c.edge) << c.x << " at " << c.ratio;
}

// Cells side by side, a pixel apart or touching, cover the device pixels
// without a gap or an overlap at every ratio; each keeps within one device
// pixel of its exact size.
TEST(DevicePixels, NeighboursShareTheirEdges)
{
    for (const qreal ratio : {1.0, 1.25, 1.5, 1.75, 2.0, 3.0}) {
        int covered = DeviceEdge(-7, ratio);
        for (int x = -7; x < 500; x += 3) {
            const QRect device = DeviceRect(QRect(x, 10, 3, 5), ratio);
            EXPECT_EQ(device.left(), covered) << x << " at " << ratio;
            EXPECT_LE(std::abs(device.width() - 3 * ratio), 1.0) << x << " at " << ratio;
            covered = device.left() + device.width();
        }
    }
    EXPECT_EQ(DeviceRect(QRect(3, 5, 0, 4), 1.5), QRect(5, 8, 0, 0)) << "empty stays empty";
    EXPECT_EQ(DeviceSize(QSize(1024, 768), 1.5), QSize(1536, 1152));
    EXPECT_EQ(DeviceSize(QSize(159, 159), 1.25), QSize(199, 199));
    const QRect far = DeviceRect(QRect(INT_MAX - 10, 0, 10, 10), 2);
    EXPECT_EQ(far.left(), INT_MAX);
    EXPECT_EQ(far.width(), 0) << "saturated, not wrapped";
}

TEST(DevicePixels, LogicalRectangleOfADeviceOneMapsBackOntoIt)
{
    for (const qreal ratio : {1.25, 1.5, 2.0}) {
        const QRect device = DeviceRect(QRect(7, 3, 11, 5), ratio);
        const QRectF logical = LogicalRectF(device, ratio);
        EXPECT_EQ((QTransform::fromScale(ratio, ratio).mapRect(logical)).toRect(), device) << ratio;
    }
}

TEST(DevicePixels, ViewPaintsTheImagesOwnPixels)
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setDevicePixelRatio(2);
    {
        QImage view = DevicePixelView(image);
        EXPECT_EQ(view.devicePixelRatio(), 1.0);
        QPainter painter(&view);
        painter.fillRect(QRect(3, 1, 2, 2), Qt::red); // device pixels
    }
    EXPECT_EQ(image.pixel(3, 1), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(4, 2), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(5, 1), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(2, 1), qRgb(255, 255, 255));
    EXPECT_EQ(image.devicePixelRatio(), 2.0);

    // A copy shared before the view was made keeps its own pixels.
    const QImage before = image;
    QImage view = DevicePixelView(image);
    QPainter(&view).fillRect(view.rect(), Qt::blue);
    EXPECT_EQ(before.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 255));
}
