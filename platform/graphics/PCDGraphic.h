// Kodak Photo CD files: the base picture (768 x 512, or 512 x 768 upright),
// or, for a picture shown smaller, one of the smaller pictures the file keeps
// ahead of it. Decoded by ImageMagick's MagickCore (see MagickSupport.cpp).
#pragma once

#include "platform/graphics/Graphics.h"

class TPCDGraphic : public TGraphicClone<TPCDGraphic>
{
public:
    // Throws EInvalidGraphic with an English message.
    void LoadFromFile(const TPictureFile &file, QSize shownWithin) override;
    bool Photographic() const override { return true; }

    // The picture of the file to read for one shown within that size: 1 for
    // Base/16 (192 x 128, about 8 KB into the file), 2 for Base/4 (384 x 256,
    // 45 KB in), 3 for the base picture (768 x 512, 192 KB in): the smallest
    // that covers the picture fitted into shownWithin, whichever way up it
    // is; 3 when there is nothing to show within.
    static int Resolution(QSize shownWithin);

    // When set, the pixels are left in the file's own Photo YCC colours.
    // Only the fuzz target of the headers sets it: MagickCore builds about
    // 4.7 MB of conversion tables for every picture it converts, whatever
    // its size, three quarters of the time a small picture's read takes
    // under the sanitizers, and nothing of the file steers that work.
    static inline bool KeepPhotoYccForFuzzing = false;
};
