// The pages a report produced for its preview: each page a list of drawings
// in the store's own device pixels, painted again at any density.
#pragma once

#include <QImage>
#include <QRect>
#include <QSizeF>

#include <vector>

class QPainter;

// One drawing of a produced page, in the store's device pixels.
struct TQRPageItem
{
    QRect Target;
    QRect Clip; // null: no clipping
    QImage Image; // null: a white fill of Target
    bool Lossless = true; // Image is drawn keeping every pixel (else JPEG is allowed)
};

// The produced pages of a preview.
struct TQRPageStore
{
    double Resolution = 150; // dots per inch of the stored drawings
    QSizeF PaperSizeMM{210, 297};
    std::vector<std::vector<TQRPageItem>> Pages;

    // Draws page number index (from 0) on a painter whose device has dpi.
    // For the screen (inDisplayColours), its pictures are converted from
    // sRGB into the display's colour profile where it has one
    // (DisplayProfile.h); printed pages and files stay sRGB.
    void PaintPage(QPainter &painter, int index, double dpi, bool inDisplayColours = false) const;
};
