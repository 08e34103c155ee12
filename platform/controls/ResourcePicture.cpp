/*
 * SVG resources become pictures by one path: Render draws into an image at device resolution, and
 * SetPicture either throws on a null image or hands the picture a bitmap with its logical size.
 * The three ways in differ only in when Render runs: at once, ahead on a worker thread whose
 * images are collected through Load, or from an event filter at the first paint.
 */
#include "platform/controls/ResourcePicture.h"

#include "platform/controls/ExtCtrls.h"
#include "platform/graphics/DevicePixels.h"
#include "platform/graphics/Graphics.h"
#include "platform/system/OtherCores.h"

#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <memory>
#include <system_error>
#include <utility>

namespace {

qreal PictureRatio(qreal ratio)
{
    if (ratio > 0)
        return ratio;
    return qApp ? qApp->devicePixelRatio() : 1.0;
}

// The drawing in the device pixels of the ratio; null when the resource is
// missing or not a valid drawing. Needs no window: also runs on other threads.
QImage Render(const QString &resource, QSize size, qreal ratio)
{
    QSvgRenderer renderer(resource);
    if (!renderer.isValid() || size.isEmpty())
        return QImage();
    QImage image(DeviceSize(size, ratio), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(image.rect()));
    }
    // Set only after painting: with the ratio already in place the painter would work in logical
    // units, and at ratio 2 an image 32 pixels wide would be drawn 64 wide and cropped.
    image.setDevicePixelRatio(ratio);
    return image;
}

void SetPicture(TPicture &picture, const QImage &image, const QString &resource, QSize size)
{
    if (image.isNull())
        throw EInvalidGraphic(QStringLiteral("Image incorrecte : %1").arg(resource));
    picture.SetGraphic(std::make_unique<TDeviceBitmap>(image, size));
}

} // namespace

void LoadResourcePicture(TPicture &picture, const QString &resource, QSize size, qreal ratio)
{
    SetPicture(picture, Render(resource, size, PictureRatio(ratio)), resource, size);
}

// FItems is declared before FImages, so the image list is sized from the items already moved in.
// The thread then fills existing slots, which are read only after Wait has joined it.
TResourcePictures::TResourcePictures(std::vector<TItem> items, qreal ratio)
    : FItems(std::move(items)), FRatio(PictureRatio(ratio)), FImages(FItems.size())
{
    const TCores others = OtherCores();
    try {
        FThread = std::thread([this, others] {
            MoveOnto(others);
            for (size_t i = 0; i < FItems.size(); ++i)
                FImages[i] = Render(FItems[i].Resource, FItems[i].Size, FRatio);
        });
    } catch (const std::system_error &) {
        // No thread: rendered here, as they are taken.
        for (size_t i = 0; i < FItems.size(); ++i)
            FImages[i] = Render(FItems[i].Resource, FItems[i].Size, FRatio);
    }
}

TResourcePictures::~TResourcePictures()
{
    Wait();
}

void TResourcePictures::Wait()
{
    if (FThread.joinable())
        FThread.join();
}

void TResourcePictures::Load(size_t i, TPicture &picture)
{
    // Only the first call can block; once joined, the thread is no longer joinable.
    Wait();
    SetPicture(picture, FImages.at(i), FItems.at(i).Resource, FItems.at(i).Size);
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
            // Removed before rendering, so a drawing that fails is not tried again at each paint.
            FImage.removeEventFilter(this);
            try {
                LoadResourcePicture(FImage.Picture(), FResource, FSize);
            } catch (const EInvalidGraphic &) {
            }
            // Deferred because this object's own filter is still running; returning false lets the
            // paint go on with the new picture.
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
    // Owned by the image, so it goes with it if no paint ever comes.
    new TPaintTimeRender(image, resource, size);
}
