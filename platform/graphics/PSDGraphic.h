// Photoshop files: the merged (flattened) picture, transparent parts kept.
// Decoded by ImageMagick's MagickCore (see MagickSupport.cpp).
#pragma once

#include "platform/graphics/Graphics.h"

class TPSDGraphic : public TGraphicClone<TPSDGraphic>
{
public:
    // Throws EInvalidGraphic with an English message.
    void LoadFromFile(const TPictureFile &file, QSize shownWithin) override;
};
