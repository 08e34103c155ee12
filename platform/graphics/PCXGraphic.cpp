#include "platform/graphics/PCXGraphic.h"

#include "platform/graphics/MagickSupport.h"

void TPCXGraphic::LoadFromFile(const TPictureFile &file, QSize)
{
    SetImage(GraphicsDetail::ReadWithMagick(file, {"PCX", "PCX", true}));
}
