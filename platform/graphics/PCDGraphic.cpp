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
    GraphicsDetail::MagickRequest request{"PCD", "PCD", false};
    request.scene = resolution;
    QImage image = GraphicsDetail::ReadWithMagick(file, request);
    // The base picture's size, whichever was read.
    const int shift = 3 - resolution;
    const int width = image.width() << shift, height = image.height() << shift;
    SetImage(std::move(image), width, height);
}
