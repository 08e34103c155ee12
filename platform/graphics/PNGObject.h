// PNG files, on libpng: transparent parts kept.
#pragma once

#include "platform/graphics/Graphics.h"

class TPNGObject : public TGraphicClone<TPNGObject>
{
public:
    // Throws EPNGError with libpng's English message.
    void LoadFromFile(const TPictureFile &file, QSize shownWithin) override;
    TErrors Errors() const override { return {TErrors::PNG, false}; }
};
