// TIFF pictures that libtiff's RGBA interface does not read, or reads
// without their colours, read sample by sample: CMYK through its profile,
// CIE L*a*b* through lcms2, and grey of the depths it does not take; and
// what every TIFF load shares, the first message libtiff gave it and the
// errors it throws.
#pragma once

#include "platform/graphics/ColourProfile.h"

#include <QImage>
#include <QString>

#include <tiffio.h>

#include <cstdint>

namespace TiffDetail {

// What libtiff reported to one load, through the handlers of its own handle.
struct Messages
{
    char first[256] = {};
    bool failed = false;
};

// Throws EInvalidGraphic with the text.
[[noreturn]] void Fail(const QString &text);
// "<prefix>: <libtiff's words>." with a single final full stop.
QString WithReason(const char *prefix, const char *reason);
// "Invalid TIFF file" with libtiff's first message, when it gave one.
[[noreturn]] void FailReading(const Messages &messages);

// An interleaved CMYK picture (strips or tiles) of 8 or 16 bits a sample (an
// extra alpha sample is ignored), through its profile's conversion where it
// has one (cmyk8 and cmyk16, for each depth); a null image when the file is
// not one. Without a conversion, only 16-bit pictures are taken (libtiff's
// RGBA interface reads the others).
QImage ReadCmyk(TIFF *tif, uint32_t width, uint32_t height, const Messages &messages,
                const GraphicsDetail::TColourConversion *cmyk8, const GraphicsDetail::TColourConversion *cmyk16);

// A CIE L*a*b* picture (strips or tiles, interleaved) of 8 or 16 bits a
// sample, through lcms2 (libtiff's RGBA interface converts Lab with a
// formula of its own, for a D65 display): L* from 0 to 100 over the
// samples' range, a* and b* signed (in 1/256 at 16 bits); samples past the
// third (alpha) are ignored, a picture of L* alone is grey. A null image
// when the file is not one.
QImage ReadLab(TIFF *tif, uint32_t width, uint32_t height, const Messages &messages,
               const GraphicsDetail::TColourConversion &conversion);

// A strip-organised grey picture of a depth libtiff's RGBA interface does
// not take (it takes 1, 2, 4, 8 and 16 bits): 12-bit samples, as scanners
// and medical and astronomical cameras write them, 32-bit integers, and any
// other depth up to 32 bits. Scaled to 8 bits, rounded: unsigned samples
// from 0 to 2^bits - 1; signed ones from their SMinSampleValue to their
// SMaxSampleValue where the file gives both, else from 0 (or the lowest
// sample, when below 0) to the highest sample, as measurements stored in a
// signed type rarely use more than a sliver of its range. A null image when
// the file is not one.
QImage ReadDeepGrey(TIFF *tif, uint32_t width, uint32_t height, const Messages &messages);

} // namespace TiffDetail
