// JPEG files, on libjpeg-turbo through the libjpeg API.
#pragma once

#include "platform/graphics/Graphics.h"

class TJPEGImage : public TGraphicClone<TJPEGImage>
{
public:
    // Throws EJPEG. The picture is given upright when its EXIF orientation
    // says it is turned or mirrored. With a valid shownWithin, it is decoded
    // at the smallest of the scales 1/8, 1/4, 1/2 and 1 that still covers the
    // picture fitted into shownWithin; Width() and Height() stay the full size.
    void LoadFromFile(const TPictureFile &file, QSize shownWithin) override;
    bool Photographic() const override { return true; }
    TErrors Errors() const override { return {TErrors::JPEG, true}; }

    // The scale denominator (1, 2, 4 or 8) used for a picture of the upright
    // full size when it is to be shown within shownWithin.
    static int ScaleDenominator(QSize fullUpright, QSize shownWithin);
    // The denominator the last load decoded at.
    int LoadedScaleDenominator() const { return FScale; }

private:
    int FScale = 1;
};
