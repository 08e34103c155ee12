// The picture of a format whose decoder is one of the decoder table's
// (DecoderTable.h): it says what the decoder says of its pictures and errors
// without loading anything, and decodes through the table, loaded on the
// first decode. Pixels decoded elsewhere (in a decoder helper) are held in
// it the same way.
#pragma once

#include "platform/graphics/Graphics.h"

class TModuleGraphic : public TGraphicClone<TModuleGraphic>
{
public:
    // extension: lower case, without the dot, as the table knows it.
    TModuleGraphic(const char *extension, bool photographic, TErrors errors)
        : FExtension(extension), FPhotographic(photographic), FErrors(errors)
    {
    }

    // Throws what the table's decoder throws, or EInvalidGraphic when the
    // table cannot be loaded.
    void LoadFromFile(const TPictureFile &file, QSize shownWithin) override;
    bool Photographic() const override { return FPhotographic; }
    TErrors Errors() const override { return FErrors; }

private:
    const char *FExtension;
    bool FPhotographic;
    TErrors FErrors;
};
