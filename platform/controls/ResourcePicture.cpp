#include "platform/controls/ResourcePicture.h"

#include "platform/graphics/Graphics.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <memory>

void LoadResourcePicture(TPicture &picture, const QString &resource, QSize size)
{
    QSvgRenderer renderer(resource);
    if (!renderer.isValid() || size.isEmpty())
        throw EInvalidGraphic(QStringLiteral("Image incorrecte : %1").arg(resource));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, size.width(), size.height()));
    }
    picture.SetGraphic(std::make_unique<TBitmap>(image));
}
