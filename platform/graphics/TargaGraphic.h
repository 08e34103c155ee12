// Targa files, plain or RLE-compressed, transparent parts kept.
// Decoded by ImageMagick's MagickCore (see MagickSupport.cpp).
#pragma once

#include "platform/graphics/Graphics.h"

class TTargaGraphic : public TGraphicClone<TTargaGraphic>
{
public:
    // Throws EInvalidGraphic with an English message.
    void LoadFromFile(const TPictureFile &file, QSize shownWithin) override;
};
