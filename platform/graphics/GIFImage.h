// GIF files, on giflib: the first frame, transparent parts kept.
#pragma once

#include "platform/graphics/Graphics.h"

class TGIFImage : public TGraphicClone<TGIFImage>
{
public:
    // Throws EGIFException.
    void LoadFromFile(const TPictureFile &file, QSize shownWithin) override;
    TErrors Errors() const override { return {TErrors::GIF, false}; }
};
