#include "platform/graphics/PCDGraphic.h"

#include "platform/graphics/MagickSupport.h"

namespace {

constexpr int BaseWidth = 768, BaseHeight = 512;

} // namespace

int TPCDGraphic::Resolution(QSize shownWithin)
{
    if (!shownWithin.isValid() || shownWithin.isEmpty())
        return 3;
    const QSize landscape = QSize(BaseWidth, BaseHeight).scaled(shownWithin, Qt::KeepAspectRatio);
    const QSize portrait = QSize(BaseHeight, BaseWidth).scaled(shownWithin, Qt::KeepAspectRatio);
    for (int resolution = 1; resolution < 3; ++resolution) {
        const int shift = 3 - resolution;
        const int w = BaseWidth >> shift, h = BaseHeight >> shift;
        if (w >= landscape.width() && h >= landscape.height() && h >= portrait.width() && w >= portrait.height())
            return resolution;
    }
    return 3;
}

void TPCDGraphic::LoadFromFile(const TPictureFile &file, QSize shownWithin)
{
    const int resolution = Resolution(shownWithin);
    const int shift = 3 - resolution;
    GraphicsDetail::MagickRequest request{"PCD", "PCD", false};
    request.scene = resolution;
    // The coder decodes the whole picture even when asked for its header
    // alone, and the format fixes the size of each of its pictures.
    request.mostPixels = qint64(BaseWidth >> shift) * (BaseHeight >> shift);
    request.storedColours = KeepPhotoYccForFuzzing;
    QImage image = GraphicsDetail::ReadWithMagick(file, request);
    // The base picture's size, whichever was read.
    const int width = image.width() << shift, height = image.height() << shift;
    SetImage(std::move(image), width, height);
}
