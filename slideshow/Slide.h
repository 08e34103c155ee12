// Composing a slide: the picture fitted into a fixed-size bitmap on the
// window's colour.
#pragma once

#include "platform/graphics/SlideFit.h"

#include <QColor>
#include <QImage>
#include <QSize>

class TGraphic;

// The picture's pixels on white, so that its transparent parts come out
// white, at the size they were decoded at (smaller than the picture's full
// size after a reduced-size load). A picture without transparency is
// returned as it is (shared, not copied).
QImage FlattenOnWhite(const TGraphic &picture);

// The slide: a slideSize bitmap (24 bits per pixel) filled with colour, with
// the flattened picture scaled into its SlideRect (copied as it is when the
// sizes are equal). slideSize and the rectangle are logical pixels; the slide
// is made in the device pixels of a screen of the given ratio (DeviceSize of
// slideSize, that device pixel ratio set), the picture between the device
// edges of its rectangle: smooth when it is resampled, crisp (each pixel a
// square of device pixels) at its own size on a whole ratio. fullSize is
// the picture's full size when flattened holds it decoded smaller (the
// rectangle is the full picture's, its pixels are the smaller ones scaled).
QImage ComposeSlide(const QImage &flattened, QSize slideSize, const QColor &colour, qreal ratio = 1,
                    QSize fullSize = QSize());

// The size a picture is to be decoded within for a slide of slideSize on a
// screen of the given ratio: about the slide's device pixels. A reduced-size
// load within it still covers the picture's rectangle in the slide.
QSize SlideDecodeSize(QSize slideSize, qreal ratio);
