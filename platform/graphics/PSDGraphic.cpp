#include "platform/graphics/PSDGraphic.h"

#include "platform/graphics/MagickSupport.h"

void TPSDGraphic::LoadFromFile(const TPictureFile &file, QSize)
{
    SetImage(GraphicsDetail::ReadWithMagick(file, {"PSD", "PSD", true}));
}
