// TIFF files, on libtiff: the first page, any photometric interpretation and
// bit depth libtiff's RGBA interface knows, given upright by its orientation.
#pragma once

#include "platform/graphics/Graphics.h"

class TTIFFGraphic : public TGraphicClone<TTIFFGraphic>
{
public:
    // Throws EInvalidGraphic ("Invalid TIFF file." ...).
    void LoadFromFile(const TPictureFile &file, QSize shownWithin) override;
};
