#include "platform/graphics/PCDGraphic.h"

#include "platform/graphics/MagickSupport.h"

void TPCDGraphic::LoadFromFile(const QString &fileName, QSize)
{
    SetImage(GraphicsDetail::ReadWithMagick(fileName, {"PCD", "PCD", false}));
}
