// Kodak Photo CD files: the base picture (768 x 512, or 512 x 768 upright).
// Decoded by ImageMagick's MagickCore (see MagickSupport.cpp).
#pragma once

#include "platform/graphics/Graphics.h"

class TPCDGraphic : public TGraphicClone<TPCDGraphic>
{
public:
    // Throws EInvalidGraphic with an English message.
    void LoadFromFile(const TPictureFile &file, QSize shownWithin) override;
    bool Photographic() const override { return true; }
};
