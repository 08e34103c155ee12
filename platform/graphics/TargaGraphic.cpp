#include "platform/graphics/TargaGraphic.h"

#include "platform/graphics/MagickSupport.h"

void TTargaGraphic::LoadFromFile(const TPictureFile &file, QSize)
{
    SetImage(GraphicsDetail::ReadWithMagick(file, {"TGA", "Targa", true}));
}
