/*
 * Loads through ReadWithMagick with the default fix-ups, ignoring the shown size.
 */
#include "platform/graphics/PCDGraphic.h"

#include "platform/graphics/MagickSupport.h"

void TPCDGraphic::LoadFromFile(const TPictureFile &file, QSize)
{
    SetImage(GraphicsDetail::ReadWithMagick(file, {"PCD", "PCD", false}));
}
