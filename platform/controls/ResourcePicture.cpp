#include "platform/controls/ResourcePicture.h"

#include "platform/controls/ExtCtrls.h"
#include "platform/graphics/DevicePixels.h"
#include "platform/graphics/Graphics.h"

#include <QEvent>
#include <QFile>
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
    image.setDevicePixelRatio(ratio);
    picture.SetGraphic(std::make_unique<TDeviceBitmap>(image, size));
}

namespace {

// Renders the picture before the image's first paint, then goes.
class TPaintTimeRender : public QObject
{
public:
    TPaintTimeRender(TImage &image, const QString &resource, QSize size)
        : QObject(&image), FImage(image), FResource(resource), FSize(size)
    {
        image.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &FImage && event->type() == QEvent::Paint) {
            FImage.removeEventFilter(this);
            try {
                LoadResourcePicture(FImage.Picture(), FResource, FSize);
            } catch (const EInvalidGraphic &) {
            }
            deleteLater();
        }
        return false;
    }

private:
    TImage &FImage;
    QString FResource;
    QSize FSize;
};

} // namespace

void LoadResourcePictureWhenPainted(TImage &image, const QString &resource, QSize size)
{
    if (!QFile::exists(resource) || size.isEmpty())
        throw EInvalidGraphic(QStringLiteral("Image incorrecte : %1").arg(resource));
    new TPaintTimeRender(image, resource, size);
}
