#include "platform/graphics/PSDGraphic.h"

#include "platform/graphics/MagickSupport.h"

void TPSDGraphic::LoadFromFile(const QString &fileName, QSize)
{
    SetImage(GraphicsDetail::ReadWithMagick(fileName, {"PSD", "PSD", true}));
}
