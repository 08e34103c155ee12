// PCX files (ZSoft Paintbrush): the first picture of the file.
// Decoded by ImageMagick's MagickCore (see MagickSupport.cpp).
#pragma once

#include "platform/graphics/Graphics.h"

class TPCXGraphic : public TGraphicClone<TPCXGraphic>
{
public:
    // Throws EInvalidGraphic with an English message.
    void LoadFromFile(const TPictureFile &file, QSize shownWithin) override;
};
