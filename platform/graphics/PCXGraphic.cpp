#include "platform/graphics/PCXGraphic.h"

#include "platform/graphics/MagickSupport.h"

void TPCXGraphic::LoadFromFile(const QString &fileName, QSize)
{
    SetImage(GraphicsDetail::ReadWithMagick(fileName, {"PCX", "PCX", true}));
}
