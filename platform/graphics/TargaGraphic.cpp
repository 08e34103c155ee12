#include "platform/graphics/TargaGraphic.h"

#include "platform/graphics/MagickSupport.h"

void TTargaGraphic::LoadFromFile(const QString &fileName, QSize)
{
    SetImage(GraphicsDetail::ReadWithMagick(fileName, {"TGA", "Targa", true}));
}
