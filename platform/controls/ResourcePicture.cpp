/*
 * Rasterises an SVG resource into a transparent image and hands it to the picture as a bitmap that
 * carries its logical size. The checks throw before the picture is touched, so a failure leaves
 * its content as it was.
 */
#include "platform/controls/ResourcePicture.h"

#include "platform/graphics/DevicePixels.h"
#include "platform/graphics/Graphics.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <memory>

void LoadResourcePicture(TPicture &picture, const QString &resource, QSize size, qreal ratio)
{
    QSvgRenderer renderer(resource);
    if (!renderer.isValid() || size.isEmpty())
        throw EInvalidGraphic(QStringLiteral("Image incorrecte : %1").arg(resource));
    if (ratio <= 0)
        ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QImage image(DeviceSize(size, ratio), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(image.rect()));
    }
    // Set after painting: on an image that already has a ratio, QPainter would scale its
    // coordinates, and the device-pixel rectangle used above would overshoot.
    image.setDevicePixelRatio(ratio);
    picture.SetGraphic(std::make_unique<TDeviceBitmap>(image, size));
}
